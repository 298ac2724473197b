// The hub's start as main() does it (start_hub: the lock, the resources, the lanes, the window
// and the start-up pass), stopped at the first paint of a poster card.
// Prints "first_paint_epoch <seconds>" (wall clock), "in_process_ms <ms since main>" and
// "window_size <w>x<h>", then quits. bench/first_paint.sh runs it under Xvfb with a window
// manager (the hub asks to be maximised) and adds the time before main().
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <cstdio>

#include "app/hub_start.h"
#include "platform/platform.h"
#include "ui/poster_card.h"

namespace {
class FirstCardPaint : public QObject {
public:
    explicit FirstCardPaint(QElapsedTimer& since_main) : since_main_(since_main) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint && watched->parent() &&
            dynamic_cast<hub::PosterCard*>(watched->parent())) {
            seen_ = true;
            const QSize size = static_cast<QWidget*>(watched)->window()->size();
            // Right after this paint and its flush to the screen.
            QTimer::singleShot(0, [this, size] {
                const double now = std::chrono::duration<double>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count();
                std::printf("first_paint_epoch %.6f\nin_process_ms %lld\nwindow_size %dx%d\n", now,
                            static_cast<long long>(since_main_.elapsed()), size.width(), size.height());
                std::fflush(stdout);
                QApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer& since_main_;
    bool seen_ = false;
};
}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer since_main;
    since_main.start();
    hub::platform::enable_dpi_awareness();
    hub::HubApplication app(argc, argv);
    FirstCardPaint probe(since_main);
    app.installEventFilter(&probe);

    const hub::HubStart start = hub::start_hub(app);
    if (!start.window) {
        std::fprintf(stderr, "the hub did not start%s\n", start.failed ? "" : ": another hub holds the lock");
        return 1;
    }
    return app.exec();
}
