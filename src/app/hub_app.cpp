#include "app/hub_app.h"
#include "ui/panel/selected_game_panel.h"
#include "app/hub_app_update.h"

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QMessageBox>
#include <QPixmap>
#include <QThreadPool>
#include <filesystem>

#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/detection.h"
#include "core/errors.h"
#include "core/event_log.h"
#include "core/fs_util.h"
#include "core/hub_update_install.h"
#include "core/ignored_failure.h"
#include "core/registry.h"
#include "core/shell_integration.h"
#include "platform/platform.h"
#include "ui/scale.h"
#include "ui/styles.h"
#include "ui/welcome.h"

namespace hub {
namespace {

// A stored value as text; missing or null gives "".
std::string text_of(const Json* value) {
    if (!value || value->is_null()) return {};
    if (value->is_string()) return value->get<std::string>();
    if (value->is_boolean()) return value->get<bool>() ? "True" : "False";
    return value->dump();
}

std::string join_names(const Json& value) {
    if (!value.is_array()) return text_of(&value);
    std::string joined;
    for (const Json& item : value) {
        if (!joined.empty()) joined += ",";
        joined += text_of(&item);
    }
    return joined;
}

}  // namespace

HubApp::HubApp(QWidget* parent, InterruptedWorkPass pass) : QMainWindow(parent), self_guard_(this) {
    cards = new CardGrid(this, *this);
    guided = new GuidedMode(this, *this);
    quillfen = new QuillfenView(this, *this);
    update_controller = new HubUpdateController(*this);
    // The taskbar identity; a failure only costs the grouping of taskbar buttons.
    try {
        set_windows_app_user_model_id();
    } catch (...) {
        note_ignored_failure();
    }
    setWindowTitle(QString::fromUtf8(APP_TITLE) + " " + QString::fromUtf8(APP_VERSION));

    init_scaling();
    resize(sx(1280), sy(780));
    setMinimumSize(sx(1080), sy(680));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, to_qcolor(SITE_COLORS().at("bg")));
    setPalette(pal);
    setAutoFillBackground(true);
    setWindowState(windowState() | Qt::WindowMaximized);

    // The outside addresses are read once, before anything asks for one.
    const std::string address_problem = address_file_problem();
    state = load_state_at_startup();  // also clears the temporary files of interrupted saves
    // The panel object exists before the lanes that bind to its variables; it is built later.
    panel = new SelectedGamePanel(this, *this);
    make_lane_controllers();
    for (const auto& lane : lanes_) lane->on_state_loaded();
    detected_paths = hub::detect_all_games();
    // Installs, restores and folder swaps a kill cut off in the last run are finished or undone
    // before any operation, on a thread of their own while the window is built; a long pass ends
    // once the window is up (hub_app_interrupted_work.cpp).
    start_interrupted_work_pass(std::move(pass));

    hub_update_manifest.reset();
    hub_update_available = false;

    // An update archive validated in an earlier run is never carried into this one.
    state.set("selected_hub_update_zip", nullptr);
    hub_update_phase4_result = finalize_hub_update_phase4_startup();
    record_phase4_result();
    save_state(state);

    seed_variables_from_state();
    configure_style();
    apply_icon();
    build_ui();
    // Nothing above reads a game's folder: the lanes and the cards see the records finished.
    await_interrupted_work_pass();
    if (!finishing_interrupted_work_)
        for (const auto& lane : lanes_) lane->on_detection_done();
    populate_cards();
    schedule_selected_status_poll();
    say_interrupted_work_pass();
    if (!address_problem.empty()) {
        log(address_problem);
        append_event_log("address_file_problem", "", Json{{"problem", address_problem}});
    }

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now) guarded([&] { on_root_focus_in(now); });
    });

    after(350, [this] { maybe_show_welcome(); });
    after(900, [this] { report_hub_update_phase4_result(); });
    after(1200, [this] { run_lane_startup_timers(); });
    after(1600, [this] { run_quiet_startup_hub_update_check(); });
    after(2500, [] {
        // Start-up's decoding and layout buffers are freed by now, and the toolkit's image threads
        // (their stacks and heaps) are idle: they go without waiting for the pool's half-minute
        // expiry. A pool with work running is left as it is.
        QThreadPool::globalInstance()->waitForDone(0);
        platform::release_free_heap();
    });
}

HubApp::~HubApp() {
    // A start-up pass still running ends before anything of the window goes.
    finish_interrupted_work_before_destruction();
}

Json HubApp::finalize_hub_update_phase4_startup() { return hub::finalize_hub_update_phase4_startup(); }

void HubApp::record_phase4_result() {
    const Json& result = hub_update_phase4_result;
    if (!result.is_object() || result.value("ran", Json(false)) != Json(true)) return;
    state.set("last_hub_update_phase4", result);
    const auto field = [&](const char* key) { return result.contains(key) ? result.at(key) : Json(); };
    Json details = Json::object();
    details["app_version"] = APP_VERSION;
    details["current_version_dir"] = field("current_version_dir");
    details["removed"] = join_names(field("removed"));
    details["shortcut_refreshed"] = field("shortcut_refreshed");
    details["error"] = field("error");
    append_event_log("hub_update_phase4_finalize", "", details);
}

void HubApp::seed_variables_from_state() {
    guided_mode_var.set(state.has("guided_mode_enabled") ? json_truthy(state.find("guided_mode_enabled")) : true);
    color_blind_mode_var.set(json_truthy(state.find("color_blind_mode_enabled")));
    card_filter_mode_var.set(get_saved_card_filter_label());
}

// ---------------------------------------------------------------- styles and icon

void HubApp::configure_style() {
    if (!style) style = new StyleBook(this);
    style->configure_theme(is_color_blind());
}

void HubApp::apply_dynamic_styles() {
    if (style) style->apply_dynamic(is_color_blind());
}

void HubApp::apply_icon() {
    try {
        const std::string icon_file = resource_path(APP_ICON);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(to_path(icon_file), ec)) return;  // the default icon stays
        const QString path = QString::fromStdString(icon_file);
        QImageReader reader(path);  // frame 0 of the icon file
        const QImage image = reader.read();
        if (image.isNull()) {
            // Every frame is read only when frame 0 alone cannot be: it costs start-up time.
            const QIcon bitmap(path);
            QApplication::setWindowIcon(bitmap);
            setWindowIcon(bitmap);
            return;
        }
        app_icon_photo = QIcon(QPixmap::fromImage(image.convertToFormat(QImage::Format_RGBA8888)));
        setWindowIcon(app_icon_photo);
        QApplication::setWindowIcon(app_icon_photo);
    } catch (...) {
        // A missing or unreadable icon leaves the default one.
        note_ignored_failure();
    }
}

// ---------------------------------------------------------------- timers and workers

TimerHandle HubApp::after(int ms, std::function<void()> fn) {
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);  // coarse timers may fire 5 % early
    connect(timer, &QTimer::timeout, this, [this, timer, fn = std::move(fn)] {
        timer->deleteLater();
        guarded(fn);
    });
    timer->start(std::max(ms, 0));
    return TimerHandle(timer);
}

void HubApp::after_cancel(TimerHandle& handle) { handle.cancel(); }

void HubApp::run_in_worker(std::function<void()> work, std::string failure_context) {
    ++tasks_in_flight_;
    QPointer<QObject> guard = self_guard_;
    HubApp* app = this;
    start_worker(
        guard,
        [guard, app, work = std::move(work)] {
            work();
            // Queued after whatever `work` handed back, so it counts down once that ran.
            hub::post_to_ui(guard, [app] { --app->tasks_in_flight_; });
        },
        [this, failure_context](const std::string& error) {
            --tasks_in_flight_;
            report_worker_failure(failure_context, error);
        });
}

void HubApp::post_to_ui(std::function<void()> fn) {
    hub::post_to_ui(self_guard_, [this, fn = std::move(fn)] { guarded(fn); });
}

void HubApp::guarded(const std::function<void()>& fn, const std::string& failure_context) {
    try {
        fn();
    } catch (...) {
        report_worker_failure(failure_context, exception_text(std::current_exception()));
    }
}

void HubApp::report_worker_failure(const std::string& failure_context, const std::string& error) {
    handle_error(failure_context.empty() ? error : failure_context + ": " + error);
}

bool HubApp::save_state_safely() {
    try {
        save_state(state);
        return true;
    } catch (...) {
        // Reported after the current handler finished, so its popup closes and its redraw completes.
        const std::string error = exception_text(std::current_exception());
        after(0, [this, error] { handle_error("Could not save the hub settings: " + error); });
        return false;
    }
}

// ---------------------------------------------------------------- start-up failure, application

void report_startup_failure(const std::string& error) {
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(APP_TITLE),
                    QString::fromUtf8(APP_TITLE) + " could not start.\n\n" + QString::fromStdString(error));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

HubApplication::HubApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool HubApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const std::string error = exception_text(std::current_exception());
        if (main_window_) {
            QPointer<HubApp> app = main_window_;
            hub::post_to_ui(app.data(), [app, error] {
                if (app) app->handle_error(error);
            });
        }
        return false;
    }
}

// ---------------------------------------------------------------- start-up notices

void HubApp::maybe_show_welcome() {
    const auto next = [this] { after(LANE_NOTICE_DELAY_MS, [this] { maybe_show_lane_notice(); }); };
    if (!is_welcome_due(state)) {
        next();
        return;
    }
    show_welcome_notice(*this, next);
}

void HubApp::maybe_show_lane_notice() {
    // In the lane list's order, one notice per start.
    for (const auto& lane : lanes_)
        if (lane->show_start_up_notice(this)) return;
}

}  // namespace hub
