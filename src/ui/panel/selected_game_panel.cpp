/*
 * Builds the detail area for the selected game and afterwards changes it by moving sections in and
 * out of one vertical layout. The order of calls matters: build() makes the standard sections, the
 * lanes then add theirs through the add_* methods, and finish_build() appends the shared buttons
 * and hands the guide box to guided mode. Each frame() gets a Packer, kept in flows_ and found
 * again with flow_of(). details_order_ remembers the building order, so a section that was taken
 * out can return to its place. Later calls redraw the credit line, status area, banner, action
 * rows and held-copies row, and several of them catch layout failures and note them instead of
 * passing them on.
 */
#include "ui/panel/selected_game_panel.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "ui/window_host.h"
#include "core/held_listing.h"
#include "core/ignored_failure.h"
#include "core/registry.h"
#include "ui/colors.h"
#include "ui/fonts.h"
#include "ui/guided_mode.h"
#include "ui/held_copies_dialog.h"
#include "ui/panel/flow_buttons.h"
#include "ui/styles.h"
#include "ui/widgets/status_help_button.h"
#include "ui/widgets/step_badge.h"

namespace hub {
namespace {

// The key must exist in SITE_COLORS(), since at() throws on an unknown one. Text that may be
// either a name or a colour value goes through style_color() instead.
const std::string& panel_site_color(const char* key) { return SITE_COLORS().at(key); }



// A label that runs a command on a left click (the credit names).
class ClickLabel : public QLabel {
public:
    // The function is stored by value, so whatever it captures must live as long as the label or
    // be a copy.
    ClickLabel(QWidget* parent, std::function<void()> on_click) : QLabel(parent), on_click_(std::move(on_click)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Replaces QLabel's own handling. Other mouse buttons do nothing, and an empty function is
    // skipped because calling it would throw.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && on_click_) on_click_();
        event->accept();  // the click goes no further
    }

private:
    std::function<void()> on_click_;
};

// A child widget does not paint its palette's window colour by default, so the auto-fill flag is
// needed for the colour to show at all.
void set_background(QWidget* w, const std::string& color) {
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, to_qcolor(color));
    w->setPalette(pal);
}

// Empties a layout but keeps the layout itself, so the same frame can be filled again. Callers
// that fill the frame through a Packer must also put a new one in flows_, as the credit line and
// the status setters do.
void clear_layout(QLayout* layout) {
    if (!layout) return;
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Deletion waits for the event loop, so a widget whose own click led here is not destroyed
        // during its handler. Hiding it at once keeps the old content from showing until then.
        if (QWidget* w = item->widget()) w->deleteLater(), w->hide();
        if (QLayout* inner = item->layout()) clear_layout(inner);
        // takeAt() gives the item to the caller. For a nested layout the item is that layout, so
        // it must be emptied before this delete; for a widget this frees just the wrapper.
        delete item;
    }
}

}  // namespace

// Makes no widgets; they come with build(). The window host is held by reference and has to
// outlive the panel.
SelectedGamePanel::SelectedGamePanel(QObject* parent, WindowHost& app) : QObject(parent), app_(app) {}
SelectedGamePanel::~SelectedGamePanel() = default;

// True from build() on, so also while the lanes are still adding sections and finish_build() has
// not run.
bool SelectedGamePanel::built() const { return details_inner != nullptr; }

// ---------------------------------------------------------------- building blocks

QFrame* SelectedGamePanel::frame(QWidget* parent, const std::string& color, bool vertical) {
    // The Packer registered at the end is what makes a frame usable as a container: the add_*
    // methods look it up with flow_of() and leave the new widget unpacked when there is none.
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::NoFrame);
    set_background(f, color);
    QBoxLayout* layout = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(f)) : new QHBoxLayout(f);
    layout->setContentsMargins(0, 0, 0, 0);
    flows_[f] = std::make_unique<Packer>(layout);
    return f;
}

// Gives null for a widget that did not come from frame(), and for a null pointer. details_inner is
// such a case: its Packer is details_flow_, not an entry in flows_.
Packer* SelectedGamePanel::flow_of(QWidget* container) const {
    const auto it = flows_.find(container);
    return it == flows_.end() ? nullptr : it->second.get();
}

// With a variable the label starts at its current value and follows it through bind_text(), and
// `text` is ignored. A wrap above 0 is the wrapping width, such as 1160 for the path; 0 gives a
// plain label, as for the title.
QLabel* SelectedGamePanel::label(QWidget* parent, StringVar* var, const QString& text, double points, bool bold,
                                 const std::string& color, int wrap) {
    const QString shown = var ? var->get() : text;
    QLabel* l = wrap > 0 ? make_wrapped_label(shown, ui_font(points, bold), color, wrap, parent)
                         : make_plain_label(shown, ui_font(points, bold), color, parent);
    if (var) bind_text(l, var);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

QFrame* SelectedGamePanel::divider(QWidget* parent) {
    auto* d = new QFrame(parent);
    set_background(d, "#242424");
    d->setFixedHeight(1);
    return d;
}

// The row comes back empty except for its stretch and is not packed in its parent; the caller does
// that, which lets it choose the padding or leave the row out.
QFrame* SelectedGamePanel::row(QWidget* parent) {
    QFrame* r = frame(parent, panel_site_color("panel"), false);
    static_cast<QBoxLayout*>(r->layout())->addStretch(1);  // buttons stand from the left
    return r;
}

// ---------------------------------------------------------------- the lanes' building API

namespace {

// Lanes may give a value or a colour name. "#ffffff" returns unchanged, "muted" becomes the site
// colour of that name, and a name that is not in the table also returns unchanged, without
// throwing.
std::string style_color(const std::string& color) {
    if (!color.empty() && color.front() == '#') return color;
    const auto& colors = SITE_COLORS();
    const auto it = colors.find(color);
    return it == colors.end() ? color : it->second;
}

}  // namespace

// Needs build() first, as it uses details_inner and details_flow_ untested. The pack options and
// banner rank are stored even for a section hidden at build, because set_section_visible() and the
// banner placement read them later.
QFrame* SelectedGamePanel::add_section(PanelPlace place, const SectionOptions& options) {
    QFrame* f = frame(details_inner, panel_site_color("panel"));
    section_options_[f] = options.pack;
    banner_ranks_[f] = options.banner;
    lane_sections_.push_back(f);
    if (place == PanelPlace::BelowGuide) {
        below_guide_.push_back(f);
        // Inserting in front of the action section keeps the lanes' own order: adding A and then B
        // gives A, B, actions. Should the action section not be listed, the new one goes to the
        // end.
        const auto at = std::find(details_order_.begin(), details_order_.end(), action_section.data());
        details_order_.insert(at, f);
        if (options.shown_at_build) {
            if (action_section && details_flow_->is_packed(action_section))
                details_flow_->pack_before(f, action_section, options.pack);
            else
                details_flow_->pack(f, options.pack);
        }
    } else {
        details_order_.push_back(f);
        if (options.shown_at_build) details_flow_->pack(f, options.pack);
    }
    if (!options.shown_at_build) f->hide();
    return f;
}

QFrame* SelectedGamePanel::add_subframe(QWidget* container) { return frame(container, panel_site_color("panel")); }

QFrame* SelectedGamePanel::add_row(QWidget* container, const PackOptions& options) {
    QFrame* r = row(container);
    if (Packer* f = flow_of(container)) f->pack(r, options);
    return r;
}

QLabel* SelectedGamePanel::add_label(QWidget* container, StringVar& var, const LabelStyle& style,
                                     const PackOptions& options) {
    QLabel* l = label(container, &var, {}, style.points, style.bold, style_color(style.color), style.wrap);
    if (Packer* f = flow_of(container)) f->pack(l, options);
    return l;
}

QLabel* SelectedGamePanel::add_label(QWidget* container, const QString& text, const LabelStyle& style,
                                     const PackOptions& options) {
    QLabel* l = label(container, nullptr, text, style.points, style.bold, style_color(style.color), style.wrap);
    if (Packer* f = flow_of(container)) f->pack(l, options);
    return l;
}

QFrame* SelectedGamePanel::add_divider(QWidget* container, const PackOptions& options) {
    QFrame* d = divider(container);
    if (Packer* f = flow_of(container)) f->pack(d, options);
    return d;
}

// Makes the buttons in the order of `specs` and records the gap and row of each key, which
// flow_button_left_gap() and show_row_captions() look up. A frame without a Packer gets no buttons
// and no records.
void SelectedGamePanel::add_flow_buttons(QFrame* row_frame, std::span<const FlowButtonSpec> specs) {
    Packer* packer = flow_of(row_frame);
    if (!packer) return;
    for (const FlowButtonSpec& spec : specs) {
        int& in_row = buttons_in_row_[row_frame];
        // With automatic gaps, three buttons in an empty row get 0, 8 and 8. The count is kept per
        // row across calls, so shared buttons added behind a lane's buttons start with 8. A button
        // with its own gap counts as well.
        const int gap = spec.left_gap != FLOW_GAP_AUTO ? spec.left_gap : (in_row == 0 ? 0 : 8);
        ++in_row;
        flow_buttons_.push_back(spec);
        button_gaps_[spec.key] = gap;
        button_rows_[spec.key] = row_frame;
        // The key is copied into the command because the button is pressed long after this loop
        // has ended.
        auto command = [this, key = std::string(spec.key)] { app_.on_flow_button(key); };
        app_.create_guided_button(packer, spec.key, spec.text, spec.style, command, PackOptions{.pad_before = gap});
        if (spec.hidden_at_build) app_.set_guided_button_visible(spec.key, false);
    }
}

QFrame* SelectedGamePanel::shared_row(PanelRow which) const {
    return which == PanelRow::WebActions ? web_action_row.data() : action_row.data();
}

// Only records the pair; the caption's visibility changes when show_row_captions() runs. One row
// may have several captions.
void SelectedGamePanel::set_row_caption(QFrame* row_frame, QWidget* caption) {
    row_captions_.emplace_back(row_frame, caption);
}

// A caption shows when at least one button of its row is in the visible set. This reads the rules'
// answer and not the widgets, so it does not matter whether the buttons have been shown or hidden
// yet.
void SelectedGamePanel::show_row_captions(const FlowVisibility& visibility) {
    for (const auto& [row_frame, caption] : row_captions_) {
        if (!caption) continue;
        bool any = false;
        for (const FlowButtonSpec& spec : flow_buttons_)
            if (visibility.shows(spec.key)) {
                const auto it = button_rows_.find(spec.key);
                any = any || (it != button_rows_.end() && it->second == row_frame);
            }
        caption->setVisible(any);
    }
}

// Goes through the sections made by add_section() alone, so the title, guide box and standard
// actions stay as they are. Sections in `keep` are left in their present state; they are not shown
// by this call.
void SelectedGamePanel::hide_lane_sections_except(std::initializer_list<const QWidget*> keep) {
    for (QWidget* section : lane_sections_)
        if (std::find(keep.begin(), keep.end(), section) == keep.end()) set_section_visible(section, false);
}

// Works inside one section's Packer, where no building order is kept: a subframe that returns is
// placed by `options`. One that is already packed keeps its place and its earlier options.
void SelectedGamePanel::set_subframe_visible(QWidget* section, QWidget* subframe, bool visible,
                                             const PackOptions& options) {
    Packer* f = section ? flow_of(section) : nullptr;
    if (!subframe || !f) return;
    try {
        if (!visible)
            f->forget(subframe);
        else if (!f->is_packed(subframe))
            f->pack(subframe, options);
    } catch (...) {
        note_ignored_failure();
    }
}

// The pointer leads into flow_buttons_, so do not hold it across a call of add_flow_buttons(). An
// unknown key gives null.
const FlowButtonSpec* SelectedGamePanel::find_flow_button(std::string_view key) const {
    for (const FlowButtonSpec& spec : flow_buttons_)
        if (key == spec.key) return &spec;
    return nullptr;
}

// Gives -1 for an unknown key, since 0 is a real answer: the first button of a row has it.
int SelectedGamePanel::flow_button_left_gap(std::string_view key) const {
    const auto it = button_gaps_.find(std::string(key));
    return it == button_gaps_.end() ? -1 : it->second;
}

GuidedMode& SelectedGamePanel::guide() const { return *app_.guided; }

// Null both for a key guided mode does not know and for a target whose button is gone, so callers
// need one test.
GuidedButton* SelectedGamePanel::button(const std::string& key) const {
    const GuideButtonTarget* target = guide().target(key);
    return target ? target->button.data() : nullptr;
}

// Text and style change only when the view sets them, while the enabled state is applied on every
// call. A view meant to change just the text must therefore still carry the right enabled value.
void SelectedGamePanel::apply_button_view(const std::string& key, const ButtonView& view) {
    GuidedButton* b = button(key);
    if (!b) return;
    try {
        if (view.text) b->set_plain_text(QString::fromStdString(*view.text));
        if (view.style) {
            apply_style(b, *view.style);
            // The highlight returns to the style the view gave, not the first one.
            if (GuideButtonTarget* target = guide().target(key)) target->base_style = *view.style;
        }
        b->setEnabled(view.enabled);
    } catch (...) {
        note_ignored_failure();
    }
}

// ---------------------------------------------------------------- the build

QFrame* SelectedGamePanel::build(QWidget* parent) {
    const std::string panel = panel_site_color("panel");
    const std::string muted = panel_site_color("muted");

    selected_game_panel_container = frame(parent, panel_site_color("bg"));
    container_flow_ = nullptr;
    QWidget* container = selected_game_panel_container;

    details_inner = new HighlightFrame(container, 0, panel);
    details_inner->set_highlight("#262626", 1);
    auto* details_layout = new QVBoxLayout(details_inner);
    details_layout->setContentsMargins(24, 22, 24, 22);
    details_flow_ = std::make_unique<Packer>(details_layout);
    flow_of(container)->pack(details_inner);
    Packer* d = details_flow_.get();
    QWidget* di = details_inner;

    // Puts a standard section in all three places at once: the building order, the stored options
    // and the layout. Without the first two, set_section_visible() would bring it back at the end
    // with default padding.
    auto section = [&](QWidget* w, PackOptions o) {
        details_order_.push_back(w);
        section_options_[w] = o;
        d->pack(w, o);
    };

    // Title, credit line, path and status area.
    selected_title_label = label(di, &app_.selected_title_var, {}, 18, true, "#ffffff", 0);
    section(selected_title_label, {});
    // Stays out of details_order_ because update_selected_credit_line() places it by the path
    // label instead.
    selected_credit_frame = frame(di, panel);
    selected_credit_frame->hide();  // not laid out until a game has credits
    selected_path_label = label(di, &app_.selected_path_var, {}, 10, false, muted, 1160);
    section(selected_path_label, {.pad_before = 6});
    selected_status_frame = frame(di, panel);
    section(selected_status_frame, {.pad_before = 8});
    section(divider(di), {.pad_before = 16, .pad_after = 14});

    // The guide box.
    guide_frame = new HighlightFrame(di, 0, "#101010");
    guide_frame->set_highlight(app_.visual_color("accent"), 1);
    auto* guide_layout = new QVBoxLayout(guide_frame);
    guide_layout->setContentsMargins(14, 12, 14, 12);
    guide_layout->setSpacing(8);
    auto* guide_header = new QFrame(guide_frame);
    set_background(guide_header, "#101010");
    auto* header_layout = new QHBoxLayout(guide_header);
    header_layout->setContentsMargins(0, 0, 0, 0);
    header_layout->setSpacing(10);
    guide_step_label = new ShadowStepBadge(guide_header, app_.guide_step_var.get(), ui_font(std::max(10, 11), true),
                                           panel_site_color("accent"), "#ffffff", 12, 5);
    header_layout->addWidget(guide_step_label);
    auto* guide_message = label(guide_header, &app_.guide_message_var, {}, 14, true, "#ffffff", 0);
    header_layout->addWidget(guide_message, 1);
    guide_layout->addWidget(guide_header);
    guide_layout->addWidget(label(guide_frame, &app_.guide_detail_var, {}, 12, false, muted, 1120));
    section(guide_frame, {.pad_after = 14});

    // The status banner.
    prominent_status_frame = new HighlightFrame(di, 0, "#120f0f");
    prominent_status_frame->set_highlight(app_.visual_color("accent"), 1);
    auto* banner_layout = new QVBoxLayout(prominent_status_frame);
    banner_layout->setContentsMargins(14, 10, 14, 10);
    banner_layout->setSpacing(3);
    auto* banner_heading = make_plain_label("SELECTED GAME STATUS", ui_font(12, true), app_.visual_color("warn"),
                                            prominent_status_frame);
    banner_layout->addWidget(banner_heading);
    banner_layout->addWidget(label(prominent_status_frame, &app_.prominent_status_var, {}, 16, true, "#ffffff", 1120));
    prominent_status_frame->hide();  // hidden at build; never part of the building order

    // Standard actions.
    action_section = frame(di, panel);
    {
        Packer* f = flow_of(action_section);
        f->pack(label(action_section, nullptr, "Install / Update | Restore buttons", 12, true, "#ffffff", 0));
        web_action_row = row(action_section);
        f->pack(web_action_row, {.pad_before = 10});
        action_row = row(action_section);
        f->pack(action_row, {.pad_before = 10});
        // Held copies: packed after the action rows only while the selected game has some.
        held_copies_row = row(action_section);
        // Starts empty; refresh_held_copies() writes the count before it shows the row.
        held_copies_label = make_plain_label({}, ui_font(11), muted, held_copies_row);
        held_copies_label->setObjectName("held_copies_label");
        held_copies_button = new QPushButton("Held Copies", held_copies_row);
        held_copies_button->setObjectName("held_copies_button");
        held_copies_button->setAutoDefault(false);
        apply_style(held_copies_button, "Ghost.TButton");
        // The selection is read at the moment of the click, so the one button serves whichever
        // game is selected then, and does nothing when none is.
        connect(held_copies_button, &QPushButton::clicked, this, [this] {
            if (const std::optional<std::string> key = app_.selected_game()) show_held_copies(app_, *key, true);
        });
        Packer* hf = flow_of(held_copies_row);
        hf->pack(held_copies_label);
        hf->pack(held_copies_button, {.pad_before = 12});
        held_copies_row->hide();
    }
    section(action_section, {});

    // The lanes add their sections and buttons next (finish_build closes the build).
    return selected_game_panel_container;
}

void SelectedGamePanel::finish_build() {
    if (!details_inner) return;
    // The shared buttons stand after the ones the lanes put in the action row.
    add_flow_buttons(action_row, shared_flow_button_specs());

    const std::string panel = panel_site_color("panel");
    QWidget* container = selected_game_panel_container;
    // The second catalog view's details, swapped in by the view switch.
    quillfen_details_inner = frame(container, panel);
    {
        auto* layout = static_cast<QBoxLayout*>(quillfen_details_inner->layout());
        layout->setContentsMargins(20, 18, 20, 18);
        Packer* f = flow_of(quillfen_details_inner);
        f->pack(label(quillfen_details_inner, &quillfen_details_title_var, {}, 20, true, "#ffffff", 0));
        quillfen_details_body = frame(quillfen_details_inner, panel);
        f->pack(quillfen_details_body, {.pad_before = 12});
    }
    // Hidden and not packed in the container, so the standard details are what shows until
    // show_quillfen_details(true).
    quillfen_details_inner->hide();

    // Guided mode places the guide box among these.
    GuidedMode* g = app_.guided;
    // Guided mode works on the same Packer as this panel, so both see the same answer from
    // is_packed() for the guide box.
    g->guide_frame = guide_frame;
    g->guide_step_label = guide_step_label;
    g->guide_flow = details_flow_.get();
    g->action_section = action_section;
}

// ---------------------------------------------------------------- sections

bool SelectedGamePanel::is_section_shown(const QWidget* section) const {
    return section && details_flow_ && details_flow_->is_packed(section);
}

// Taking a section out leaves details_order_ and its options untouched, which is what lets it
// return to the right place. Showing one that is already packed changes nothing, so a section
// moved by pack_below_guide() is not moved back.
void SelectedGamePanel::set_section_visible(QWidget* section, bool visible) {
    if (!section || !details_flow_) return;
    try {
        if (!visible) {
            details_flow_->forget(section);
            return;
        }
        if (details_flow_->is_packed(section)) return;
        const auto opts_it = section_options_.find(section);
        const PackOptions opts = opts_it == section_options_.end() ? PackOptions{} : opts_it->second;
        // Before the first section that follows it in building order and stands in the panel.
        const auto pos = std::find(details_order_.begin(), details_order_.end(), section);
        // Say the order is guide, A, B, actions and A is to be shown. With B packed, A goes before
        // B; with B out, before the actions. A section missing from the order has no followers and
        // goes to the end.
        std::vector<QWidget*> later(pos == details_order_.end() ? details_order_.end() : pos + 1, details_order_.end());
        later.erase(std::remove_if(later.begin(), later.end(), [&](QWidget* w) { return !details_flow_->is_packed(w); }),
                    later.end());
        if (later.empty())
            details_flow_->pack(section, opts);
        else
            details_flow_->pack_before(section, later.front(), opts);
    } catch (...) {
        note_ignored_failure();
    }
}

// Unlike set_section_visible(), this moves a section that is already packed, so it is taken out
// first. The move leaves the building order as it was.
void SelectedGamePanel::pack_below_guide(QWidget* section) {
    if (!section || !details_flow_) return;
    const auto opts_it = section_options_.find(section);
    const PackOptions opts = opts_it == section_options_.end() ? PackOptions{} : opts_it->second;
    try {
        details_flow_->forget(section);
        // Comes before the test below, because the guide box can serve as the anchor only while it
        // stands in the layout.
        app_.pack_guide_frame_in_flow();
        if (guide_frame && details_flow_->is_packed(guide_frame))
            details_flow_->pack_after(section, guide_frame, opts);
        else
            details_flow_->pack(section, opts);
    } catch (...) {
        // Second attempt: the section may already have been taken out when the failure came, so it
        // is put at the end rather than left missing.
        try {
            details_flow_->pack(section, opts);
        } catch (...) {
            note_ignored_failure();
        }
    }
}

void SelectedGamePanel::set_details_border(const std::string& color) {
    if (details_inner) details_inner->set_highlight(color, 1);
}

// ---------------------------------------------------------------- banner

bool SelectedGamePanel::pack_prominent_status_frame() {
    if (!prominent_status_frame || !details_flow_) return false;
    // Must be read before forget() below, after which the banner would count as new each time.
    const bool appears = !details_flow_->is_packed(prominent_status_frame);
    try {
        prominent_status_frame->set_highlight(app_.visual_color("accent"), 1);
        details_flow_->forget(prominent_status_frame);
        std::vector<QWidget*> order = {guide_frame};
        for (QWidget* w : details_order_)
            if (banner_ranks_.count(w) && banner_ranks_.at(w) == BannerRank::BeforeActions) order.push_back(w);
        order.insert(order.end(), below_guide_.begin(), below_guide_.end());
        order.push_back(action_section);
        // Below-guide sections are left out here, whatever their rank, because they were already
        // added ahead of the action section.
        for (QWidget* w : details_order_)
            if (banner_ranks_.count(w) && banner_ranks_.at(w) == BannerRank::AfterActions &&
                std::find(below_guide_.begin(), below_guide_.end(), w) == below_guide_.end())
                order.push_back(w);
        QWidget* anchor = nullptr;
        for (QWidget* w : order)  // first one on screen
            if (w && details_flow_->is_packed(w) && w->isVisibleTo(details_inner) &&
                (!details_inner->isVisible() || w->isVisible())) {
                anchor = w;
                break;
            }
        if (!anchor)
            for (QWidget* w : order)  // first one still in the layout
                if (w && details_flow_->is_packed(w)) {
                    anchor = w;
                    break;
                }
        if (anchor)
            details_flow_->pack_before(prominent_status_frame, anchor, prominent_status_pack_options);
        else
            details_flow_->pack(prominent_status_frame, prominent_status_pack_options);
    } catch (...) {
        note_ignored_failure();
    }
    return appears;
}

void SelectedGamePanel::hide_prominent_status_frame() {
    if (!prominent_status_frame || !details_flow_) return;
    try {
        details_flow_->forget(prominent_status_frame);
    } catch (...) {
        note_ignored_failure();
    }
}

// ---------------------------------------------------------------- credit line

void SelectedGamePanel::update_selected_credit_line(const std::optional<std::string>& game_key) {
    if (!selected_credit_frame || !details_flow_) return;
    try {
        clear_layout(selected_credit_frame->layout());
        // The old Packer was used for the widgets just removed, so the emptied layout gets a new
        // one. flow_of() must be asked after this line.
        flows_[selected_credit_frame] = std::make_unique<Packer>(static_cast<QBoxLayout*>(selected_credit_frame->layout()));
        std::vector<CreditLink> links;
        if (game_key && !game_key->empty()) {
            const GameProfile& profile = get_game_profile(*game_key);
            for (const CreditLink& link : profile.credit_links)
                if (!link.prefix.empty() && !link.name.empty()) links.push_back(link);
        }
        if (links.empty()) {
            details_flow_->forget(selected_credit_frame);
            return;
        }
        Packer* f = flow_of(selected_credit_frame);
        for (const CreditLink& link : links) {
            QFrame* line = row(selected_credit_frame);
            Packer* lf = flow_of(line);
            lf->pack(make_plain_label(QString::fromStdString(link.prefix), ui_font(10), panel_site_color("muted"), line));
            // A person whose page this build has no address for is named without a link.
            if (link.url.empty()) {
                lf->pack(make_plain_label(QString::fromStdString(link.name), ui_font(10), panel_site_color("muted"), line));
                f->pack(line);
                continue;
            }
            // Copied for the click handler, because `links` ends with this method while the label
            // lives on.
            const std::string url = link.url;
            auto* name = new ClickLabel(line, [this, url] { app_.open_selected_credit_link(url); });
            // Keeps a name that contains markup characters from being read as rich text.
            name->setTextFormat(Qt::PlainText);
            name->setText(QString::fromStdString(link.name));
            QFont font = ui_font(10);
            font.setUnderline(true);
            name->setFont(font);
            set_text_color(name, app_.visual_color("accent2"));
            lf->pack(name);
            f->pack(line);
        }
        // The frame is not in the building order, so the path label is its anchor. When it is
        // already packed, refilling it is enough.
        if (!details_flow_->is_packed(selected_credit_frame))
            details_flow_->pack_before(selected_credit_frame, selected_path_label, {.pad_before = 4});
    } catch (...) {
        note_ignored_failure();
    }
}

// ---------------------------------------------------------------- status area

void SelectedGamePanel::set_selected_status_message(const std::string& message) {
    if (!selected_status_frame) return;
    clear_layout(selected_status_frame->layout());
    flows_[selected_status_frame] = std::make_unique<Packer>(static_cast<QBoxLayout*>(selected_status_frame->layout()));
    // The old grid was a child of the cleared frame and is about to be deleted, so the pointer
    // must not outlive it.
    status_grid_ = nullptr;
    auto* l = label(selected_status_frame, nullptr, QString::fromStdString(message), 12, false, panel_site_color("muted"), 1160);
    l->setObjectName("status_message");
    flow_of(selected_status_frame)->pack(l);
}

// Replaces the whole status area with a two-column grid. layout_status_cells() decides row and
// column, and its cells refer to `items` by index, so the list must be the same one in both
// places.
void SelectedGamePanel::set_selected_status_items(const StatusItems& items) {
    if (!selected_status_frame) return;
    clear_layout(selected_status_frame->layout());
    flows_[selected_status_frame] = std::make_unique<Packer>(static_cast<QBoxLayout*>(selected_status_frame->layout()));
    status_grid_ = new QFrame(selected_status_frame);
    set_background(status_grid_, panel_site_color("panel"));
    auto* grid = new QGridLayout(status_grid_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    for (const StatusCell& cell : layout_status_cells(items)) {
        const StatusItem& item = items[cell.item];
        auto* box = new QFrame(status_grid_);
        set_background(box, panel_site_color("panel"));
        auto* h = new QHBoxLayout(box);
        // The grid has no spacing of its own, so the gutter comes from here: 12 on the right of
        // the left column plus 18 on the left of the right one make 30 pixels. The outer edges
        // stay at 0.
        h->setContentsMargins(cell.column == 0 ? 0 : 18, 3, cell.column == 0 ? 12 : 0, 3);
        h->setSpacing(0);
        const StatusMark mark = status_item_mark(item);
        // A mark with a role takes the app's visual colour for it; one without a role names a site
        // colour, which must exist in the table.
        const std::string mark_color =
            mark.color_role.empty() ? panel_site_color(mark.fixed_color.c_str()) : app_.visual_color(mark.color_role);
        auto* mark_label = make_plain_label(QString::fromStdString(mark.text), ui_font(17, true), mark_color, box);
        // A fixed width, taken from the mark's own font, makes the texts start at the same place
        // whatever the mark is.
        mark_label->setFixedWidth(QFontMetrics(mark_label->font()).horizontalAdvance("MM"));
        mark_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        mark_label->setObjectName("status_mark");
        h->addWidget(mark_label, 0, Qt::AlignTop);
        auto* text = label(box, nullptr, QString::fromStdString(item.text), 12, false, panel_site_color("muted"), 500);
        text->setObjectName("status_text");
        h->addWidget(text, 0, Qt::AlignTop);
        if (const auto help = status_item_help(item)) {
            h->addSpacing(6);
            // Two help topics exist here: any help kind other than the runtime one opens the
            // controller help.
            const bool runtime = *help == STATUS_KIND_RUNTIME;
            QWidget* button = create_status_help_button(box, [this, runtime] {
                if (runtime)
                    app_.on_runtime_help();
                else
                    app_.on_controller_help();
            });
            button->setObjectName(runtime ? "runtime_help" : "controller_help");
            h->addWidget(button, 0, Qt::AlignTop);
        }
        h->addStretch(1);
        grid->addWidget(box, cell.row, cell.column);
    }
    flow_of(selected_status_frame)->pack(status_grid_);
}

// Finds the labels by the object names the two setters give them. The marks are labels too, but
// are named "status_mark" and so are left out.
std::vector<std::string> SelectedGamePanel::status_texts() const {
    std::vector<std::string> out;
    if (!selected_status_frame) return out;
    for (QLabel* l : selected_status_frame->findChildren<QLabel*>())
        if (l->objectName() == "status_text" || l->objectName() == "status_message")
            if (!l->isHidden() || l->isVisibleTo(selected_status_frame)) out.push_back(l->text().toStdString());
    return out;
}

// Both detail frames share the container's Packer, and the one going out is removed before the
// other is packed. Does nothing before finish_build(), which makes the second frame.
void SelectedGamePanel::show_quillfen_details(bool show) {
    Packer* f = flow_of(selected_game_panel_container);
    if (!f || !details_inner || !quillfen_details_inner) return;
    if (show) {
        f->forget(details_inner);
        f->pack(quillfen_details_inner);
    } else {
        f->forget(quillfen_details_inner);
        f->pack(details_inner);
    }
}

// Sets the web row first and then rebuilds what stands below it. With web_row false and a padding
// of 4, the web row leaves and the action row stands 4 pixels below what is above it.
void SelectedGamePanel::apply_action_rows_layout(const ActionRowsLayout& rows) {
    if (!built()) return;
    Packer* flow = flow_of(action_section);
    if (!flow || !web_action_row || !action_row) return;
    try {
        if (rows.web_row && !flow->is_packed(web_action_row))
            flow->pack_before(web_action_row, action_row, {.pad_before = 10});
        else if (!rows.web_row)
            flow->forget(web_action_row);
    } catch (...) {
        // Packing at the end is enough for the order, because the action row is packed again after
        // it just below.
        if (rows.web_row) flow->pack(web_action_row);
    }
    try {
        // A packed row is taken out and packed again so that the new padding applies. That puts it
        // last, which is why the held-copies row has to follow in the same way.
        flow->forget(action_row);
        flow->pack(action_row, {.pad_before = rows.action_row_pad_top});
        if (held_copies_shown()) {  // stays below the action rows
            flow->forget(held_copies_row);
            flow->pack(held_copies_row, {.pad_before = 12});
        }
    } catch (...) {
        note_ignored_failure();
    }
}

// ---------------------------------------------------------------- held copies

bool SelectedGamePanel::held_copies_shown() const {
    const Packer* flow = action_section ? flow_of(action_section) : nullptr;
    return flow && held_copies_row && flow->is_packed(held_copies_row);
}

// Packs at the end of the action section, below the two rows. apply_action_rows_layout() repeats
// the padding of 12 when it moves the row, so change both together.
void SelectedGamePanel::show_held_copies_row(bool shown) {
    Packer* flow = action_section ? flow_of(action_section) : nullptr;
    if (!flow || !held_copies_row) return;
    try {
        if (!shown)
            flow->forget(held_copies_row);
        else if (!flow->is_packed(held_copies_row))
            flow->pack(held_copies_row, {.pad_before = 12});
    } catch (...) {
        note_ignored_failure();
    }
}

// Lists the copies in the background and shows the row when the answer comes. A call for a game
// that is not selected returns before the turn is counted, so it does not cancel a listing under
// way for the selected one.
void SelectedGamePanel::refresh_held_copies(const std::string& game_key) {
    if (!built()) return;
    const std::optional<std::string> selected = app_.selected_game();
    if (!selected || *selected != game_key) {
        if (!selected) show_held_copies_row(false);
        return;  // an operation on another game: the selected one's line stays
    }
    // Makes older answers recognisable: if listings 5 and 6 are both running, the answer of 5
    // finds the counter at 6 and is dropped, even when it arrives last.
    const unsigned turn = ++held_listing_turn_;
    // For the same game the old line stays until the new answer, so a refresh does not make it
    // blink.
    if (held_row_game_ != game_key) show_held_copies_row(false);  // another game's line
    const std::optional<std::string> root = app_.detected_game_paths().get(game_key);
    QPointer<SelectedGamePanel> self(this);
    // The work runs beside the window, so it gets copies of the key and folder and touches no
    // panel member. A game without a detected folder passes an empty one.
    app_.run_in_background<HeldListing>(
        [game_key, game_root = root.value_or(std::string())] { return list_held_copies_of_game(game_key, game_root); },
        [self, turn, game_key](HeldListing listing) {
            // The panel may be gone, a newer listing started or another game selected by now. The
            // null test must come first, as the other two read through `self`.
            if (!self || turn != self->held_listing_turn_ || self->app_.selected_game() != game_key) return;
            const bool any = !listing.copies.empty();
            if (any && self->held_copies_label)
                self->held_copies_label->setText(QString::fromStdString(
                    "The Hub holds " + held_copies_count_text(listing) +
                    " of files for this game. They stay until you delete them."));
            // Recorded even when nothing is held, so it names the last game whose answer was
            // applied, not one whose listing is still running.
            self->held_row_game_ = game_key;
            self->show_held_copies_row(any);
        },
        "Listing the held copies");
}

}  // namespace hub
