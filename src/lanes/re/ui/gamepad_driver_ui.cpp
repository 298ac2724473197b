// The gamepad driver's window side: the RE4 and RE9 driver choices, the single-choice
// popup the driver and renderer questions use, and the re-check when the user comes
// back to the hub after opening the driver's page.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/addresses.h"
#include "core/clock.h"
#include "core/ignored_failure.h"
#include "lanes/re/fluffy.h"
#include "lanes/re/ui/re_controller.h"
#include "ui/fonts.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/popups.h"
#include "ui/scale.h"
#include "ui/styles.h"

namespace hub {
namespace {

// Records whether the gamepad driver is present or still to be installed, separately for RE4 and
// RE9, and keeps that answer current. Opening the driver's page stores "needs_install" and arms a
// check; the next return to the hub's main window schedules a delayed probe on a worker, which
// changes the answer to "installed" when the driver is found. The pending mark in
// vigembus_focus_check ties these steps together and stays set until a probe succeeds. The choice
// popup is separate from that path and blocks until the user answers or closes it.
QString to_qs(const std::string& s) { return QString::fromStdString(s); }

// Any value other than the two allowed is dropped without a message and the earlier answer stays.
// "installed", for example, is kept for a driver choice but ignored for the Morlith one, which
// knows "install" and "skip".
void store_choice(LaneHost& host, const char* key, const std::string& choice, const char* a, const char* b) {
    if (choice != a && choice != b) return;
    host.hub_state().set(key, choice);
    host.save_state_safely();
}

}  // namespace

void ReController::set_re4_vigembus_choice(const std::string& choice) {
    store_choice(host(), "re4_vigembus_choice", choice, "installed", "needs_install");
}

void ReController::set_re9_vigembus_choice(const std::string& choice) {
    store_choice(host(), "re9_vigembus_choice", choice, "installed", "needs_install");
}

void ReController::set_re9_morlith_choice(const std::string& choice) {
    store_choice(host(), "re9_morlith_choice", choice, "install", "skip");
}

// Blocks until the popup is gone and returns the second part of the chosen pair, not its label.
// Closing the popup without OK gives an empty result, which callers treat as not answered.
std::optional<std::string> ReController::show_re9_choice_popup(
    const std::string& title, const std::string& heading, const std::string& message,
    const std::vector<std::pair<std::string, std::string>>& options) {
    PopupToolkit& popups = host().popups();
    PopupShell shell = popups.create_popup_shell(title);
    // Becomes null if the dialog is destroyed while it is open, which is why the later uses test
    // it.
    QPointer<QDialog> popup = shell.popup;
    auto* column = qobject_cast<QVBoxLayout*>(shell.frame->layout());
    QLabel* head = make_plain_label(to_qs(heading), ui_font(16, true), "#ffffff", shell.frame);
    head->setObjectName("hub_popup_heading");
    column->addWidget(head, 0, Qt::AlignLeft);
    popups.render_popup_message(shell.frame, message, sx(580));

    // The handlers below capture these locals by reference. That works because exec() keeps this
    // function alive for as long as they can be called.
    std::optional<std::string> selected;
    std::vector<QCheckBox*> boxes;
    for (const auto& [label, value] : options) {
        auto* box = new QCheckBox(to_qs(label), shell.frame);
        box->setObjectName(to_qs("choice_" + value));
        apply_style(box, "Guide.TCheckbutton");
        column->addWidget(box, 0, Qt::AlignLeft);
        column->addSpacing(4);
        boxes.push_back(box);
    }
    // At most one box ticked; a click on the ticked box keeps it ticked.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        QObject::connect(boxes[i], &QCheckBox::clicked, shell.popup, [&, i] {
            // With two options, a click on the second stores options[1].second, unticks box 0 and
            // ticks box 1. setChecked does not emit clicked, so the handler does not call itself.
            selected = options[i].second;
            for (std::size_t j = 0; j < boxes.size(); ++j) boxes[j]->setChecked(i == j);
        });
    column->addSpacing(18);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    auto* ok = new QPushButton("OK", shell.frame);
    // Keeps the Enter key from pressing OK by way of Qt's automatic default button.
    ok->setAutoDefault(false);
    ok->setProperty(POPUP_VALUE_PROPERTY, to_qs(Json(true).dump()));
    apply_style(ok, "Accent.TButton");
    row->addWidget(ok);
    column->addLayout(row);
    bool answered = false;
    QObject::connect(ok, &QPushButton::clicked, shell.popup, [&, popup] {
        // OK without a tick leaves the popup open, so an accepted popup has a value.
        if (!selected) {
            popups.show_info("Please make a selection to continue the guide.", {}, popup);
            return;
        }
        answered = true;
        if (popup) popup->accept();
    });
    popups.center_popup(popup);
    popup->show();
    popup->raise();
    popup->activateWindow();
    popup->exec();
    if (popup) delete popup.data();
    // A box ticked before the popup was closed by other means does not count; only OK sets
    // `answered`.
    return answered ? selected : std::nullopt;
}

// ---------------------------------------------------------------- the re-check on focus

QWidget* ReController::hub_window() {
    // Null while the panel has no container yet, so callers must test the result before using it.
    QWidget* frame = host().selected_panel().selected_game_panel_container;
    return frame ? frame->window() : nullptr;
}

void ReController::mark_vigembus_focus_check_pending(const std::optional<std::string>& game_key) {
    vigembus_focus_check.arm(game_key, host().selected_game());
}

void ReController::on_vigembus_focus_in() {
    if (!vigembus_focus_check.pending()) return;
    bool from_main_window = true;
    try {
        // No active window counts as the main one. Focus that lands in another window of the hub,
        // such as a popup, does not.
        const QWidget* active = QApplication::activeWindow();
        from_main_window = !active || active == hub_window();
    } catch (...) {
        note_ignored_failure();
    }
    // Takes the existing timer into account, since focus can arrive several times before the first
    // delay is over.
    if (!vigembus_focus_check.should_schedule(from_main_window, bool(vigembus_focus_check_after_id))) return;
    vigembus_focus_check_after_id =
        host().after(VigembusFocusCheck::DELAY_MS, [this] { run_pending_vigembus_focus_check(); });
}

void ReController::run_pending_vigembus_focus_check() {
    // Emptied first, so that a later return to the hub can schedule a new probe even if this one
    // ends early.
    vigembus_focus_check_after_id = TimerHandle();
    const std::optional<std::string> key = vigembus_focus_check.begin_probe(host().selected_game(), now_epoch());
    if (!key) return;
    const std::string game_key = *key;
    // The service query may take seconds: it runs on a worker.
    host().run_in_background<bool>(
        [] {
            // The remembered answer may date from before the user installed the driver, so it is
            // dropped before asking again.
            forget_vigembus_answer();
            try {
                return is_vigembus_installed();
            } catch (...) {
                return false;
            }
        },
        [this, game_key](bool found) {
            // The pending mark is not cleared here, so a user who comes back before the
            // installation is done gets another check on a later return.
            if (!found) {
                host().refresh_details();
                return;
            }
            if (!vigembus_focus_check.pending()) return;  // another probe already recorded it
            if (game_key == "RE4") {
                set_re4_vigembus_choice("installed");
                try {
                    // A failure while marking RE4 ready is noted and passed over; the driver
                    // answer is already stored and the user is still told.
                    host().hub_state().set("re4_vr_ready", true);
                    if (const auto root = host().detected_game_paths().get("RE4"); root && !root->empty())
                        mark_re4_vr_ready(*root);
                    host().save_state_safely();
                } catch (...) {
                    note_ignored_failure();
                }
            } else {
                set_re9_vigembus_choice("installed");
            }
            // Cleared only after the answer is recorded; from here on, focus changes start no more
            // probes.
            vigembus_focus_check.clear();
            host().set_status("ViGEmBus Detected", game_key);
            host().refresh_cards();
            host().refresh_details();
            host().popups().show_info("ViGEmBus was detected. You can continue setup in the Hub.", "ViGEmBus Detected");
        },
        "Gamepad driver check failed");
}

void ReController::on_open_vigembus_page() {
    const std::optional<std::string> key = host().selected_game();
    if (!host().require_in_game_settings_acknowledged_for_setup(key)) return;
    if (!host().popups().open_external_page_with_handoff(
            address_url(VIGEMBUS_ADDRESS), "ViGEmBus Page",
            "please install or confirm ViGEmBus, then return to the Hub to continue the installation."))
        return;
    // Whatever is selected other than RE4 is handled as RE9.
    const std::string game = key == std::optional<std::string>("RE4") ? "RE4" : "RE9";
    if (game == "RE4")
        set_re4_vigembus_choice("needs_install");
    else
        set_re9_vigembus_choice("needs_install");
    // Armed after "needs_install" is stored, so a later successful probe replaces that answer and
    // not the other way round.
    mark_vigembus_focus_check_pending(game);
    host().set_status("Opened ViGEmBus page", game);
    host().refresh_details();
}

}  // namespace hub
