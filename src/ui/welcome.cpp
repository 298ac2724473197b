#include "ui/welcome.h"

#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/window_host.h"
#include "ui/colors.h"
#include "ui/fonts.h"
#include "ui/popups.h"
#include "ui/styles.h"

namespace hub {
namespace {

constexpr const char* WELCOME_TEXT =
    "This app is your one-stop shop for installing, updating, restoring, uninstalling, and maintaining VR mods for "
    "supported games. Enjoy guided installs for Resident Evil titles, Crysis, and more.\n\n"
    "Guided Mode is on by default. Start by clicking one of the game cards, then the Hub will highlight the next "
    "recommended setup button. The HUB has full install, and uninstall capabilities all right here in one place.";
constexpr const char* DISCLAIMER_TEXT =
    "ORVANDEL'S VR HUB does not contain nor host any mod files. You are being guided to the mod author's direct "
    "GitHub and Nexus pages. That means they get all of the downloads, while you get a guided installation. Enjoy "
    "the HUB!";
constexpr const char* SH2_INTRO_TEXT =
    "Silent Hill 2 has recently been upgraded by modder Velisande. The Hub keeps the original GitHub profile as "
    "the required base, then offers the newer Nexus profile as an optional enhanced overlay after SH2 is UEVR Ready.";
constexpr const char* SH2_RECOMMENDATION_TEXT =
    "Recommended: if you already installed Silent Hill 2 through the Hub, select Silent Hill 2, run Full Mod "
    "Uninstall, reinstall the base SH2 setup through the Hub, then use the new Silent Hill 2 Immersion Enhancer "
    "add-on button to apply the optional Nexus upgrade.";
constexpr const char* SH2_FEATURES[] = {
    "Manual reload simulation",  "bHaptics support",
    "3-holster system",          "Grabbable map",
    "Motion-based health bottle drinking", "Motion inject with the injector",
    "Two-handed weapon support",
};

QString qs(const char* s) { return QString::fromUtf8(s); }

// A plain-text label as wide as its longest line, wrapped at `wrap` pixels.
QLabel* wrapped_label(const QString& text, const QFont& font, const std::string& color, int wrap, QWidget* parent) {
    WrapLabel* label = make_wrapped_label(text, font, color, wrap, parent);
    label->fit_to_text();
    return label;
}

struct NoticeShell {
    QDialog* popup = nullptr;
    PopupPanel* frame = nullptr;
    QVBoxLayout* column = nullptr;
};

// The notices' window: a fixed-size dialog over the main window holding the input grab,
// with a panel-coloured frame in an accent ring. Sizes here are plain pixels.
NoticeShell make_notice_shell(WindowHost& app, const char* title, const char* object_name) {
    auto* popup = new QDialog(app.main_widget());
    popup->setObjectName(object_name);
    popup->setWindowTitle(qs(title));
    QPalette pal = popup->palette();
    pal.setColor(QPalette::Window, to_qcolor(SITE_COLORS().at("bg")));
    popup->setPalette(pal);
    popup->setAutoFillBackground(true);
    popup->setWindowModality(Qt::ApplicationModal);
    app.popups().apply_popup_icon(popup);

    auto* outer = new QVBoxLayout(popup);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* frame = new PopupPanel(SITE_COLORS().at("panel"), app.visual_color("accent"), popup);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(24, 22, 24, 22);
    column->setSpacing(0);
    outer->addWidget(frame);
    return {popup, frame, column};
}

QPushButton* add_closing_button(const NoticeShell& shell, const char* text, const char* object_name) {
    auto* button = new QPushButton(qs(text), shell.frame);
    button->setObjectName(object_name);
    button->setAutoDefault(false);
    apply_style(button, "Accent.TButton");
    QObject::connect(button, &QPushButton::clicked, shell.popup, &QDialog::accept);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(button);
    shell.column->addLayout(row);
    return button;
}

// Shows without waiting: the caller returns and the event loop keeps the popup.
void present(WindowHost& app, QDialog* popup) {
    app.popups().center_popup(popup);
    popup->show();
    if (QGuiApplication::platformName() != "offscreen") popup->raise();
    popup->activateWindow();
    popup->setFocus();
}

}  // namespace

// ---------------------------------------------------------------- rules

bool is_welcome_due(const HubState& state) {
    return !(state.get_bool("welcome_do_not_show_again", false) &&
             state.get_string("welcome_message_version_seen") == WELCOME_MESSAGE_VERSION);
}

bool is_sh2_upgrade_notice_due(const HubState& state) {
    return state.get_string("sh2_upgrade_message_version_seen") != SH2_UPGRADE_MESSAGE_VERSION;
}

void record_welcome_closed(HubState& state, bool do_not_show_again) {
    state.set("welcome_seen", true);
    state.set("welcome_message_version_seen", WELCOME_MESSAGE_VERSION);
    state.set("welcome_do_not_show_again", do_not_show_again);
}

void record_sh2_upgrade_notice_closed(HubState& state) {
    state.set("sh2_upgrade_message_version_seen", SH2_UPGRADE_MESSAGE_VERSION);
}

// ---------------------------------------------------------------- check box

namespace {
constexpr int INDICATOR = 14;
constexpr int INDICATOR_GAP = 6;
}  // namespace

NoticeCheckBox::NoticeCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    setFont(ui_font(12));
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::ArrowCursor);
}

QSize NoticeCheckBox::sizeHint() const {
    const QFontMetrics fm(font());
    return {INDICATOR + INDICATOR_GAP + fm.horizontalAdvance(text()) + 2, std::max(INDICATOR + 4, fm.height() + 4)};
}

void NoticeCheckBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), to_qcolor(SITE_COLORS().at("panel")));
    const QRect box(0, (height() - INDICATOR) / 2, INDICATOR, INDICATOR);
    p.fillRect(box, to_qcolor(SITE_COLORS().at("panel2")));
    const QColor ink = hovered_ ? QColor("#ffffff") : to_qcolor(SITE_COLORS().at("muted"));
    if (isChecked()) {
        QPen pen(QColor("#ffffff"), 2);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        const QPointF mark[] = {{box.left() + 3.0, box.top() + 7.5},
                                {box.left() + 6.0, box.top() + 10.5},
                                {box.left() + 11.0, box.top() + 3.5}};
        p.drawPolyline(mark, 3);
    }
    p.setPen(ink);
    p.setFont(font());
    p.drawText(QRect(INDICATOR + INDICATOR_GAP, 0, width() - INDICATOR - INDICATOR_GAP, height()),
               Qt::AlignLeft | Qt::AlignVCenter, text());
}

void NoticeCheckBox::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QCheckBox::enterEvent(event);
}

void NoticeCheckBox::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QCheckBox::leaveEvent(event);
}

// ---------------------------------------------------------------- the notices

void show_welcome_notice(WindowHost& app, std::function<void()> closed) {
    const NoticeShell shell = make_notice_shell(app, "Welcome", WELCOME_POPUP_NAME);
    QWidget* frame = shell.frame;
    QVBoxLayout* column = shell.column;

    QLabel* heading = make_plain_label(qs("Welcome to ORVANDEL'S VR HUB"), ui_font(16, true), "#ffffff", frame);
    heading->setObjectName("welcome_heading");
    column->addWidget(heading, 0, Qt::AlignLeft);
    column->addSpacing(12);
    QLabel* message = wrapped_label(qs(WELCOME_TEXT), ui_font(13), SITE_COLORS().at("muted"), 660, frame);
    message->setObjectName("welcome_message");
    column->addWidget(message, 0, Qt::AlignLeft);
    column->addSpacing(12);

    column->addWidget(make_plain_label(qs("Disclaimer:"), ui_font(13, true), "#ffffff", frame), 0, Qt::AlignLeft);
    column->addSpacing(4);
    QLabel* disclaimer = wrapped_label(qs(DISCLAIMER_TEXT), ui_font(13), SITE_COLORS().at("muted"), 660, frame);
    disclaimer->setObjectName("welcome_disclaimer");
    column->addWidget(disclaimer, 0, Qt::AlignLeft);
    column->addSpacing(14);

    auto* do_not_show = new NoticeCheckBox(qs("Do not show again"), frame);
    do_not_show->setObjectName("welcome_do_not_show_again");
    do_not_show->setChecked(false);
    column->addWidget(do_not_show, 0, Qt::AlignLeft);
    column->addSpacing(18);
    add_closing_button(shell, "OK, let me in", "welcome_ok");

    // The button and the window's close button both end here.
    QPointer<QDialog> popup = shell.popup;
    QPointer<NoticeCheckBox> box = do_not_show;
    QObject::connect(shell.popup, &QDialog::finished, shell.popup, [&app, popup, box, closed](int) {
        app.guarded([&] {
            record_welcome_closed(app.hub_state(), box && box->isChecked());
            app.save_state_safely();
            if (popup) popup->deleteLater();
            if (closed) closed();
        });
    });
    present(app, shell.popup);
}

void show_sh2_upgrade_notice(WindowHost& app) {
    const NoticeShell shell = make_notice_shell(app, "Silent Hill 2 Profile Upgrade", SH2_UPGRADE_POPUP_NAME);
    QWidget* frame = shell.frame;
    QVBoxLayout* column = shell.column;
    const std::string muted = SITE_COLORS().at("muted");

    QLabel* heading =
        make_plain_label(qs("Silent Hill 2 Just Got a Big VR Upgrade"), ui_font(16, true), "#ffffff", frame);
    heading->setObjectName("sh2_upgrade_heading");
    column->addWidget(heading, 0, Qt::AlignLeft);
    column->addSpacing(10);
    column->addWidget(wrapped_label(qs(SH2_INTRO_TEXT), ui_font(12), muted, 680, frame), 0, Qt::AlignLeft);
    column->addSpacing(12);

    auto* features = new PopupPanel(SITE_COLORS().at("panel2"), SITE_COLORS().at("line_soft"), frame);
    features->setObjectName("sh2_upgrade_features");
    auto* feature_column = new QVBoxLayout(features);
    feature_column->setContentsMargins(14, 12, 14, 12);
    feature_column->setSpacing(0);
    feature_column->addWidget(
        make_plain_label(qs("What the upgraded SH2 profile adds:"), ui_font(12, true), "#ffffff", features), 0,
        Qt::AlignLeft);
    feature_column->addSpacing(6);
    for (const char* feature : SH2_FEATURES) {
        feature_column->addSpacing(1);
        feature_column->addWidget(
            make_plain_label(QString::fromUtf8("\u2022 ") + qs(feature), ui_font(11), muted, features), 0,
            Qt::AlignLeft);
        feature_column->addSpacing(1);
    }
    column->addWidget(features);
    column->addSpacing(14);

    QLabel* recommendation =
        wrapped_label(qs(SH2_RECOMMENDATION_TEXT), ui_font(12, true), app.visual_color("warn"), 680, frame);
    recommendation->setObjectName("sh2_upgrade_recommendation");
    column->addWidget(recommendation, 0, Qt::AlignLeft);
    column->addSpacing(16);
    add_closing_button(shell, "Got it", "sh2_upgrade_ok");

    QPointer<QDialog> popup = shell.popup;
    QObject::connect(shell.popup, &QDialog::finished, shell.popup, [&app, popup](int) {
        app.guarded([&] {
            record_sh2_upgrade_notice_closed(app.hub_state());
            app.save_state_safely();
            if (popup) popup->deleteLater();
        });
    });
    present(app, shell.popup);
}

}  // namespace hub
