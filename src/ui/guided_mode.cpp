/*
 * Leads the user through steps by pulsing a guide panel together with the buttons a step asks for.
 * update_guide_panel shows a step and starts either a button highlight or a pulse of the panel
 * alone; both clear the previous highlight, set the active state and call
 * apply_guided_button_pulse, which paints one frame and arms a timer for the next. Each button
 * shares a HighlightFrame with its step badge, and presses on the frame or badge run the button's
 * command. Clearing, hiding or switching guided mode off ends the timer chain.
 */
#include "ui/guided_mode.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <regex>
#include <set>
#include <QVBoxLayout>

#include "ui/lane/lane_controller.h"
#include "ui/window_host.h"
#include "ui/colors.h"
#include "ui/fonts.h"
#include "ui/page_layout.h"
#include "ui/scale.h"
#include "ui/styles.h"
#include "ui/widgets/mode_switch.h"
#include "ui/widgets/smooth_buttons.h"
#include "ui/widgets/step_badge.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"

namespace hub {
namespace {

inline constexpr const char* GUIDED_PULSE_STYLE = "GuidedPulse.TButton";

std::string background_of(const QWidget* widget) {
    if (!widget) return SITE_COLORS().at("panel");
    // A HighlightFrame answers the colour text it was given; other widgets answer what their
    // palette holds for their background role.
    if (auto* frame = dynamic_cast<const HighlightFrame*>(widget)) return frame->background;
    return widget->palette().color(widget->backgroundRole()).name().toStdString();
}

}  // namespace

// ---------------------------------------------------------------- pure rules

std::string guided_pulse_gradient_color(const std::string& base, int index, int steps) {
    try {
        const std::string bright = get_guided_pulse_color(base);
        const int n = std::max(12, steps);
        // The second modulo makes negative indexes wrap too: with 12 steps, index -1 becomes 11
        // and index 12 becomes 0.
        const double phase = double(((index % n) + n) % n) / n;
        // A raised cosine that starts and ends at the base colour, so the cycle repeats without a
        // jump. With 12 steps, index 0 gives 0, index 3 gives 0.5 and index 6 gives 1, the full
        // bright colour.
        const double amount = (1.0 - std::cos(2.0 * std::numbers::pi * phase)) / 2.0;
        return blend_colors(base, bright, amount);
    } catch (...) {
        return base;
    }
}

std::string visible_guide_step_text(const std::string& step_text, bool fifth_step_left_out) {
    static const std::regex step(R"(^STEP\s+(\d+)$)", std::regex::icase);
    std::smatch m;
    const std::string text(trim_whitespace(step_text));
    // Anything that is not just "STEP" and a number comes back exactly as passed, including its
    // outer spaces.
    if (!std::regex_match(text, m, step)) return step_text;
    // Long digit runs stay as written rather than overflow.
    if (m[1].length() > 9) return step_text;
    long number = std::stol(m[1].str());
    // Steps after the missing fifth move down by one: "STEP 6" shows as "STEP 5", while "STEP 4"
    // stays. The text is rebuilt either way, so "step 03" becomes "STEP 3".
    if (fifth_step_left_out && number >= 6) --number;
    return "STEP " + std::to_string(number);
}

std::string guided_step_label_for_key(const std::string& key, const std::string& active_step_text) {
    // Only the exact text "STEP 2" splits into options, so the renderer buttons carry the plain
    // step text in every other step.
    if (active_step_text == "STEP 2") {
        if (key == "renderer_normal") return "STEP 2: OPTION 1";
        if (key == "renderer_upscaler") return "STEP 2: OPTION 2";
    }
    return active_step_text;
}

// Order and duplicates are kept. The order matters because the first key names the button that is
// scrolled into view.
GuideKeys normalize_guided_keys(const GuideKeys& keys) {
    GuideKeys out;
    for (const std::string& k : keys)
        if (!k.empty()) out.push_back(k);
    return out;
}

// Here y is the widget's top relative to the viewport, h its height, H the viewport height, T the
// upper limit of the answer and scroll the current position. No value means the widget already
// lies at least 70 px inside both edges. The top is tested first, so a widget reaching past both
// edges is placed by its top.
std::optional<int> guide_scroll_target(int y, int h, int H, int T, int scroll) {
    H = std::max(1, H);
    T = std::max(1, T);
    h = std::max(1, h);
    int target;
    if (y < 70)
        target = std::max(0, scroll + y - 110);
    else if (y + h > H - 70)
        target = std::max(0, scroll + y + h - H + 140);
    else
        return std::nullopt;
    return std::min(target, T);
}

// ---------------------------------------------------------------- widgets

HighlightFrame::HighlightFrame(QWidget* parent, int padding_, const std::string& background_)
    : QFrame(parent), background(background_), highlight_color(background_), padding(padding_) {
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    set_background(background_);
    set_highlight(background_, 1);
}

void HighlightFrame::set_background(const std::string& color) {
    const QColor fill = to_qcolor(color);
    background = color;
    // A matching colour counts only when this widget has a palette of its own; an inherited match
    // could change later with the parent.
    if (testAttribute(Qt::WA_SetPalette) && palette().color(QPalette::Window) == fill) return;  // unchanged
    QPalette pal = palette();
    pal.setColor(QPalette::Window, fill);
    setPalette(pal);
    update();
}

void HighlightFrame::set_highlight(const std::string& color, int thickness) {
    thickness = std::max(0, thickness);
    if (thickness == highlight_thickness) {
        if (color == highlight_color) return;
        // A new colour on the same ring (every pulse frame): only the ring is painted again.
        highlight_color = color;
        update(ring_region());
        return;
    }
    highlight_color = color;
    highlight_thickness = thickness;
    // The margin covers ring and padding, so a new thickness moves the contents: with padding 2,
    // going from ring 1 to ring 3 widens the margin from 3 to 5 px.
    const int m = highlight_thickness + padding;
    setContentsMargins(m, m, m, m);
    update();
}

QRegion HighlightFrame::ring_region() const {
    // With a thickness of 0 both rectangles are equal and the region is empty.
    const int t = highlight_thickness;
    return QRegion(rect()).subtracted(QRegion(rect().adjusted(t, t, -t, -t)));
}

void HighlightFrame::paintEvent(QPaintEvent* event) {
    // The base class paints first so that the ring ends up on top.
    QFrame::paintEvent(event);
    if (highlight_thickness <= 0) return;
    QPainter p(this);
    const int t = highlight_thickness;
    const QColor c = to_qcolor(highlight_color);
    p.fillRect(0, 0, width(), t, c);
    p.fillRect(0, height() - t, width(), t, c);
    p.fillRect(0, 0, t, height(), c);
    p.fillRect(width() - t, 0, t, height(), c);
}

void HighlightFrame::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && on_press) {
        on_press();
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

GuidedButton::GuidedButton(const QString& text, QWidget* parent) : QPushButton(parent) {
    set_plain_text(text);
    // Real clicks go through run_command as well, so they share one path with presses on the
    // surrounding frame.
    connect(this, &QPushButton::clicked, this, [this] { run_command(); });
}

// An "&" in a label is shown as written, never taken for a keyboard shortcut.
void GuidedButton::set_plain_text(const QString& text) { setText(QString(text).replace("&", "&&")); }

void GuidedButton::set_command(std::function<void()> command) { command_ = std::move(command); }

void GuidedButton::run_command() {
    // A copy: the command may re-bind this button while it runs.
    const std::function<void()> command = command_;
    if (command) command();
}

// ---------------------------------------------------------------- controller

GuidedMode::GuidedMode(QObject* parent, WindowHost& app) : QObject(parent), app_(app) {}

GuidedButton* GuidedMode::create_guided_button(Packer* row, const std::string& key, const std::string& text,
                                               const std::string& style, std::function<void()> command,
                                               const PackOptions& pack_options) {
    // The holder's parent comes from the row's layout. Without a row the holder has no parent and
    // is not packed anywhere.
    QWidget* parent = row && row->layout() ? row->layout()->parentWidget() : nullptr;
    const std::string row_color = parent ? background_of(parent) : SITE_COLORS().at("panel");

    auto target = std::make_shared<GuideButtonTarget>();
    auto* holder = new HighlightFrame(parent, 2, row_color);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    target->contents = std::make_unique<Packer>(layout);

    auto* badge = new ShadowStepBadge(holder, QString(), ui_font(std::max(8, sf(9)), true), row_color, "#ffffff", 8,
                                      2, Qt::PointingHandCursor);
    // The badge starts hidden and outside the packer; the first pulse frame that highlights this
    // button packs it in front of the button.
    badge->hide();
    auto* button = new GuidedButton(QString::fromStdString(text), holder);
    apply_style(button, style);
    // The button takes a copy here because the command is moved into the target further down.
    button->set_command(command);
    target->contents->pack(button);

    target->holder = holder;
    target->label = badge;
    target->button = button;
    target->row = row;
    target->pack_options = pack_options;
    target->command = std::move(command);
    target->base_style = style;
    if (row) row->pack(holder, pack_options);

    // The handlers keep the key rather than the target, so a press finds whatever is registered
    // under that key at that moment and the target does not end up owning itself through its
    // holder.
    holder->on_press = [this, key] { press_through(key); };
    connect(badge, &ShadowStepBadge::pressed, this, [this, key] { press_through(key); });
    targets_[key] = target;
    return button;
}

// The pointer is borrowed from targets_; registering another button under the same key can leave
// it dangling.
GuideButtonTarget* GuidedMode::target(const std::string& key) const {
    const auto it = targets_.find(key);
    return it == targets_.end() ? nullptr : it->second.get();
}

void GuidedMode::press_through(const std::string& key) {
    const auto it = targets_.find(key);
    if (it == targets_.end() || !it->second->button) return;
    GuidedButton* button = it->second->button;
    // A disabled button must also stay dead when its frame or badge is pressed, since those still
    // receive the mouse.
    if (!button->isEnabled()) return;
    app_.guarded([button] { button->run_command(); });
}

void GuidedMode::set_guided_button_visible(const std::string& key, bool visible) {
    const auto it = targets_.find(key);
    if (it == targets_.end()) return;
    GuideButtonTarget& t = *it->second;
    if (!t.holder || !t.row) return;
    try {
        if (visible) {
            // Packed only when absent, with the options stored at creation, so repeated calls with
            // the same value change nothing.
            if (!t.row->is_packed(t.holder)) t.row->pack(t.holder, t.pack_options);
        } else {
            t.row->forget(t.holder);
        }
    } catch (...) {
        note_ignored_failure();
    }
}

std::string GuidedMode::get_visible_guide_step_text(const std::string& step_text) const {
    return app_.lane_visible_step_text(step_text);
}

std::string GuidedMode::get_guided_step_label_for_key(const std::string& key) const {
    return guided_step_label_for_key(key, active_step_text_);
}

std::string GuidedMode::get_guided_pulse_gradient_color(const std::string& base_color) const {
    return guided_pulse_gradient_color(base_color, pulse_index_, pulse_steps_);
}

void GuidedMode::update_guide_panel(const std::string& step_text, const std::string& message,
                                    const std::string& detail, const std::string& color,
                                    const GuideKeys& button_keys) {
    const std::string step = app_.adjust_lane_guide_text(step_text, app_.selected_game_key);
    const std::string headline = app_.adjust_lane_guide_text(message, app_.selected_game_key);
    const std::string explanation = app_.adjust_lane_guide_text(detail, app_.selected_game_key);
    const std::string mapped = app_.map_semantic_color(color);
    if (!guide_frame) return;
    if (!app_.guided_mode_var.get()) {
        // With guided mode off, a step request takes the panel down and drops the highlights
        // instead of being stored.
        hide_guide_panel();
        return;
    }
    const std::string visible = get_visible_guide_step_text(step);
    const ShownStep shown{app_.selected_game_key, visible, headline, explanation, mapped,
                          normalize_guided_keys(button_keys)};
    // Asking again for the step on show leaves its pulse running. Going on would restart the pulse
    // from its first frame and scroll the page again, so only the panel's place is checked.
    if (is_shown(shown)) {
        pack_guide_frame_in_flow();
        return;
    }
    pack_guide_frame_in_flow();
    // Must be set before the pulse starts, because start_guide_panel_pulse reads its step text
    // back from guide_step_var.
    app_.guide_step_var.set(visible);
    app_.guide_message_var.set(headline);
    app_.guide_detail_var.set(explanation);
    if (guide_step_label) guide_step_label->configure({.text = visible, .bg = mapped});
    guide_frame->set_highlight(mapped, guide_frame->highlight_thickness);

    if (!normalize_guided_keys(button_keys).empty()) {
        set_guided_button_highlight(button_keys, visible, mapped);
    } else {
        start_guide_panel_pulse(mapped);
        // The guarded pointer turns null if the panel is destroyed during the delay, and the
        // scroll is then skipped.
        QPointer<HighlightFrame> box = guide_frame;
        app_.after(120, [this, box] {
            if (box) scroll_widget_into_view(box);
        });
    }
    // Set last: the highlight reset above forgets the step shown before.
    if (active_color_) shown_step_ = shown;
}

bool GuidedMode::is_shown(const ShownStep& step) const {
    // Equal texts are not enough: if the pulse was stopped or the panel was taken out of the flow,
    // the step counts as not shown and is set up afresh.
    return shown_step_ && *shown_step_ == step && active_color_ && pulse_after_id_ &&
           guide_frame && safe_widget_is_packed(guide_frame);
}

void GuidedMode::set_guided_button_highlight(const GuideKeys& keys, const std::string& step_text,
                                             const std::string& color) {
    const std::string mapped = app_.map_semantic_color(color);
    // Clearing comes before the guided-mode test, so a call with the mode off still removes old
    // highlights. It also wipes the active state, which is why the fields are filled only
    // afterwards.
    clear_guided_button_highlights();
    if (!app_.guided_mode_var.get()) return;
    const GuideKeys active = normalize_guided_keys(keys);
    if (active.empty()) return;
    active_key_ = active.front();
    active_keys_ = active;
    active_color_ = mapped;
    active_step_text_ = step_text;
    pulse_index_ = 0;
    // Runs the first frame at once; at index 0 it shows the unlightened colour.
    apply_guided_button_pulse();

    QPointer<HighlightFrame> holder;
    // A key without a target leaves the holder null, so nothing is scrolled.
    if (auto it = targets_.find(active.front()); it != targets_.end())
        holder = it->second->holder;
    app_.after(120, [this, holder] {
        if (holder) scroll_widget_into_view(holder);
    });
}

void GuidedMode::start_guide_panel_pulse(const std::string& color) {
    clear_guided_button_highlights();
    if (!app_.guided_mode_var.get()) return;
    // With no active keys the pulse loop touches no button and only the panel changes colour.
    active_keys_.clear();
    active_color_ = app_.map_semantic_color(color);
    active_step_text_ = app_.guide_step_var.str();
    pulse_index_ = 0;
    apply_guided_button_pulse();
}

void GuidedMode::apply_guide_pulse_frame(const std::string& color) {
    if (!guide_frame) return;
    if (guide_step_label) guide_step_label->configure({.bg = color});
    guide_frame->set_highlight(color, guide_frame->highlight_thickness);
}

// One tick of the pulse. Both starters cancel the earlier timer through
// clear_guided_button_highlights before calling it, which keeps a single chain running; a direct
// call during a pulse would start a second one.
void GuidedMode::apply_guided_button_pulse() {
    if (!app_.guided_mode_var.get()) {
        stop_guide_pulse();
        return;
    }
    // Without an active colour no further timer is armed, so the chain ends here.
    if (!active_color_) return;
    // Computed once per tick so that the panel, badges, buttons and rings all show the same
    // colour.
    const std::string frame_color = get_guided_pulse_gradient_color(*active_color_);
    apply_guide_pulse_frame(frame_color);

    bool style_set = false;
    for (const std::string& key : active_keys_) {
        const auto it = targets_.find(key);
        if (it == targets_.end()) continue;
        GuideButtonTarget& t = *it->second;
        // Caught per button, so a failure in one neither skips the others nor prevents the next
        // tick from being armed.
        try {
            if (t.label && t.button && !t.contents->is_packed(t.label))
                t.contents->pack_before(t.label, t.button, {.pad_after = 3});
            if (t.label)
                t.label->configure(
                    {.text = get_guided_step_label_for_key(key), .bg = frame_color, .fg = std::string("#ffffff")});
            if (!style_set && app_.style) {
                // One shared style: every highlighted button pulses in unison.
                app_.style->configure(GUIDED_PULSE_STYLE, {.background = frame_color,
                                                           .foreground = std::string("#ffffff"),
                                                           .active_background = frame_color});
                style_set = true;
            }
            // Applied only on the change into the pulse style; later frames reach the button
            // through the shared style configured above.
            if (t.button && style_name_of(t.button) != GUIDED_PULSE_STYLE) apply_style(t.button, GUIDED_PULSE_STYLE);
            // The thickness changes only on the first highlighted frame. After that just the
            // colour differs, which spares a new layout on every tick.
            if (t.holder) t.holder->set_highlight(frame_color, 3);
        } catch (...) {
            note_ignored_failure();
        }
    }

    const int steps = std::max(1, pulse_steps_);
    pulse_index_ = (pulse_index_ + 1) % steps;
    // Each tick arms its successor, and the handle is kept so that stop_guide_pulse can cancel it.
    pulse_after_id_ = app_.after(pulse_interval_ms_, [this] { apply_guided_button_pulse(); });
}

void GuidedMode::stop_guide_pulse() {
    try {
        pulse_after_id_.cancel();
    } catch (...) {
        note_ignored_failure();
    }
    // An empty handle replaces the old one even if cancelling failed, since is_shown takes a set
    // handle as a sign of a running pulse.
    pulse_after_id_ = TimerHandle();
    pulse_index_ = 0;
}

void GuidedMode::clear_guided_button_highlights() {
    stop_guide_pulse();
    // Forgetting the shown step makes the next update_guide_panel do its full work, even for the
    // same texts.
    shown_step_.reset();
    active_key_.reset();
    active_keys_.clear();
    active_color_.reset();
    active_step_text_.clear();
    for (auto& [key, target] : targets_) {
        GuideButtonTarget& t = *target;
        try {
            if (t.holder) {
                // The row colour is read from the parent again rather than remembered from
                // creation, so the resting frame blends in with the row as it is now.
                const std::string row = background_of(t.holder->parentWidget());
                t.holder->set_background(row);
                t.holder->set_highlight(row, 1);
            }
            // The pulse style is replaced by the style given at creation, or by the accent style
            // if that was empty.
            if (t.button) apply_style(t.button, t.base_style.empty() ? "Accent.TButton" : t.base_style);
            if (t.label) {
                // The badge gives its space back to the button, and the next highlight packs it
                // again.
                t.contents->forget(t.label);
                t.label->configure({.text = std::string(), .bg = t.holder ? t.holder->background : std::string()});
            }
        } catch (...) {
            note_ignored_failure();
        }
    }
}

void GuidedMode::hide_guide_panel() {
    stop_guide_pulse();
    try {
        // Only the placement is removed; the frame and the texts in the guide variables remain for
        // a later step.
        if (guide_frame && guide_flow) guide_flow->forget(guide_frame);
    } catch (...) {
        note_ignored_failure();
    }
    clear_guided_button_highlights();
}

bool GuidedMode::safe_widget_is_packed(const QWidget* widget, const Packer* flow) const {
    // No flow given means the one the guide panel itself lives in.
    if (!flow) flow = guide_flow;
    return widget && flow && flow->is_packed(widget);
}

void GuidedMode::pack_guide_frame_in_flow() {
    if (!guide_frame || !guide_flow) return;
    try {
        const std::string selected = app_.selected_game_key.value_or("");
        std::vector<QWidget*> anchors;
        // Anchors are tried in order of preference: the selected game's lane first, then the
        // renderer choice, then the action section. Without a selected game no lane is asked.
        if (LaneController* lane = selected.empty() ? nullptr : app_.lane_controller(selected))
            anchors.push_back(lane->guide_anchor(selected));
        anchors.push_back(renderer_choice_frame);
        anchors.push_back(action_section);
        const PackOptions options{.pad_after = 14};
        for (QWidget* anchor : anchors) {
            // An anchor counts only if it shares the panel's parent and is packed in the guide
            // flow; otherwise there is no position to insert before and the next one is tried.
            if (anchor && anchor->parentWidget() == guide_frame->parentWidget() && guide_flow->is_packed(anchor)) {
                guide_flow->pack_before(guide_frame, anchor, options);
                return;
            }
        }
        // No anchor: a box in the panel keeps its place, a removed one goes to the end.
        if (!guide_flow->is_packed(guide_frame)) guide_flow->pack(guide_frame, options);
    } catch (...) {
        note_ignored_failure();
    }
}

void GuidedMode::scroll_widget_into_view(QWidget* widget) {
    try {
        ScrollPage* page = app_.main_canvas;
        if (!widget || !page || !page->widget()) return;
        // Pending layout first; the page keeps the canvas's width (resizing it to its own
        // size hint would reflow the card grid twice).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        page->fit_page();
        QWidget* viewport = page->viewport();
        // Both tops are measured in the same window and subtracted, giving a position relative to
        // the viewport; it is negative when the widget starts above the visible part.
        const int y = widget->mapTo(page->window(), QPoint(0, 0)).y() - viewport->mapTo(page->window(), QPoint(0, 0)).y();
        QScrollBar* bar = page->verticalScrollBar();
        const std::optional<int> target =
            guide_scroll_target(y, widget->height(), viewport->height(), page->widget()->height(), bar->value());
        // The target was limited to the page height, but the bar ends one viewport earlier: a 2000
        // px page in a 600 px viewport scrolls to 1400 at most.
        if (target) bar->setValue(std::min(*target, bar->maximum()));
    } catch (...) {
        note_ignored_failure();
    }
}

}  // namespace hub
