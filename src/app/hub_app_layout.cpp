// The page of the main window: header, status cards, top row, the catalog, the
// selected-game panel and the Activity band at the foot.
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/hub_app.h"
#include "app/hub_app_update.h"
#include "core/addresses.h"
#include "core/registry.h"
#include "platform/platform.h"
#include "ui/activity_log.h"
#include "ui/fonts.h"
#include "ui/pack.h"
#include "ui/page_layout.h"
#include "ui/scale.h"
#include "ui/styles.h"
#include "ui/widgets/mode_switch.h"
#include "ui/widgets/smooth_buttons.h"

namespace hub {
namespace {

// Returns a reference into the shared colour table; a key missing from it throws instead of giving
// an empty colour.
const std::string& role(const char* key) { return SITE_COLORS().at(key); }

// Options that differ from the defaults only in the gap left after the packed widget.
PackOptions below(int gap) {
    PackOptions options;
    options.pad_after = gap;
    return options;
}

}  // namespace

// Builds the page from top to bottom; the order of the build calls is the order on screen.
// page_packer and main_window must be set before the first of them, since each section packs
// itself only when its parent is the main page.
void HubApp::build_ui() {
    auto* container = make_plain_frame(role("bg"), this);
    auto* fill = new QHBoxLayout(container);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->setSpacing(0);
    main_canvas = new ScrollPage(role("bg"), container);
    fill->addWidget(main_canvas, 1);
    setCentralWidget(container);

    // Made without a parent; the scroll page is given it through set_page.
    QFrame* page = make_plain_frame(role("bg"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(14, 14, 14, 14);
    page_packer = std::make_shared<Packer>(column);
    main_canvas->set_page(page);
    main_window = page;
    // Installed on the application, not on the page, so the rule sees events bound for any widget,
    // including those built later.
    qApp->installEventFilter(new WheelRule(main_canvas));

    build_header(page);
    build_status_cards(page);
    build_top_buttons(page);

    // The catalog frame and the selected-game panel, each with 10 px below it.
    if (QFrame* catalog = build_detected_game_cards(page)) page_packer->pack(catalog, below(10));
    // Either builder may return null, and then its section and the gap below it are left out.
    if (QFrame* panel_frame = build_selected_game_panel(page)) page_packer->pack(panel_frame, below(10));

    build_activity_log(page);
    // Last, once every section is packed, so that the fit takes the full content into account.
    main_canvas->fit_page();
}

// ---------------------------------------------------------------- header

void HubApp::build_header(QWidget* parent) {
    // Two nested black frames: the outer one spans the page, the inner one carries the margins
    // round the image.
    QFrame* outer = make_plain_frame("#000000", parent);
    auto* outer_column = new QVBoxLayout(outer);
    outer_column->setContentsMargins(0, 0, 0, 0);
    QFrame* inner = make_plain_frame("#000000", outer);
    outer_column->addWidget(inner);
    auto* inner_column = new QVBoxLayout(inner);
    inner_column->setContentsMargins(18, 16, 18, 16);
    header_label = new QLabel(inner);
    header_label->setAlignment(Qt::AlignCenter);
    // Without this the label would not paint the Window colour set in its palette below.
    header_label->setAutoFillBackground(true);
    QPalette pal = header_label->palette();
    pal.setColor(QPalette::Window, QColor("#000000"));
    header_label->setPalette(pal);
    inner_column->addWidget(header_label, 0, Qt::AlignHCenter);
    // With any other parent the frame is left for the caller to place. The other sections follow
    // the same rule.
    if (page_packer && parent == main_window) page_packer->pack(outer, below(10));
    // Must come after header_label is made, as the refresh returns at once without it.
    refresh_header_image();
}

std::string HubApp::get_active_header_image_path() const { return header_image_path(is_color_blind()); }

// Returns a null pixmap when the image cannot be loaded; refresh_header_image turns that into a
// cleared label.
QPixmap HubApp::load_header_photo() const {
    const QImage image = load_header_image(get_active_header_image_path());
    if (image.isNull()) return {};
    QPixmap photo = QPixmap::fromImage(image);
    // The fit is in screen pixels: the image is not blown up by the toolkit's own scaling.
    photo.setDevicePixelRatio(header_label ? header_label->devicePixelRatioF() : 1.0);
    return photo;
}

void HubApp::refresh_header_image() {
    // The colour toggle calls this too, so a header not built yet is passed over.
    if (!header_label) return;
    header_photo = load_header_photo();
    if (header_photo.isNull()) {
        header_label->clear();  // an empty black band
    } else {
        header_label->setText({});
        header_label->setPixmap(header_photo);
    }
}

// ---------------------------------------------------------------- status cards

void HubApp::build_status_cards(QWidget* parent) {
    // One row of three cards, each showing a variable of the window. The labels are bound to the
    // variables, so a later set needs no call back into this code.
    QFrame* row = make_plain_frame(role("bg"), parent);
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    struct Card {
        const char* title;
        StringVar* variable;
    };
    const Card cards[] = {{"Tarnvik Status", &release_var},
                          {"Morlith Status", &morlith_var},
                          {"Selected Game Status", &status_var}};
    // Cards stand in columns 0, 2 and 4 with equal weight; the columns between are the
    // 6 + 6 px gaps, so the cards keep equal shares of the width.
    int column = 0;
    for (const Card& c : cards) {
        auto* card = new RingFrame(role("panel"), "#242424", row);
        // The card's own width hint is ignored, so a long status text wraps instead of taking
        // width from its neighbours.
        card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* body = new QVBoxLayout(card);
        body->setContentsMargins(14, 12, 14, 12);
        body->setSpacing(0);
        body->addWidget(make_plain_label(c.title, ui_font(11, true), "#ffffff", card));
        body->addSpacing(6);
        QLabel* value = make_plain_label(c.variable->get(), ui_font(11), role("muted"), card);
        value->setWordWrap(true);
        // The cap keeps lines short on a wide window. In a row 500 wide the label gets 360 and the
        // stretch beside it the other 140.
        value->setMaximumWidth(360);
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        bind_text(value, c.variable);
        value->setObjectName("value");
        // In a row, so that the layout asks the label's height at its real (capped) width.
        auto* value_row = new QHBoxLayout();
        value_row->setContentsMargins(0, 0, 0, 0);
        // 1000 against 1 gives the label nearly the whole row until it reaches its cap.
        value_row->addWidget(value, 1000);
        value_row->addStretch(1);
        body->addLayout(value_row);
        // Takes the spare height, so title and text stay at the top when a neighbour's longer text
        // makes the row taller.
        body->addStretch(1);
        card->setObjectName(c.title);
        grid->addWidget(card, 0, column);
        grid->setColumnStretch(column, 1);
        // Sets the gap columns 1 and 3 to 12 px; nothing follows the card in column 4.
        if (column < 4) grid->setColumnMinimumWidth(column + 1, 12);
        column += 2;
    }
    if (page_packer && parent == main_window) page_packer->pack(row, below(10));
}

// ---------------------------------------------------------------- top row

void HubApp::build_top_buttons(QWidget* parent) {
    // Passed as a question rather than a value, so a widget drawn again after a toggle can ask for
    // the mode as it is then.
    const ColorBlindQuery color_blind = [this] { return is_color_blind(); };
    top_buttons_row = make_plain_frame(role("bg"), parent);
    // A layout constructed with the widget as its parent becomes that widget's layout, which is
    // why layout() on the next line is not null.
    top_buttons_packer = std::make_shared<Packer>(new QHBoxLayout(top_buttons_row));
    top_buttons_row->layout()->setContentsMargins(0, 0, 0, 0);
    if (page_packer && parent == main_window) page_packer->pack(top_buttons_row, below(12));

    mode_switch_area = make_plain_frame(role("bg"), top_buttons_row);
    mode_switch_packer = std::make_shared<Packer>(new QHBoxLayout(mode_switch_area));
    mode_switch_area->layout()->setContentsMargins(0, 0, 0, 0);
    // In a narrow window the switches are clipped, never the buttons.
    mode_switch_area->setMinimumWidth(0);
    mode_switch_area->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    PackOptions fill_left;
    // The switch area takes all the width the buttons leave, which holds the buttons at the right
    // edge.
    fill_left.expand = true;
    top_buttons_packer->pack(mode_switch_area, fill_left);

    PackOptions switch_options;
    switch_options.align = Qt::AlignVCenter;
    guided_toggle = new ModeSwitch(mode_switch_area, color_blind, "Guided Mode", &guided_mode_var,
                                   [this] { on_toggle_guided_mode(); });
    // 28 px between the two switches. The same options object serves both, so the gap is set back
    // to 0 before the second is packed.
    switch_options.pad_after = 28;
    mode_switch_packer->pack(guided_toggle, switch_options);
    color_blind_toggle = new ModeSwitch(mode_switch_area, color_blind, "Color Blind Mode", &color_blind_mode_var,
                                        [this] { on_toggle_color_blind_mode(); });
    switch_options.pad_after = 0;
    mode_switch_packer->pack(color_blind_toggle, switch_options);

    support_button_area = make_plain_frame(role("bg"), top_buttons_row);
    support_button_packer = std::make_shared<Packer>(new QHBoxLayout(support_button_area));
    support_button_area->layout()->setContentsMargins(0, 0, 0, 0);
    PackOptions east;
    // Packed from the right end, so the area keeps its place there while the switch area gives
    // way.
    east.side = PackSide::End;
    east.pad_after = sx(24);
    east.align = Qt::AlignVCenter;
    top_buttons_packer->pack(support_button_area, east);

    // Packed first from the end, so it stands rightmost. The area and its packer must exist by
    // now, or add_top_row_button makes nothing.
    support_button = add_top_row_button("Support Orvandel", [this] { on_support_orvandel(); }, 204, "support", 0);
    // The shortcut and update buttons stand left of it; their controller makes them and
    // runs their first refresh (the shortcut button hides while both shortcuts exist).
    if (update_controller) update_controller->build_buttons(support_button_area, support_button_packer.get());
}

// Makes a button in the support area and packs it from the right, so each later one lands left of
// those before it. Returns null before that area is built, so a caller must test the result.
SmoothSupportButton* HubApp::add_top_row_button(const QString& text, std::function<void()> command, int width,
                                                const std::string& color_role, int gap_right) {
    if (!support_button_area || !support_button_packer) return nullptr;
    auto* button = new SmoothSupportButton(support_button_area, [this] { return is_color_blind(); }, text,
                                           std::move(command), width, color_role);
    PackOptions options;
    options.side = PackSide::End;
    // For a widget packed from the end, the gap after it lies on its right.
    options.pad_after = gap_right;
    options.align = Qt::AlignVCenter;
    support_button_packer->pack(button, options);
    return button;
}

void HubApp::on_support_orvandel() {
    const std::string page = address_url(SUPPORT_ADDRESS);
    // With no address set there is nothing to open, so a popup says so instead.
    if (page.empty()) {
        popups().show_info(unset_address_message("the support page"), "Support Orvandel");
        return;
    }
    platform::open_url(page);
}

// ---------------------------------------------------------------- activity log

void HubApp::build_activity_log(QWidget* parent) {
    // The band makes its own parts; the members set below only point at them, so the rest of the
    // window can reach them directly.
    auto* band = new ActivityLog(&activity_summary_var, parent);
    activity_frame = band;
    activity_header = band->activity_header;
    log_toggle_button = band->log_toggle_button;
    log_body = band->log_body;
    output = band->output;
    // The click goes through guarded, like the results of background work. With this as the
    // context object, the connection ends with the window.
    connect(log_toggle_button, &QPushButton::clicked, this, [this] { guarded([this] { toggle_activity_log(); }); });
    if (page_packer && parent == main_window) page_packer->pack(band, below(8));
}

void HubApp::toggle_activity_log() {
    // The flag changes even without a band; it holds the wanted state, and the band is told only
    // if it exists.
    log_expanded = !log_expanded;
    if (activity_frame) activity_frame->set_expanded(log_expanded);
}

// Before build_activity_log has run there is no band and the text is dropped, so lines from an
// earlier moment must be kept elsewhere until then.
void HubApp::append_activity_log(const std::string& text, bool clear) {
    if (activity_frame) activity_frame->append(text, clear);
}

}  // namespace hub
