// The hub's start as main() does it (start_hub), then the idle program measured: CPU time of all its
// threads, context switches (wake-ups) and what it painted, over a stretch in which nobody
// touches it. bench/idle_cpu.sh runs it under Xvfb with a window manager, so the window is
// maximised as a user sees it, in a fixture world.
//   bench_idle_cpu <scenario> <settle-ms> <measure-ms>
// Scenarios: "unselected" (the first guide step pulses the guide box), "RE2" (the game is
// selected; its renderer step pulses two buttons), "off" (guided mode switched off), and
// "floor": no hub, a bare maximised window pulsing what the guide box pulses (the step badge
// and the frame's ring take the pulse colours every 72 ms), what that pulse costs on this
// display.
#include <QApplication>
#include <QPaintEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/resource.h>

#include "app/hub_start.h"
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

    hub::platform::enable_dpi_awareness();
    hub::HubApplication app(argc, argv);
    PaintCounter paints;
    app.installEventFilter(&paints);

    Usage start;
    const auto report = [&](const QWidget* window, bool pulse_running) {
        const Usage end = usage_now();
        const double seconds = measure_ms / 1000.0;
        std::printf("cpu_percent %.3f\nwakeups_per_s %.1f\npaints_per_s %.1f\npainted_kpixels_per_s %.1f\n"
                    "pulse_running %d\nwindow_size %dx%d\n",
                    100.0 * (end.cpu_s - start.cpu_s) / seconds, (end.switches - start.switches) / seconds,
                    paints.events / seconds, paints.pixels / seconds / 1000.0, pulse_running ? 1 : 0,
                    window->width(), window->height());
        std::fflush(stdout);
        QApplication::quit();
    };
    const auto measure = [&](QWidget* context, std::function<bool()> pulse_running) {
        QTimer::singleShot(settle_ms, context, [&] {
            start = usage_now();
            paints.counting = true;
        });
        QTimer::singleShot(settle_ms + measure_ms, context, [&report, context, pulse_running] {
            report(context, pulse_running());
        });
    };

    if (scenario == "floor") {
        // The guide box as the panel lays it out: a ringed frame across the window, the badge in it.
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(40, 840, 40, 0);
        auto* frame = new hub::HighlightFrame(&window, 0, "#101010");
        frame->setFixedHeight(78);
        frame->set_highlight("#d61f26", 1);
        column->addWidget(frame);
        column->addStretch(1);
        auto* badge = new hub::ShadowStepBadge(frame, "STEP 1");
        badge->move(14, 12);
        window.showMaximized();
        int index = 0;
        QTimer pulse;
        pulse.setTimerType(Qt::PreciseTimer);
        QObject::connect(&pulse, &QTimer::timeout, badge, [&] {
            const std::string color = hub::guided_pulse_gradient_color("#d61f26", index++, 38);
            badge->configure({.bg = color});
            frame->set_highlight(color, frame->highlight_thickness);
        });
        pulse.start(72);
        measure(&window, [] { return true; });
        return app.exec();
    }

    const hub::HubStart hub_start = hub::start_hub(app);  // maximised by the window manager, as the hub asks
    if (!hub_start.window) {
        std::fprintf(stderr, "the hub did not start%s\n", hub_start.failed ? "" : ": another hub holds the lock");
        return 1;
    }
    hub::HubApp* window = hub_start.window.get();

    QTimer::singleShot(400, window, [&] {
        if (scenario == "off") {
            window->guided_mode_var.set(false);
            window->on_toggle_guided_mode();
        } else if (scenario != "unselected") {
            window->select_game(scenario);
        }
    });
    measure(window, [&] { return bool(window->guided->pulse_timer()); });
    return app.exec();
}
