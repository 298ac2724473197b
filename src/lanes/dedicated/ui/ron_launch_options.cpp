// The Steam launch-options popup of Ready or Not: the hub opens Steam, copies the chosen
// option to the clipboard and takes the user's word that it was pasted.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/event_log.h"
#include "lanes/dedicated/dedicated_probes.h"
#include "lanes/dedicated/ron_vro.h"
#include "lanes/dedicated/ui/ron_controller.h"
#include "platform/platform.h"
#include "ui/clipboard.h"
#include "ui/colors.h"
#include "ui/fonts.h"
#include "ui/popups.h"
#include "ui/scale.h"
#include "ui/styles.h"

namespace hub {
namespace {

// Serves both as the title of the popup shell and as the heading inside it.
constexpr const char* TITLE = "Ready or Not Steam Launch Options";

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Any choice other than "auto" gives the manual option, so an empty or unknown value does not
// switch on the automatic start.
const char* option_of(const std::string& choice) {
    return choice == "auto" ? RON_LAUNCH_OPTION_AUTO : RON_LAUNCH_OPTION_MANUAL;
}

// Steam's game library, or its library page when the first address is refused.
void open_steam_library() {
    if (!platform::open_steam_url("steam://open/games").ok) platform::open_steam_url("steam://open/library");
}

}  // namespace

// Turns the user's word into stored state. The choice is reduced to "auto" or "manual", its
// command is copied to the clipboard, and the choice and ron_vr_ready are set together before one
// save. Steam is not asked here: the flag means that the user confirmed the paste.
bool RonController::accept_launch_option(const std::string& current) {
    const std::string choice = current == "auto" ? "auto" : "manual";
    copy_text_to_clipboard(option_of(choice));
    HubState& state = host().hub_state();
    state.set("ron_launch_option_choice", choice);
    state.set("ron_vr_ready", true);
    host().save_state_safely();
    return true;
}

// Runs the whole step as one modal dialog. It ends early when the game is not selected, no root is
// found or the VRO pak is missing. The accept handler stores the choice while the popup is open;
// the status line, the log and the DLSS advice follow after exec() has returned.
void RonController::on_set_ron_launch_options() {
    if (!selected()) return;
    std::string root;
    if (!require_root(root)) return;
    if (!is_ron_vro_pak_installed(root)) {
        host().popups().show_info("Install the Ready or Not VRO pak first.", "VRO Pak Required");
        return;
    }
    PopupToolkit& popups = host().popups();
    PopupShell shell = popups.create_popup_shell(TITLE, host().visual_color("accent"), 640);
    // The QPointer turns null when the dialog is destroyed, which is why the handlers, the timers
    // and the cleanup test it before use.
    QPointer<QDialog> popup = shell.popup;
    popup->setObjectName("ron_launch_options_popup");
    auto* column = qobject_cast<QVBoxLayout*>(shell.frame->layout());

    QLabel* head = make_plain_label(qs(TITLE), ui_font(17, true), "#ffffff", shell.frame);
    column->addWidget(head, 0, Qt::AlignLeft);
    column->addSpacing(sy(10));
    column->addWidget(make_wrapped_label(
                          "The Hub cannot directly verify Steam Launch Options. Steam will open now.\n\nIn Steam, open "
                          "the Ready or Not Properties window and, on the General tab, switch \"Selected Launch "
                          "Option\" to \"Play Ready or Not (DirectX 11)\".\n\nChoose an option below. The Hub copies "
                          "only the command to your clipboard so you can paste it into Launch Options.",
                          ui_font(12), SITE_COLORS().at("muted"), shell.wrap, shell.frame),
                      0, Qt::AlignLeft);
    column->addSpacing(sy(12));

    // A choice stored in an earlier run is preselected; without one the manual start is.
    const std::string preset = get_ron_launch_option_choice(host().hub_state()).value_or("manual");
    auto* manual = new QRadioButton(
        "Manual VR Start\n-usehmd -VRTweaks -VRMappings\nPress U once a mission starts to enter VR.", shell.frame);
    auto* automatic = new QRadioButton(
        "Automatic VR Start\n-usehmd -VRTweaks -VRMappings -autoVR\nAutomatically enters VR about 3 seconds after "
        "mission start.",
        shell.frame);
    manual->setObjectName("ron_launch_manual");
    automatic->setObjectName("ron_launch_auto");
    for (QRadioButton* r : {manual, automatic}) {
        apply_style(r, "Dark.TRadiobutton");
        column->addWidget(r, 0, Qt::AlignLeft);
        column->addSpacing(sy(8));
    }
    (preset == "auto" ? automatic : manual)->setChecked(true);
    // Reading one button is enough: radio buttons with the same parent exclude each other, and one
    // of the two has just been checked. The buttons are read at each call, so the answer follows
    // the latest click.
    const auto current = [automatic] { return std::string(automatic->isChecked() ? "auto" : "manual"); };

    auto* pasted = new QCheckBox("I pasted the launch option into Steam.", shell.frame);
    pasted->setObjectName("ron_launch_pasted");
    apply_style(pasted, "Dark.TRadiobutton");
    column->addSpacing(sy(6));
    column->addWidget(pasted, 0, Qt::AlignLeft);
    column->addSpacing(sy(16));

    auto* row = new QHBoxLayout();
    const auto button = [&](const char* text, const char* name, const char* style) {
        auto* b = new QPushButton(text, shell.frame);
        b->setObjectName(name);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then
        // press one of them while the focus is elsewhere in the popup.
        b->setAutoDefault(false);
        apply_style(b, style);
        return b;
    };
    QPushButton* copy = button("Copy Selected Option", "ron_launch_copy", "Ghost.TButton");
    QPushButton* cancel = button("Cancel", "ron_launch_cancel", "Ghost.TButton");
    QPushButton* accept = button("I Pasted It / Mark VR Ready", "ron_launch_accept", "Accent.TButton");
    row->addWidget(copy);
    row->addStretch(1);
    row->addWidget(cancel);
    row->addSpacing(sx(8));
    row->addWidget(accept);
    column->addLayout(row);

    // Copying neither closes the popup nor stores a choice, so the user can copy one option and
    // then the other. When the clipboard fails, the text itself is shown for copying by hand.
    QObject::connect(copy, &QPushButton::clicked, popup, [this, popup, current, &popups] {
        const std::string option = option_of(current());
        const std::string error = copy_text_to_clipboard(option);
        if (error.empty())
            popups.show_info("Copied this launch option to your clipboard:\n\n" + option +
                                 "\n\nPaste it into Steam > Ready or Not > Properties > General > Launch Options.",
                             "Launch Option Copied", popup);
        else
            popups.show_warning("The Hub could not copy to clipboard automatically. Copy this manually:\n\n" + option +
                                    "\n\nError: " + error,
                                "Clipboard Copy Failed", popup);
    });
    // The accept handler captures both by reference. They outlive it because exec() below keeps
    // this function on the stack until the popup closes.
    bool accepted = false;
    std::string chosen;
    QObject::connect(accept, &QPushButton::clicked, popup, [&, popup] {
        // Without the tick the popup stays open and nothing is stored.
        if (!pasted->isChecked()) {
            popups.show_info("Paste the selected launch option into Steam, then check the box so the Hub can continue.",
                             {}, popup);
            return;
        }
        // Taken while the popup still exists: current() reads a radio button that is deleted with
        // it.
        chosen = current();
        accepted = accept_launch_option(chosen);
        if (popup) popup->accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, popup, [popup] {
        if (popup) popup->reject();
    });

    open_steam_library();
    // Steam takes the focus when it opens: bring the popup back twice. (Its window flags stay as they
    // are: changing them on a shown dialog hides it, which ends its wait.)
    const auto to_front = [popup] {
        if (!popup) return;
        popup->raise();
        popup->activateWindow();
        popup->setFocus();
    };
    // The popup is the context object of both timers, so a popup deleted before 1.4 seconds have
    // passed drops the calls still pending.
    QTimer::singleShot(600, popup, to_front);
    QTimer::singleShot(1400, popup, to_front);

    popups.center_popup(popup);
    popup->show();
    popup->activateWindow();
    popup->setFocus();
    // Set for the length of the wait, so launch_options_popup() answers null again as soon as the
    // popup has closed.
    launch_popup_ = popup;
    popup->exec();
    launch_popup_ = nullptr;
    // Closing a dialog hides it but does not by itself delete it; the test covers a popup that was
    // destroyed during the wait.
    if (popup) delete popup.data();
    // Cancel and closing the window both arrive here with accepted still false, and the stored
    // choice stays as it was.
    if (!accepted) return;

    host().set_status("Ready or Not VR Ready", RON_KEY);
    host().log("RON: Launch option chosen: " + ron_launch_option_label(chosen));
    append_event_log("ron_launch_option_chosen", RON_KEY, Json{{"choice", chosen}});
    host().refresh_details();
    // The advice follows while its own flag is unset, so choosing a launch option again does not
    // repeat it once that flag is stored.
    if (!host().hub_state().get_bool("ron_dlss_popup_shown")) show_ron_dlss_recommendation_popup();
}

}  // namespace hub
