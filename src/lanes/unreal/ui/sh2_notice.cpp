/*
 * Builds and shows a one-time upgrade notice and keeps the record of its being closed. Three
 * functions share one state key: is_sh2_upgrade_notice_due() compares it with the current message
 * version, show_sh2_upgrade_notice() builds the dialog, and the dialog's finished handler calls
 * record_sh2_upgrade_notice_closed() and then saves. Showing the notice records nothing by itself,
 * so it stays due until a close has been handled.
 */
#include "lanes/unreal/ui/sh2_notice.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "ui/colors.h"
#include "ui/fonts.h"
#include "ui/lane/lane_host.h"
#include "ui/popups.h"
#include "ui/styles.h"
#include "ui/welcome.h"

namespace hub {
namespace {

constexpr const char* SH2_INTRO_TEXT =
    "Silent Hill 2 has recently been upgraded by modder Velisande. The Hub keeps the original GitHub profile as "
    "the required base, then offers the newer Nexus profile as an optional enhanced overlay after SH2 is UEVR Ready.";
constexpr const char* SH2_RECOMMENDATION_TEXT =
    "Recommended: if you already installed Silent Hill 2 through the Hub, select Silent Hill 2, run Full Mod "
    "Uninstall, reinstall the base SH2 setup through the Hub, then use the new Silent Hill 2 Immersion Enhancer "
    "add-on button to apply the optional Nexus upgrade.";
// Each entry becomes one bullet row in the feature panel, in this order, with the bullet added
// when the row is built.
constexpr const char* SH2_FEATURES[] = {
    "Manual reload simulation",  "bHaptics support",
    "3-holster system",          "Grabbable map",
    "Motion-based health bottle drinking", "Motion inject with the injector",
    "Two-handed weapon support",
};

// The literals are read as UTF-8 bytes, so text with non-ASCII characters needs this conversion
// too.
QString sh2_notice_text(const char* s) { return QString::fromUtf8(s); }

}  // namespace

bool is_sh2_upgrade_notice_due(const HubState& state) {
    // A plain inequality with no ordering of versions: a stored "sh2-upgrade-message-v1-0.9.56"
    // equals the constant and gives false, while a different stored text makes the notice due
    // again.
    return state.get_string("sh2_upgrade_message_version_seen") != SH2_UPGRADE_MESSAGE_VERSION;
}

void record_sh2_upgrade_notice_closed(HubState& state) {
    state.set("sh2_upgrade_message_version_seen", SH2_UPGRADE_MESSAGE_VERSION);
}

void show_sh2_upgrade_notice(LaneHost& host, QWidget* over) {
    const NoticeShell shell = make_notice_shell(host.popups(), over, host.visual_color("accent"),
                                                "Silent Hill 2 Profile Upgrade", SH2_UPGRADE_POPUP_NAME);
    QWidget* frame = shell.frame;
    QVBoxLayout* column = shell.column;
    const std::string muted = SITE_COLORS().at("muted");

    QLabel* heading = make_plain_label(sh2_notice_text("Silent Hill 2 Just Got a Big VR Upgrade"), ui_font(16, true),
                                       "#ffffff", frame);
    heading->setObjectName("sh2_upgrade_heading");
    column->addWidget(heading, 0, Qt::AlignLeft);
    column->addSpacing(10);
    column->addWidget(notice_wrapped_label(sh2_notice_text(SH2_INTRO_TEXT), ui_font(12), muted, 680, frame), 0,
                      Qt::AlignLeft);
    column->addSpacing(12);

    auto* features = new PopupPanel(SITE_COLORS().at("panel2"), SITE_COLORS().at("line_soft"), frame);
    features->setObjectName("sh2_upgrade_features");
    auto* feature_column = new QVBoxLayout(features);
    feature_column->setContentsMargins(14, 12, 14, 12);
    // Layout spacing is zero, so the gaps come from addSpacing alone: 1 below one row plus 1 above
    // the next makes 2 pixels between features, and 6 + 1 = 7 under the panel's heading.
    feature_column->setSpacing(0);
    feature_column->addWidget(make_plain_label(sh2_notice_text("What the upgraded SH2 profile adds:"),
                                               ui_font(12, true), "#ffffff", features),
                              0, Qt::AlignLeft);
    feature_column->addSpacing(6);
    for (const char* feature : SH2_FEATURES) {
        feature_column->addSpacing(1);
        feature_column->addWidget(
            make_plain_label(QString::fromUtf8("\u2022 ") + sh2_notice_text(feature), ui_font(11), muted, features),
            0, Qt::AlignLeft);
        feature_column->addSpacing(1);
    }
    // Added without an alignment, so the panel fills the column's width, unlike the left-aligned
    // labels around it.
    column->addWidget(features);
    column->addSpacing(14);

    QLabel* recommendation = notice_wrapped_label(sh2_notice_text(SH2_RECOMMENDATION_TEXT), ui_font(12, true),
                                                  host.visual_color("warn"), 680, frame);
    recommendation->setObjectName("sh2_upgrade_recommendation");
    column->addWidget(recommendation, 0, Qt::AlignLeft);
    column->addSpacing(16);
    add_notice_closing_button(shell, "Got it", "sh2_upgrade_ok");

    QPointer<QDialog> popup = shell.popup;
    // The handler runs after this function has returned, so it keeps a pointer to the host, which
    // must outlive the popup.
    LaneHost* h = &host;
    // QDialog emits finished for accept and reject alike, so dismissing the notice counts as seen
    // just as the button does. Exceptions are caught here because they must not travel out of a
    // slot into Qt's event handling.
    QObject::connect(shell.popup, &QDialog::finished, shell.popup, [h, popup](int) {
        try {
            record_sh2_upgrade_notice_closed(h->hub_state());
            h->save_state_safely();
            if (popup) popup->deleteLater();
        } catch (const std::exception& e) {
            h->handle_error(e.what());
        }
    });
    // Presented last, once the handler is connected, so that no close can go unrecorded.
    present_notice(host.popups(), shell.popup);
}

}  // namespace hub
