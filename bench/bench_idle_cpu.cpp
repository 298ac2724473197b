// The hub's start as main() does it, then the idle program measured: CPU time of all its
// threads, context switches (wake-ups) and what it painted, over a stretch in which nobody
// touches it. bench/idle_cpu.sh runs it under Xvfb in a fixture world.
//   bench_idle_cpu <scenario> <settle-ms> <measure-ms> <width> <height>
// Scenarios: "unselected" (the first guide step pulses the guide box), "RE2" (the game is
// selected; its renderer step pulses two buttons), "off" (guided mode switched off), and
// "floor": no hub, a bare window whose one step badge takes the pulse colours every 72 ms,
// what any visible pulse costs on this display.
#include <QApplication>
#include <QPaintEvent>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>

#include "app/hub_app.h"
#include "core/app_paths.h"
#include "lanes/lane_backends.h"
#include "platform/platform.h"
#include "ui/guided_mode.h"
#include "ui/widgets/step_badge.h"

namespace {

struct Usage {
    double cpu_s = 0;
    long switches = 0;
};

Usage usage_now() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);  // every thread of the process
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {seconds(u.ru_utime) + seconds(u.ru_stime), u.ru_nvcsw + u.ru_nivcsw};
}

// Counts paint events and the pixels they cover.
class PaintCounter : public QObject {
public:
    long events = 0;
    long long pixels = 0;
    bool counting = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (counting && event->type() == QEvent::Paint) {
            ++events;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) pixels += qint64(r.width()) * r.height();
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const std::string scenario = argc > 1 ? argv[1] : "unselected";
    const int settle_ms = argc > 2 ? std::stoi(argv[2]) : 3000;
    const int measure_ms = argc > 3 ? std::stoi(argv[3]) : 10000;
    const int width = argc > 4 ? std::stoi(argv[4]) : 1920;
    const int height = argc > 5 ? std::stoi(argv[5]) : 1080;

    hub::platform::enable_dpi_awareness();
    hub::HubApplication app(argc, argv);
    hub::set_resource_dir(QCoreApplication::applicationDirPath().toStdString());
    hub::register_lane_backends();
    PaintCounter paints;
    app.installEventFilter(&paints);

    Usage start;
    const auto report = [&](bool pulse_running) {
        const Usage end = usage_now();
        const double seconds = measure_ms / 1000.0;
        std::printf("cpu_percent %.3f\nwakeups_per_s %.1f\npaints_per_s %.1f\npainted_kpixels_per_s %.1f\n"
                    "pulse_running %d\n",
                    100.0 * (end.cpu_s - start.cpu_s) / seconds, (end.switches - start.switches) / seconds,
                    paints.events / seconds, paints.pixels / seconds / 1000.0, pulse_running ? 1 : 0);
        std::fflush(stdout);
        QApplication::quit();
    };
    const auto measure = [&](QObject* context, std::function<bool()> pulse_running) {
        QTimer::singleShot(settle_ms, context, [&] {
            start = usage_now();
            paints.counting = true;
        });
        QTimer::singleShot(settle_ms + measure_ms, context, [&report, pulse_running] { report(pulse_running()); });
    };

    if (scenario == "floor") {
        QWidget window;
        window.move(0, 0);
        window.resize(width, height);
        auto* badge = new hub::ShadowStepBadge(&window, "STEP 1");
        badge->move(100, 100);
        window.show();
        int index = 0;
        QTimer pulse;
        pulse.setTimerType(Qt::PreciseTimer);
        QObject::connect(&pulse, &QTimer::timeout, badge, [&] {
            badge->configure({.bg = hub::guided_pulse_gradient_color("#d61f26", index++, 38)});
        });
        pulse.start(72);
        measure(&window, [] { return true; });
        return app.exec();
    }

    auto window = std::make_unique<hub::HubApp>();
    app.set_main_window(window.get());
    window->show();
    // Without a window manager the maximised state is not applied: take the screen's size by hand.
    window->setWindowState(Qt::WindowNoState);
    window->move(0, 0);
    window->resize(width, height);

    QTimer::singleShot(400, window.get(), [&] {
        if (scenario == "off") {
            window->guided_mode_var.set(false);
            window->on_toggle_guided_mode();
        } else if (scenario != "unselected") {
            window->select_game(scenario);
        }
    });
    measure(window.get(), [&] { return bool(window->guided->pulse_timer()); });
    return app.exec();
}
