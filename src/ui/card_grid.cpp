/*
 * Turns the list of known games into a reflowing grid of cards, filtered by the mode picked in the
 * header's combo box. The pure rules come first: label and mode conversion, column arithmetic,
 * sorting and wording. CardGrid applies them; build_detected_game_cards() has to run first, since
 * populate_cards() returns at once without cards_inner. A filter change, or a resize that alters
 * the column count, rebuilds the grid from scratch. current_card_columns_ links the resize check
 * to the last build, and card_widgets_ lets the scroll timer find posters that have left the view.
 */
#include "ui/card_grid.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <set>

#include "ui/popups.h"
#include "ui/window_host.h"
#include "core/ignored_failure.h"
#include "core/registry.h"
#include "ui/colors.h"
#include "ui/fonts.h"
#include "ui/lane/lane_controller.h"
#include "ui/page_layout.h"
#include "ui/poster_card.h"
#include "ui/scale.h"
#include "ui/styles.h"
#include "ui/widgets/smooth_buttons.h"
#include "core/fs_util.h"

namespace hub {
namespace {

// Each letter after a non-letter upper case, the others lower case.
std::string title_case(const std::string& s) {
    std::string out = s;
    bool prev_letter = false;
    for (char& c : out) {
        // The cast matters, since the ctype calls are undefined for negative char values. A digit
        // or underscore counts as a non-letter: "abc_de2f" gives "Abc_De2F".
        const bool letter = std::isalpha(static_cast<unsigned char>(c)) != 0;
        if (letter) c = char(prev_letter ? std::tolower(static_cast<unsigned char>(c))
                                         : std::toupper(static_cast<unsigned char>(c)));
        prev_letter = letter;
    }
    return out;
}

// Trimmed and lower-cased, so the GAME_PLATFORM_ comparisons below do not depend on the case or
// spacing used in the profile.
std::string profile_platform(const std::string& game_key) {
    return ascii_lower(trim_whitespace(get_game_profile(game_key).platform));
}

std::string game_name(const std::string& game_key) {
    const GameProfile& p = get_game_profile(game_key);
    return p.name.empty() ? game_key : p.name;
}

QFrame* plain_frame(QWidget* parent, const std::string& background) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::NoFrame);
    frame->setAutoFillBackground(true);
    QPalette pal = frame->palette();
    pal.setColor(QPalette::Window, to_qcolor(background));
    frame->setPalette(pal);
    return frame;
}

}  // namespace

// ---------------------------------------------------------------- pure rules

const std::vector<std::string>& card_filter_labels() {
    static const std::vector<std::string> labels = {CARD_FILTER_LABEL_ALL, CARD_FILTER_LABEL_INSTALLED};
    return labels;
}

std::string card_filter_label(const std::string& mode) {
    if (mode == CARD_FILTER_ALL_SUPPORTED) return CARD_FILTER_LABEL_ALL;
    if (mode == CARD_FILTER_INSTALLED_ONLY) return CARD_FILTER_LABEL_INSTALLED;
    return {};
}

std::string card_filter_mode_of_label(const std::string& text) {
    if (text == CARD_FILTER_LABEL_ALL) return CARD_FILTER_ALL_SUPPORTED;
    if (text == CARD_FILTER_LABEL_INSTALLED) return CARD_FILTER_INSTALLED_ONLY;
    // Text that is no label passes through unchanged, so a mode given here comes back as itself.
    return text;
}

std::string sanitize_card_filter_mode(const std::string& mode) {
    const std::string text = card_filter_mode_of_label(std::string(trim_whitespace(mode)));
    if (text == CARD_FILTER_ALL_SUPPORTED || text == CARD_FILTER_INSTALLED_ONLY) return text;
    return CARD_FILTER_DEFAULT;
}

std::string sanitize_card_filter_mode(const Json& mode) {
    if (mode.is_null()) return sanitize_card_filter_mode(std::string());
    if (mode.is_string()) return sanitize_card_filter_mode(mode.get<std::string>());
    // A number, object or other type goes through as its JSON text, because get<std::string>()
    // would throw on it.
    return sanitize_card_filter_mode(mode.dump());
}

// Works out how many cards of 190 plus a gap of 16 fit side by side, in scaled pixels. At scale 1
// a cell is 206: 4 cards in 824 fit exactly and get 4 columns, while 5 cards in 824 do not, so 12
// is held back and (824 - 12) / 206 gives 3. A missing width, or one of 80 or less, is taken as
// 1240. The result is at least 1 and at most the count, with a count below 1 read as 1.
int calculate_card_columns(std::optional<int> count, std::optional<int> width) {
    const int n = std::max(1, count.value_or(1));
    const int available = width && *width > sx(80) ? *width : sx(1240);
    const int cell = sx(190) + sx(16);
    if (available >= n * cell) return n;
    const int usable = std::max(cell, available - sx(12));
    return std::max(1, std::min(n, std::max(1, usable / cell)));
}

bool is_game_visible_in_card_filter(const std::string& game_key, const std::string& mode, bool detected) {
    // A disabled profile stays hidden even when its game is detected; always_show_card outweighs
    // only the installed-only filter.
    if (!is_game_profile_enabled(game_key)) return false;
    if (mode != CARD_FILTER_INSTALLED_ONLY) return true;
    return get_game_profile(game_key).always_show_card || detected;
}

std::vector<std::string> sort_game_card_keys(std::vector<std::string> keys,
                                             const std::function<bool(const std::string&)>& locked) {
    const auto sort_key = [&](const std::string& key) {
        // A locked game sorts under the mystery title, so its place does not depend on its real
        // name. Several locked games tie on that title and fall back to key order. `locked` may be
        // an empty function, which counts as nothing locked.
        std::string name = locked && locked(key) ? std::string(READY_OR_NOT_MYSTERY_TITLE) : game_name(key);
        return std::make_pair(ascii_lower(name), ascii_lower(key));
    };
    std::stable_sort(keys.begin(), keys.end(),
                     [&](const std::string& a, const std::string& b) { return sort_key(a) < sort_key(b); });
    return keys;
}

std::string get_supported_game_platform_label(const std::string& game_key) {
    const std::string p = profile_platform(game_key);
    if (p == GAME_PLATFORM_STEAM) return "Steam";
    if (p == GAME_PLATFORM_STEAM_OR_EPIC) return "Steam or Epic Games";
    if (p == GAME_PLATFORM_EPIC) return "Epic Games";
    if (p == GAME_PLATFORM_STANDALONE) return "Standalone / Manual Folder";
    // A platform without its own wording is shown title-cased; a blank one becomes "Supported".
    return p.empty() ? "Supported" : title_case(p);
}

// Shorter wording for the same platforms, also used in the undetected status text. A new platform
// needs a branch both here and in get_supported_game_platform_label(), or one of them falls back
// to the title-cased value.
std::string get_game_card_platform_label(const std::string& game_key) {
    const std::string p = profile_platform(game_key);
    if (p == GAME_PLATFORM_STEAM) return "Steam";
    if (p == GAME_PLATFORM_STEAM_OR_EPIC) return "Steam / Epic";
    if (p == GAME_PLATFORM_EPIC) return "Epic";
    if (p == GAME_PLATFORM_STANDALONE) return "Manual";
    return p.empty() ? "Supported" : title_case(p);
}

std::string get_undetected_game_card_status_text(const std::string& game_key) {
    return get_game_card_platform_label(game_key) + " \u2022 Click to detect";
}

std::string get_game_not_detected_message(const std::string& game_key) {
    const std::string first = game_name(game_key) + " was not detected.\n\n";
    const std::string p = profile_platform(game_key);
    if (p == GAME_PLATFORM_STEAM)
        return first + "The Hub currently supports the Steam version only. Install it through Steam, then click "
                       "Refresh Game List or click this card again.";
    if (p == GAME_PLATFORM_STEAM_OR_EPIC)
        return first + "The Hub currently supports the Steam and Epic Games Store versions. Install one of those "
                       "versions, then click Refresh Game List or click this card again.";
    if (p == GAME_PLATFORM_STANDALONE)
        return first + "The Hub currently supports the expected standalone/manual folder version. Install it or "
                       "point the Hub to the game folder, then try again.";
    return first + "Install a supported version of the game, then click Refresh Game List or click this card again.";
}

std::string get_game_not_detected_heading(const std::string& game_key) {
    const GameProfile& p = get_game_profile(game_key);
    // Short name first, then full name, then the key, so a sparse profile still gives the heading
    // a subject.
    const std::string name = !p.short_name.empty() ? p.short_name : (!p.name.empty() ? p.name : game_key);
    return name + " Not Detected";
}

std::string empty_card_grid_text(const std::string& mode) {
    if (mode == CARD_FILTER_INSTALLED_ONLY)
        return "No installed supported games were detected for this view.\n\nSwitch Game Cards back to All "
               "Supported Games, install a supported game, or click Refresh Game List after installing.";
    return "No supported games are currently available.\n\nClick any supported game card to have the Hub check "
           "for it, or install a supported game and then click Refresh Game List.";
}

// ---------------------------------------------------------------- controller

CardGrid::CardGrid(QObject* parent, WindowHost& app) : QObject(parent), app_(app) {}

// Builds the frame, the header and an empty card area; no card is created here. The widgets are
// owned by their Qt parents, so deleting the returned frame deletes the whole tree.
QFrame* CardGrid::build_detected_game_cards(QWidget* parent) {
    const std::string panel = SITE_COLORS().at("panel");
    detected_games_frame = plain_frame(parent, panel);
    // The 1-px ring in line_soft.
    detected_games_frame->setObjectName("detected_games_frame");
    // plain_frame() switched the border off; Box turns it back on, and QFrame draws a plain box in
    // the palette's WindowText colour.
    detected_games_frame->setFrameShape(QFrame::Box);
    detected_games_frame->setLineWidth(1);
    {
        QPalette pal = detected_games_frame->palette();
        pal.setColor(QPalette::WindowText, to_qcolor(SITE_COLORS().at("line_soft")));
        detected_games_frame->setPalette(pal);
    }
    auto* outer = new QVBoxLayout(detected_games_frame);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);

    QFrame* header = plain_frame(detected_games_frame, panel);
    auto* header_row = new QHBoxLayout(header);
    header_row->setContentsMargins(24, 16, 24, 16);
    header_row->setSpacing(0);
    outer->addWidget(header);

    QLabel* title = make_plain_label(catalog_header_title_var.get(), ui_font(18, true), "#ffffff", header);
    bind_text(title, &catalog_header_title_var);
    header_row->addWidget(title, 0, Qt::AlignVCenter);
    header_row->addSpacing(18);

    catalog_switch_frame = plain_frame(header, panel);
    auto* switch_row = new QHBoxLayout(catalog_switch_frame);
    switch_row->setContentsMargins(0, 0, 0, 0);
    switch_row->setSpacing(6);
    vr_hub_view_button = new QPushButton("VR HUB", catalog_switch_frame);
    apply_style(vr_hub_view_button, "Accent.TButton");
    connect(vr_hub_view_button, &QPushButton::clicked, this, [this] { app_.set_catalog_view(CATALOG_VIEW_VR_HUB); });
    quillfen_view_button = new QPushButton("QUILLFEN STUDIOS", catalog_switch_frame);
    apply_style(quillfen_view_button, "Ghost.TButton");
    connect(quillfen_view_button, &QPushButton::clicked, this,
            [this] { app_.set_catalog_view(CATALOG_VIEW_QUILLFEN); });
    switch_row->addWidget(vr_hub_view_button);
    switch_row->addWidget(quillfen_view_button);
    header_row->addWidget(catalog_switch_frame, 0, Qt::AlignVCenter);
    header_row->addStretch(1);

    game_filter_row = plain_frame(header, panel);
    auto* filter_row = new QHBoxLayout(game_filter_row);
    filter_row->setContentsMargins(0, 0, 0, 0);
    filter_row->setSpacing(0);
    filter_row->addWidget(make_plain_label("Game Cards:", ui_font(10, true), app_.visual_color("muted"),
                                           game_filter_row), 0, Qt::AlignVCenter);
    filter_row->addSpacing(8);
    card_filter_combo = new QComboBox(game_filter_row);
    for (const std::string& label : card_filter_labels()) card_filter_combo->addItem(QString::fromStdString(label));
    card_filter_combo->setFont(ui_font(11, true));
    card_filter_combo->setFocusPolicy(Qt::NoFocus);
    card_filter_combo->setMinimumContentsLength(24);
    card_filter_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    apply_style(card_filter_combo, "GameFilter.TCombobox");
    // On a combo box that is not editable, setCurrentText() does nothing for a text missing from
    // the list, so the variable has to hold a label, not a mode.
    card_filter_combo->setCurrentText(app_.card_filter_mode_var.get());
    // The variable and the combo box follow each other; a user's choice runs the handler.
    connect(&app_.card_filter_mode_var, &StringVar::changed, card_filter_combo,
            [combo = card_filter_combo](const QString& text) {
                if (combo->currentText() != text) combo->setCurrentText(text);
            });
    // activated comes only from the user, so the setCurrentText() above cannot start a rebuild.
    // The variable is set before the handler runs because on_card_filter_changed() reads the mode
    // from it.
    connect(card_filter_combo, &QComboBox::activated, this, [this](int index) {
        app_.card_filter_mode_var.set(card_filter_combo->itemText(index));
        app_.guarded([this] { on_card_filter_changed(); });
    });
    filter_row->addWidget(card_filter_combo, 0, Qt::AlignVCenter);
    filter_row->addSpacing(10);
    refresh_detection_button = new SmoothRefreshButton(
        game_filter_row, [this] { return app_.is_color_blind(); }, "Game List",
        [this] { app_.on_refresh_detection(); });
    filter_row->addWidget(refresh_detection_button, 0, Qt::AlignVCenter);
    header_row->addWidget(game_filter_row, 0, Qt::AlignRight | Qt::AlignTop);

    cards_inner = plain_frame(detected_games_frame, panel);
    cards_inner->setObjectName("cards_inner");
    // The grid never holds the window wider than it is: it reflows to the width instead.
    cards_inner->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    fresh_grid();
    auto* inner_wrap = new QVBoxLayout();
    inner_wrap->setContentsMargins(6, 6, 6, 6);
    inner_wrap->addWidget(cards_inner);
    outer->addLayout(inner_wrap);

    // Only the grid's own size counts: the catalog frame around it is wider, and two widths
    // that answer different column counts would rebuild the grid over and over.
    cards_inner->installEventFilter(this);
    if (app_.main_canvas)
        connect(app_.main_canvas->verticalScrollBar(), &QScrollBar::valueChanged, this,
                [this] { schedule_poster_drop(); });
    return detected_games_frame;
}

// Resizes are watched, not consumed: the event still goes to the base class. Exceptions end here
// because Qt does not support them passing through its event delivery.
bool CardGrid::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == cards_inner) {
        const int width = static_cast<QResizeEvent*>(event)->size().width();
        try {
            on_cards_inner_configure(width);
        } catch (...) {
            note_ignored_failure();
        }
    }
    return QObject::eventFilter(watched, event);
}

std::string CardGrid::get_card_filter_mode() const {
    // The variable holds the combo box's label, so it is mapped to a mode, and unknown text
    // becomes the default.
    return sanitize_card_filter_mode(card_filter_mode_of_label(std::string(trim_whitespace(app_.card_filter_mode_var.str()))));
}

std::string CardGrid::get_saved_card_filter_label() {
    const Json* saved = app_.hub_state().find(CARD_FILTER_STATE_KEY);
    const std::string mode = sanitize_card_filter_mode(saved ? *saved : Json());
    // Written back so that a missing or unknown saved value is replaced by the mode actually in
    // use.
    app_.hub_state().set(CARD_FILTER_STATE_KEY, mode);
    return card_filter_label(mode);
}

bool CardGrid::is_game_visible_in_current_card_filter(const std::string& game_key) const {
    const std::optional<std::string> root = app_.detected_game_paths().get(game_key);
    const bool detected = root && !root->empty();
    return is_game_visible_in_card_filter(game_key, get_card_filter_mode(), detected);
}

std::vector<std::string> CardGrid::get_visible_game_card_keys() const {
    std::vector<std::string> keys;
    for (const std::string& key : game_keys())
        if (is_game_visible_in_current_card_filter(key)) keys.push_back(key);
    return sort_game_card_keys(std::move(keys),
                               [this](const std::string& key) { return app_.is_game_locked_for_ui(key); });
}

// Fills in what the caller leaves out: the count becomes the number of games with a non-empty
// path, whatever the filter, and the width becomes the grid's current one. If the grid is not
// visible either, the free function's scaled 1240 applies.
int CardGrid::calculate_card_columns(std::optional<int> detected_count, std::optional<int> available_width) const {
    if (!detected_count) {
        int n = 0;
        for (const std::string& key : game_keys()) {
            const std::optional<std::string> root = app_.detected_game_paths().get(key);
            if (root && !root->empty()) ++n;
        }
        detected_count = n;
    }
    return hub::calculate_card_columns(detected_count, available_width ? available_width : grid_width());
}

std::optional<int> CardGrid::grid_width() const {
    // A grid that is not on screen yet has no width to read.
    if (!cards_inner || !cards_inner->isVisible()) return std::nullopt;
    return cards_inner->width();
}

// Has to count the same keys that populate_cards() places; a different count could give a
// different column answer and make a resize rebuild for nothing.
int CardGrid::visible_card_count() const {
    return app_.catalog_view_mode == CATALOG_VIEW_QUILLFEN ? int(app_.get_quillfen_game_keys().size())
                                                           : int(get_visible_game_card_keys().size());
}

void CardGrid::on_card_filter_changed() {
    const std::string mode = get_card_filter_mode();
    app_.hub_state().set(CARD_FILTER_STATE_KEY, mode);
    // The rebuild and the status text follow only a successful save; on failure the cards stay as
    // they were.
    if (!app_.save_state_safely()) return;
    QPointer<CardGrid> self(this);
    QTimer::singleShot(0, this, [this] { clear_card_filter_combo_selection(); });
    QTimer::singleShot(50, this, [this] { clear_card_filter_combo_selection(); });
    app_.focus_window();
    populate_cards();
    try {
        app_.set_status("Game card view: " + card_filter_label(mode), std::string(), false);  // no game's
    } catch (...) {
        note_ignored_failure();
    }
}

void CardGrid::clear_card_filter_combo_selection(bool from_event) {
    try {
        if (!card_filter_combo) return;
        // A read-only Qt combo box has no text field to select in; an editable one would.
        if (QLineEdit* edit = card_filter_combo->lineEdit()) {
            edit->deselect();
            edit->end(false);
        }
        if (from_event) QTimer::singleShot(25, this, [this] { clear_card_filter_combo_selection(); });
    } catch (...) {
        note_ignored_failure();
    }
}

void CardGrid::on_cards_inner_configure(std::optional<int> width) {
    try {
        const int count = visible_card_count();
        if (count <= 0) return;
        const int columns = calculate_card_columns(count, width);
        if (columns == current_card_columns_) return;
        // A further width that asks for a different count restarts the 120 ms wait, so dragging
        // the window edge does not rebuild at each step. A width back at the shown count returns
        // above without cancelling, which is why the callback measures again.
        card_reflow_after_id_.cancel();
        card_reflow_after_id_ = app_.after(120, [this] {
            // The width may have come back to the count shown while the timer waited.
            const int count_now = visible_card_count();
            if (count_now > 0 && calculate_card_columns(count_now) == current_card_columns_) {
                card_reflow_after_id_ = TimerHandle();
                return;
            }
            populate_cards();
        });
    } catch (...) {
        note_ignored_failure();
    }
}

QGridLayout* CardGrid::fresh_grid() {
    // A widget can hold only one layout, so the old one goes first; deleting a layout leaves the
    // widgets alone. A new grid also drops the column and row stretches of the previous build,
    // which would otherwise stay at their old indexes.
    delete cards_inner->layout();
    auto* grid = new QGridLayout(cards_inner);
    // The frame's inner margins plus the cards' own 8 px on every side.
    grid->setContentsMargins(cards_inner_pad_x + 8, cards_inner_pad_y + 8, cards_inner_pad_x + 8,
                             cards_inner_pad_y + 8);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(16);
    return grid;
}

void CardGrid::clear_cards_inner() {
    // Cards may be in the middle of their own click handler: detach now, delete later.
    for (QWidget* child : cards_inner->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->setParent(nullptr);
        child->deleteLater();
    }
    // The map holds plain pointers, which would dangle once the deletions run.
    card_widgets_.clear();
}

// Rebuilds the grid for the current view: empties it, places new cards, then drops a selection
// that has no card any more. The selection is corrected before the details are refreshed, so the
// refresh does not start from a key that is not on show.
void CardGrid::populate_cards() {
    card_reflow_after_id_ = TimerHandle();
    if (!cards_inner) return;
    clear_cards_inner();
    QGridLayout* grid = fresh_grid();

    const auto place = [&](const std::vector<std::string>& keys, auto make_card) {
        // The count is the number of keys, as in visible_card_count(), even if make_card() gives
        // null for some. An empty list still gives 1 column.
        const int columns = calculate_card_columns(int(keys.size()));
        current_card_columns_ = columns;
        int row = 0, column = 0;
        for (const std::string& key : keys) {
            CatalogCard* card = make_card(key);
            // A null card takes no cell, so the next one closes the gap.
            if (!card) continue;
            grid->addWidget(card, row, column, Qt::AlignLeft | Qt::AlignTop);
            card->show();
            card_widgets_[key] = card;
            if (++column >= columns) {
                column = 0;
                ++row;
            }
        }
        // Empty stretch cells past the cards take up the spare space and keep the cards at the top
        // left. Five cards in 3 columns end with row at 1, so row 2 stretches; six end with row at
        // 2, so row 3 does.
        grid->setColumnStretch(columns, 1);
        grid->setRowStretch(row + 1, 1);
        // A fresh grid tells nobody that it grew: before the window is shown, the page would
        // keep the empty grid's height and the first paint would draw every card squeezed
        // into it, each taking its poster.
        cards_inner->updateGeometry();
    };

    if (app_.catalog_view_mode == CATALOG_VIEW_QUILLFEN) {
        const std::vector<std::string> keys = app_.get_quillfen_game_keys();
        place(keys, [&](const std::string& key) { return app_.create_quillfen_card(cards_inner, key); });
        if (app_.selected_quillfen_key &&
            std::find(keys.begin(), keys.end(), *app_.selected_quillfen_key) == keys.end())
            app_.selected_quillfen_key.reset();
        app_.refresh_quillfen_details();
        return;
    }

    const std::vector<std::string> keys = get_visible_game_card_keys();
    if (keys.empty()) {
        // 0 matches no real column count, so once games are visible again a resize is enough to
        // start a rebuild.
        current_card_columns_ = 0;
        QLabel* label = make_wrapped_label(QString::fromStdString(empty_card_grid_text(get_card_filter_mode())),
                                           ui_font(12), app_.visual_color("muted"), 1120, cards_inner);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Replaces the margins fresh_grid() set for cards; the next rebuild brings those back with
        // its new layout.
        grid->setContentsMargins(12 + 8, 12 + 12, 12 + 8, 12 + 12);
        grid->addWidget(label, 0, 0, Qt::AlignLeft);
        label->show();
        app_.selected_game_key.reset();
        app_.refresh_details();
        return;
    }
    place(keys, [&](const std::string& key) { return new PosterCard(cards_inner, &app_, key); });
    schedule_poster_drop();  // the cards replaced hold shades no new card may show
    if (app_.selected_game_key && std::find(keys.begin(), keys.end(), *app_.selected_game_key) == keys.end())
        app_.selected_game_key.reset();
    app_.refresh_details();
}

// Shared by scrolling and rebuilding. A new call restarts the 500 ms wait, so one pass runs after
// the last of them.
void CardGrid::schedule_poster_drop() {
    // Once the page has rested: a user scrolling back and forth keeps the posters he passes.
    poster_drop_after_id_.cancel();
    poster_drop_after_id_ = app_.after(500, [this] {
        poster_drop_after_id_ = TimerHandle();
        drop_posters_out_of_view();
    });
}

void CardGrid::drop_posters_out_of_view() {
    // A grid not on screen has no view to judge by: it keeps what it has.
    if (!cards_inner || !cards_inner->isVisible()) return;
    std::set<PosterImageCache::ShadeKey> held;
    for (const auto& entry : card_widgets_) {
        // Cards of other types fail the cast and are passed over.
        auto* card = dynamic_cast<PosterCard*>(entry.second);
        if (!card) continue;
        // visibleRegion() is empty for a card scrolled out of the page's view. The shade is read
        // after the drop, so the set reflects what the cards hold afterwards.
        if (card->canvas->visibleRegion().isEmpty()) card->drop_photo();
        if (card->held_shade()) held.insert(*card->held_shade());
    }
    // Passed on only after the loop, since a shade missing from a half-filled set could still be
    // held by a later card.
    PosterImageCache::instance().keep_only(held);
}

void CardGrid::show_game_not_detected_popup(const std::string& game_key) {
    // The body text is asked of the game's lane controller, not taken directly from
    // get_game_not_detected_message(); the heading is made here.
    app_.popups().show_info(app_.lane_controller(game_key)->not_detected_message(game_key),
                            get_game_not_detected_heading(game_key));
}

}  // namespace hub
