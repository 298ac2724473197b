// The yardstick for the window figures: a trivial Qt Widgets window (one label), maximised
// as the hub is, that prints "first_paint_epoch <seconds>" and "window_size <w>x<h>" at its
// first paint, as bench_first_paint does for the hub, then quits with --quit, else stays
// open until it is ended (its idle memory is read from outside).
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <chrono>
#include <cstdio>

namespace {
class FirstPaint : public QObject {
public:
    explicit FirstPaint(bool quit) : quit_(quit) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
            seen_ = true;
            const QSize size = static_cast<QWidget*>(watched)->window()->size();
            QTimer::singleShot(0, [this, size] {
                const double now =
                    std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
                std::printf("first_paint_epoch %.6f\nwindow_size %dx%d\n", now, size.width(), size.height());
                std::fflush(stdout);
                if (quit_) QApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool quit_;
    bool seen_ = false;
};
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    FirstPaint probe(argc > 1 && QString(argv[1]) == "--quit");
    app.installEventFilter(&probe);
    QLabel window("A trivial Qt Widgets window");
    window.showMaximized();
    return app.exec();
}
