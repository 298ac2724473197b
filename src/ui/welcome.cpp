/*
 * Builds the modal welcome notice from shared notice parts, decides whether it is due and stores
 * the answer when it closes. show_welcome_notice makes the shell, fills its column from top to
 * bottom, connects the closing handler and presents the dialog last. Nothing here waits: the
 * caller carries on at once, and the rest happens on the dialog's finished signal. There the tick
 * is read, the state is written and saved, and the caller's callback runs at the end.
 */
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

// The blank line survives because the label shows plain text. Editing the words alone does not
// bring the notice back for someone who ticked the box; WELCOME_MESSAGE_VERSION has to change too.
constexpr const char* WELCOME_TEXT =
    "This app is your one-stop shop for installing, updating, restoring, uninstalling, and maintaining VR mods for "
    "supported games. Enjoy guided installs for Resident Evil titles, Crysis, and more.\n\n"
    "Guided Mode is on by default. Start by clicking one of the game cards, then the Hub will highlight the next "
    "recommended setup button. The HUB has full install, and uninstall capabilities all right here in one place.";
constexpr const char* DISCLAIMER_TEXT =
    "ORVANDEL'S VR HUB does not contain nor host any mod files. You are being guided to the mod author's direct "
    "GitHub and Nexus pages. That means they get all of the downloads, while you get a guided installation. Enjoy "
    "the HUB!";
QString qs(const char* s) { return QString::fromUtf8(s); }

}  // namespace

// ---------------------------------------------------------------- a notice's parts

QLabel* notice_wrapped_label(const QString& text, const QFont& font, const std::string& color, int wrap,
                             QWidget* parent) {
    WrapLabel* label = make_wrapped_label(text, font, color, wrap, parent);
    // Fixing the width here lets the dialog take its size from the text: a longest line of 300
    // pixels gives a 300 pixel label, and longer lines wrap at `wrap`.
    label->fit_to_text();
    return label;
}

NoticeShell make_notice_shell(PopupToolkit& popups, QWidget* over, const std::string& accent, const char* title,
                              const char* object_name) {
    auto* popup = new QDialog(over);
    popup->setObjectName(object_name);
    popup->setWindowTitle(qs(title));
    QPalette pal = popup->palette();
    pal.setColor(QPalette::Window, to_qcolor(SITE_COLORS().at("bg")));
    popup->setPalette(pal);
    popup->setAutoFillBackground(true);
    popup->setWindowModality(Qt::ApplicationModal);
    popups.apply_popup_icon(popup);

    auto* outer = new QVBoxLayout(popup);
    outer->setContentsMargins(12, 12, 12, 12);
    // The dialog follows its layout's size hint and cannot be resized by hand, so content added to
    // the column later still sets its size.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* frame = new PopupPanel(SITE_COLORS().at("panel"), accent, popup);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(24, 22, 24, 22);
    column->setSpacing(0);
    outer->addWidget(frame);
    return {popup, frame, column};
}

QPushButton* add_notice_closing_button(const NoticeShell& shell, const char* text, const char* object_name) {
    auto* button = new QPushButton(qs(text), shell.frame);
    button->setObjectName(object_name);
    // Buttons in a QDialog are auto-default otherwise, and Enter could then close the notice.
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

void present_notice(PopupToolkit& popups, QDialog* popup) {
    popups.center_popup(popup);
    popup->show();
    if (QGuiApplication::platformName() != "offscreen") popup->raise();
    popup->activateWindow();
    // Focus goes to the dialog itself, not to the button or the check box, so a stray Space
    // presses neither, while Escape still closes the notice.
    popup->setFocus();
}

// ---------------------------------------------------------------- rules

bool is_welcome_due(const HubState& state) {
    // Both parts must hold to keep the notice away: a tick stored under an older version text does
    // not count, and neither does the current version without a tick. With nothing stored, the
    // default false makes it due.
    return !(state.get_bool("welcome_do_not_show_again", false) &&
             state.get_string("welcome_message_version_seen") == WELCOME_MESSAGE_VERSION);
}

void record_welcome_closed(HubState& state, bool do_not_show_again) {
    state.set("welcome_seen", true);
    state.set("welcome_message_version_seen", WELCOME_MESSAGE_VERSION);
    // Stored even when false, so an earlier tick is cleared and the notice is due again.
    state.set("welcome_do_not_show_again", do_not_show_again);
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
    // Text 100 pixels wide gives 14 + 6 + 100 + 2 = 122 pixels. The height leaves 4 pixels beyond
    // the indicator or the text line, whichever is taller.
    return {INDICATOR + INDICATOR_GAP + fm.horizontalAdvance(text()) + 2, std::max(INDICATOR + 4, fm.height() + 4)};
}

void NoticeCheckBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), to_qcolor(SITE_COLORS().at("panel")));
    // Centred vertically: at a height of 18 the box starts at y = 2, and the tick below runs
    // through (3, 9.5), (6, 12.5) and (11, 5.5).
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
    // The tick may have left its own pen behind, so the text colour is set after it.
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
    const NoticeShell shell =
        make_notice_shell(app.popups(), app.main_widget(), app.visual_color("accent"), "Welcome", WELCOME_POPUP_NAME);
    QWidget* frame = shell.frame;
    QVBoxLayout* column = shell.column;

    QLabel* heading = make_plain_label(qs("Welcome to ORVANDEL'S VR HUB"), ui_font(16, true), "#ffffff", frame);
    heading->setObjectName("welcome_heading");
    column->addWidget(heading, 0, Qt::AlignLeft);
    column->addSpacing(12);
    QLabel* message = notice_wrapped_label(qs(WELCOME_TEXT), ui_font(13), SITE_COLORS().at("muted"), 660, frame);
    message->setObjectName("welcome_message");
    column->addWidget(message, 0, Qt::AlignLeft);
    column->addSpacing(12);

    column->addWidget(make_plain_label(qs("Disclaimer:"), ui_font(13, true), "#ffffff", frame), 0, Qt::AlignLeft);
    column->addSpacing(4);
    QLabel* disclaimer = notice_wrapped_label(qs(DISCLAIMER_TEXT), ui_font(13), SITE_COLORS().at("muted"), 660, frame);
    disclaimer->setObjectName("welcome_disclaimer");
    column->addWidget(disclaimer, 0, Qt::AlignLeft);
    column->addSpacing(14);

    auto* do_not_show = new NoticeCheckBox(qs("Do not show again"), frame);
    do_not_show->setObjectName("welcome_do_not_show_again");
    do_not_show->setChecked(false);
    column->addWidget(do_not_show, 0, Qt::AlignLeft);
    column->addSpacing(18);
    add_notice_closing_button(shell, "OK, let me in", "welcome_ok");

    // The button and the window's close button both end here.
    QPointer<QDialog> popup = shell.popup;
    QPointer<NoticeCheckBox> box = do_not_show;
    // finished comes for accept and reject alike. The box is read before the popup is given up,
    // and deleteLater is used because the popup is still emitting the signal. `closed` may be
    // empty; it runs last, so it finds the new state already recorded. `app` is captured by
    // reference and must outlive the popup.
    QObject::connect(shell.popup, &QDialog::finished, shell.popup, [&app, popup, box, closed](int) {
        app.guarded([&] {
            record_welcome_closed(app.hub_state(), box && box->isChecked());
            app.save_state_safely();
            if (popup) popup->deleteLater();
            if (closed) closed();
        });
    });
    present_notice(app.popups(), shell.popup);
}

}  // namespace hub
