// Guided mode: the guide box of the selected-game panel, the step badges and pulsing
// highlight of the button to press next, scrolling it into view, and the registry of
// guided buttons that the panel's flow-button rules show and hide.
//
// GuidedMode is the controller the window owns (`WindowHost::guided`); the window's
// create_guided_button, update_guide_panel, hide_guide_panel, ... forward here. It keeps
// the registry of guided buttons and what is highlighted and pulsing; others read them
// through its accessors. The variables the guide box binds to stay the window's
// (guided_mode_var, guide_step_var, guide_message_var, guide_detail_var).
//
// How the panel uses it:
//   - Every flow button is made once through create_guided_button(row, key, ...),
//     where `row` is the Packer of the button's row (kept alive as long as the panel).
//     The answer is a GuidedButton; lanes re-bind it with set_command(), never by
//     connecting to clicked().
//   - The guide box is a HighlightFrame the panel builds and hands over, with its step
//     badge and the Packer of its parent: guided->guide_frame, guide_step_label,
//     guide_flow. The shared anchors the box is placed before (renderer_choice_frame,
//     action_section) are set the same way; before them comes the selected lane's own
//     section, when it names one (`LaneController::guide_anchor`).
#pragma once
#include <QFrame>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/pack.h"
#include "ui/timer_handle.h"

namespace hub {

class WindowHost;
class ShadowStepBadge;

// Guided button keys of one step: none, one, or several highlighted together.
using GuideKeys = std::vector<std::string>;

// ---------------------------------------------------------------- pure rules

// The pulse colour of frame `index`: the base blended towards its bright form
// (get_guided_pulse_color) by (1 - cos(2 pi phase)) / 2, phase = (index mod n) / n,
// n = max(12, steps). The base colour on any failure.
std::string guided_pulse_gradient_color(const std::string& base, int index, int steps);
// "STEP n" (blanks and letter case free) as "STEP n" written plainly; a lane that leaves
// its fifth step out shows steps 6 and later one lower. Anything else unchanged.
std::string visible_guide_step_text(const std::string& step_text, bool fifth_step_left_out);
// The badge text over a highlighted button: the two renderer buttons of "STEP 2" read
// "STEP 2: OPTION 1" and "STEP 2: OPTION 2"; every other badge the step text.
std::string guided_step_label_for_key(const std::string& key, const std::string& active_step_text);
// The keys in order, empty ones left out.
GuideKeys normalize_guided_keys(const GuideKeys& keys);
// Where to scroll so that a widget at y (from the visible top), h high, is in view of a
// page showing H of T pixels, now scrolled to `scroll`: 110 px below the top edge when it
// is above 70, 140 px above the bottom edge when it passes H - 70. The new scroll offset,
// or nothing when the page stays.
std::optional<int> guide_scroll_target(int y, int h, int H, int T, int scroll);

// ---------------------------------------------------------------- widgets

// A frame with a highlight ring drawn inside its edge (the holders of guided buttons
// and the guide box). The contents sit `padding` inside the ring.
class HighlightFrame : public QFrame {
public:
    HighlightFrame(QWidget* parent, int padding, const std::string& background);
    // Repaints only what changes: nothing for the same ring, the ring alone for a new colour.
    void set_highlight(const std::string& color, int thickness);
    void set_background(const std::string& color);
    QRegion ring_region() const;

    std::string background;
    std::string highlight_color;
    int highlight_thickness = 0;
    int padding = 0;
    // A left-button press on the frame itself (not on a child).
    std::function<void()> on_press;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// A flow button whose command can be re-bound: a click, and a press on its holder or
// step badge, run the command bound last.
class GuidedButton : public QPushButton {
public:
    GuidedButton(const QString& text, QWidget* parent);
    // The label as written ("Setup & Information" keeps its "&").
    void set_plain_text(const QString& text);
    void set_command(std::function<void()> command);
    const std::function<void()>& command() const { return command_; }
    // Runs the current command (nothing when none is bound).
    void run_command();

private:
    std::function<void()> command_;
};

// One registered guided button (`GuidedMode::target(key)`).
struct GuideButtonTarget {
    QPointer<HighlightFrame> holder;  // wraps badge and button; carries the highlight ring
    QPointer<ShadowStepBadge> label;  // the step badge, packed above the button while highlighted
    QPointer<GuidedButton> button;    // the flow button itself
    Packer* row = nullptr;            // the packer of the holder's row (owned by the panel)
    PackOptions pack_options;         // how the holder is packed in its row; used to show it again
    std::function<void()> command;    // the command the button was created with
    std::string base_style;           // the style it was created with; a highlight returns to it
    std::unique_ptr<Packer> contents; // badge and button inside the holder
};

// ---------------------------------------------------------------- controller

class GuidedMode : public QObject {
public:
    GuidedMode(QObject* parent, WindowHost& app);

    GuidedButton* create_guided_button(Packer* row, const std::string& key, const std::string& text,
                                       const std::string& style, std::function<void()> command,
                                       const PackOptions& pack_options = {});
    void set_guided_button_visible(const std::string& key, bool visible);

    void update_guide_panel(const std::string& step_text, const std::string& message, const std::string& detail,
                            const std::string& color, const GuideKeys& button_keys = {});
    void hide_guide_panel();
    void clear_guided_button_highlights();
    void stop_guide_pulse();
    void set_guided_button_highlight(const GuideKeys& keys, const std::string& step_text, const std::string& color);
    void start_guide_panel_pulse(const std::string& color);
    void apply_guided_button_pulse();
    void apply_guide_pulse_frame(const std::string& color);
    std::string get_guided_pulse_gradient_color(const std::string& base_color) const;
    std::string get_guided_step_label_for_key(const std::string& key) const;
    std::string get_visible_guide_step_text(const std::string& step_text) const;

    void scroll_widget_into_view(QWidget* widget);
    // True when the widget exists and stands in `flow` (the guide box's flow by default).
    bool safe_widget_is_packed(const QWidget* widget, const Packer* flow = nullptr) const;
    void pack_guide_frame_in_flow();

    // The registered guided button of a key (null when none is).
    GuideButtonTarget* target(const std::string& key) const;
    // What the running highlight shows: the first highlighted key (scrolled to), every
    // highlighted key, the pulse's base colour (none: no pulse), the badges' text.
    const std::optional<std::string>& active_key() const { return active_key_; }
    const GuideKeys& active_keys() const { return active_keys_; }
    const std::optional<std::string>& active_color() const { return active_color_; }
    const std::string& active_step_text() const { return active_step_text_; }
    // The pulse's next frame, while it runs.
    const TimerHandle& pulse_timer() const { return pulse_after_id_; }
    int pulse_interval_ms() const { return pulse_interval_ms_; }
    // The frame the next apply_guided_button_pulse draws (tests drive frames by hand).
    void set_pulse_index(int index) { pulse_index_ = index; }

    // The panel's widgets used here; set by the panel when it builds them.
    QPointer<HighlightFrame> guide_frame;
    QPointer<ShadowStepBadge> guide_step_label;
    Packer* guide_flow = nullptr;  // the packer of the guide box's parent
    QPointer<QWidget> renderer_choice_frame;
    QPointer<QWidget> action_section;

private:
    // What the guide box shows and pulses; a refresh that shows the same again leaves the
    // running pulse alone and does not scroll the page.
    struct ShownStep {
        std::optional<std::string> game;
        std::string step, headline, detail, color;
        GuideKeys keys;
        bool operator==(const ShownStep&) const = default;
    };
    bool is_shown(const ShownStep& step) const;

    void press_through(const std::string& key);
    WindowHost& app_;
    std::optional<ShownStep> shown_step_;

    std::map<std::string, std::shared_ptr<GuideButtonTarget>> targets_;
    std::optional<std::string> active_key_;
    GuideKeys active_keys_;
    std::optional<std::string> active_color_;
    std::string active_step_text_;
    TimerHandle pulse_after_id_;
    int pulse_index_ = 0;
    int pulse_steps_ = 38;
    int pulse_interval_ms_ = 72;
};

}  // namespace hub
