/*
 * Checks the guided mode, from the pulse colour, step text and scroll arithmetic up to the guide
 * box and highlighted buttons in a real window. The window tests start the window, attach a small
 * panel with build_panel(), add guided buttons and then set a step, in that order. A step update
 * moves the guide box within the panel's flow, marks the buttons whose keys it names and starts
 * the pulse timer; hiding the guide or switching the mode off undoes all of that.
 */
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include "hub_app_fixture.h"
#include "ui/guided_mode.h"
#include "ui/lane/lane_controller.h"
#include "ui/pack.h"
#include "ui/styles.h"
#include "ui/widgets/step_badge.h"

namespace hub {
namespace {

// One cycle runs from the base colour to the bright end and back: with 38 steps, frame 0 is the
// base, 19 the bright end and 38 the base again. Frames past the cycle wrap, so 57 = 38 + 19 is
// bright once more.
TEST(GuidePulse, ColourWaveOverOneCycle) {
    struct Case {
        const char* base;
        int frame;
        const char* color;
    } cases[] = {
        {"#d61f26", 0, "#d61f26"},  {"#d61f26", 19, "#dd474d"}, {"#d61f26", 38, "#d61f26"},
        {"#b97824", 19, "#c5904b"}, {"#2d7ff9", 19, "#5296fa"}, {"#d61f26", 57, "#dd474d"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(guided_pulse_gradient_color(c.base, c.frame, 38), c.color) << c.base << " frame " << c.frame;
    // Fewer than 12 steps count as 12: frame 6 is the bright end.
    EXPECT_EQ(guided_pulse_gradient_color("#d61f26", 6, 4), "#dd474d");
    // Half way up the wave lies between the two ends.
    const std::string quarter = guided_pulse_gradient_color("#d61f26", 9, 38);
    // Frame 9 is only near a quarter of the cycle, so the test asks for a colour between the ends
    // and not for an exact value.
    EXPECT_NE(quarter, "#d61f26");
    EXPECT_NE(quarter, "#dd474d");
}

// Step text is trimmed, upper-cased and loses leading zeros, while other text is kept. With
// re4_normal set, numbers above 5 move down by one, so 6 shows as 5 and 11 as 10, but 5 stays.
TEST(GuideSteps, VisibleStepTexts) {
    struct Case {
        const char* text;
        bool re4_normal;
        const char* shown;
    } cases[] = {
        {"step 3", false, "STEP 3"},  {"  STEP   07 ", false, "STEP 7"}, {"UPDATE", false, "UPDATE"},
        {"STEP 5", true, "STEP 5"},   {"STEP 6", true, "STEP 5"},       {"STEP 11", true, "STEP 10"},
        {"STEP 6", false, "STEP 6"},  {"STEP 2: OPTION 1", false, "STEP 2: OPTION 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(visible_guide_step_text(c.text, c.re4_normal), c.shown) << c.text;

    // The option suffix needs both a renderer key and exactly step 2; changing either one leaves
    // the label alone.
    EXPECT_EQ(guided_step_label_for_key("renderer_normal", "STEP 2"), "STEP 2: OPTION 1");
    EXPECT_EQ(guided_step_label_for_key("renderer_upscaler", "STEP 2"), "STEP 2: OPTION 2");
    EXPECT_EQ(guided_step_label_for_key("renderer_normal", "STEP 3"), "STEP 3");
    EXPECT_EQ(guided_step_label_for_key("install", "STEP 2"), "STEP 2");
}

// Arguments are the widget's top within the view, its height, the view height, the page height and
// the current scroll. A top at 30 scrolls back to 920 to leave 110 above it; a bottom at 580
// scrolls on to 1120 to leave 140 below. No value means the view can stay where it is. From 50, a
// top at 10 would need -50, which is clamped to 0.
TEST(GuideScroll, TargetsKeepTheWidgetAwayFromTheEdges) {
    // View 600 high over a page of 3000, scrolled to 1000.
    EXPECT_EQ(guide_scroll_target(30, 40, 600, 3000, 1000), 1000 + 30 - 110);
    EXPECT_EQ(guide_scroll_target(540, 40, 600, 3000, 1000), 1000 + 580 - 600 + 140);
    EXPECT_EQ(guide_scroll_target(200, 40, 600, 3000, 1000), std::nullopt);
    EXPECT_EQ(guide_scroll_target(10, 40, 600, 3000, 50), 0);  // as far as the page allows
}

// The panel's part, as the panel builds it: one row of guided buttons and the guide box.
class GuidedWindow : public test::HubAppTest {
protected:
    // Call it after start() and before adding buttons or steps. The guide keeps a plain pointer to
    // panel_flow, which the fixture owns, so the packers must live as long as the window; TearDown
    // destroys the window first. A window started later in the same test has no panel until this
    // runs again.
    void build_panel(HubApp& hub) {
        panel = new QWidget(hub.centralWidget());
        panel_flow = std::make_unique<Packer>(new QVBoxLayout(panel));
        row_widget = new QWidget(panel);
        row = std::make_unique<Packer>(new QHBoxLayout(row_widget));
        panel_flow->pack(row_widget);
        hub.guided->guide_frame = new HighlightFrame(panel, 14, "#101010");
        hub.guided->guide_step_label = new ShadowStepBadge(hub.guided->guide_frame, "STEP 1");
        hub.guided->guide_flow = panel_flow.get();
        hub.guided->action_section = row_widget;
    }
    // Both widgets belong to their Qt parents and die with the window, so these pointers must not
    // be used after app.reset().
    QWidget* panel = nullptr;
    QWidget* row_widget = nullptr;
    std::unique_ptr<Packer> panel_flow;
    std::unique_ptr<Packer> row;
};

// The frames skip repaints that change nothing, but always fill with their own background.
TEST_F(GuidedWindow, HighlightFramesPaintTheirBackgroundAndRing) {
    HighlightFrame frame(nullptr, 2, "#101010");
    frame.resize(60, 40);
    // Grabs the frame afresh on each call, so every check sees a new painting. Pixel (1, 1) lies
    // inside a ring of 3 and (30, 20) in the middle.
    const auto at = [&](int x, int y) { return frame.grab().toImage().pixelColor(x, y); };
    EXPECT_EQ(at(30, 20), QColor("#101010"));
    frame.set_highlight("#d61f26", 3);
    EXPECT_EQ(at(1, 1), QColor("#d61f26"));
    EXPECT_EQ(at(30, 20), QColor("#101010"));
    frame.set_background("#202020");
    frame.set_highlight("#dd474d", 3);
    EXPECT_EQ(at(30, 20), QColor("#202020"));
    EXPECT_EQ(at(1, 1), QColor("#dd474d"));
    // The ring is the frame less its inside: 3 off each side of 60 by 40 leaves 54 by 34.
    EXPECT_EQ(frame.ring_region(), QRegion(0, 0, 60, 40).subtracted(QRegion(3, 3, 54, 34)));
}

TEST_F(GuidedWindow, StepHighlightsBadgesAndPulsesTheButton) {
    HubApp& hub = start();
    build_panel(hub);
    hub.create_guided_button(row.get(), "renderer_normal", "Normal Renderer", "Accent.TButton", [] {});
    hub.create_guided_button(row.get(), "renderer_upscaler", "Upscaler", "Accent.TButton", [] {}, {.pad_before = 8});

    hub.update_guide_panel("step 2", "Choose a renderer", "Pick one.", "#d61f26",
                           GuideKeys{"renderer_normal", "renderer_upscaler", "not_registered"});
    EXPECT_EQ(hub.guide_step_var.str(), "STEP 2");
    EXPECT_TRUE(panel_flow->is_packed(hub.guided->guide_frame));
    EXPECT_EQ(panel_flow->packed().front(), hub.guided->guide_frame.data()) << "placed before the action rows";
    // The first key in the list becomes the active one. The key without a registered button is
    // passed over and does not stop the others from being marked.
    EXPECT_EQ(hub.guided->active_key(), "renderer_normal");
    EXPECT_TRUE(hub.guided->pulse_timer());
    const auto& normal = *hub.guided->target("renderer_normal");
    const auto& upscaler = *hub.guided->target("renderer_upscaler");
    EXPECT_EQ(normal.label->badge_text, "STEP 2: OPTION 1");
    EXPECT_EQ(upscaler.label->badge_text, "STEP 2: OPTION 2");
    EXPECT_EQ(normal.holder->highlight_thickness, 3);
    EXPECT_EQ(style_name_of(normal.button), "GuidedPulse.TButton");

    hub.hide_guide_panel();
    EXPECT_FALSE(panel_flow->is_packed(hub.guided->guide_frame));
    EXPECT_FALSE(hub.guided->pulse_timer());
    // Hiding goes back to the thin ring, an empty badge and the style the button was created with,
    // so no pulse style is left behind.
    EXPECT_EQ(normal.holder->highlight_thickness, 1);
    EXPECT_EQ(style_name_of(normal.button), "Accent.TButton");
    EXPECT_TRUE(normal.label->badge_text.isEmpty());
}

// The holder and the badge look up the button's command at the moment of the press. The first
// press runs "router"; after set_command() both the badge and the button itself run "lane".
TEST_F(GuidedWindow, HolderAndBadgePressRunTheCommandBoundLast) {
    HubApp& hub = start();
    build_panel(hub);
    std::vector<std::string> ran;
    GuidedButton* button = hub.create_guided_button(row.get(), "sh2_install", "Install", "Accent.TButton",
                                                    [&] { ran.push_back("router"); });
    auto& target = *hub.guided->target("sh2_install");
    target.holder->on_press();
    button->set_command([&] { ran.push_back("lane"); });
    emit target.label->pressed();
    button->click();
    EXPECT_EQ(ran, (std::vector<std::string>{"router", "lane", "lane"}));

    // The holder and badge are not the button, so Qt does not block their presses when it is
    // disabled; they have to check its state themselves.
    button->setEnabled(false);
    target.holder->on_press();
    emit target.label->pressed();
    EXPECT_EQ(ran.size(), 3u) << "a disabled button's badge does nothing";
}

TEST_F(GuidedWindow, ShowingAgainPutsTheHolderAtTheEndOfItsRow) {
    HubApp& hub = start();
    build_panel(hub);
    hub.create_guided_button(row.get(), "a", "A", "Accent.TButton", [] {});
    hub.create_guided_button(row.get(), "b", "B", "Accent.TButton", [] {});
    QWidget* a = hub.guided->target("a")->holder;
    QWidget* b = hub.guided->target("b")->holder;
    hub.set_guided_button_visible("a", false);
    EXPECT_EQ(row->packed(), (std::vector<QWidget*>{b}));
    hub.set_guided_button_visible("a", true);
    // Showing a button that is already visible must not pack its holder twice, and an unknown key
    // is ignored.
    hub.set_guided_button_visible("a", true);
    hub.set_guided_button_visible("unknown", true);
    EXPECT_EQ(row->packed(), (std::vector<QWidget*>{b, a}));
}

TEST_F(GuidedWindow, SwitchingGuidedModeOffSavesItAndRemovesTheGuide) {
    HubApp& hub = start();
    build_panel(hub);
    hub.create_guided_button(row.get(), "install", "Install", "Accent.TButton", [] {});
    hub.update_guide_panel("STEP 1", "Install", "", "#d61f26", "install");
    ASSERT_TRUE(hub.guided->pulse_timer());

    hub.guided_mode_var.set(false);
    // The handler saves the value the variable already holds and does not flip it, so the variable
    // has to be set first, as a check box would do.
    hub.on_toggle_guided_mode();
    EXPECT_EQ(saved_state().at("guided_mode_enabled"), false);
    EXPECT_FALSE(panel_flow->is_packed(hub.guided->guide_frame));
    EXPECT_FALSE(hub.guided->pulse_timer());
    EXPECT_TRUE(hub.guided->target("install")->label->badge_text.isEmpty());

    // While off, a new step shows nothing.
    hub.update_guide_panel("STEP 2", "Next", "", "#d61f26", "install");
    EXPECT_FALSE(panel_flow->is_packed(hub.guided->guide_frame));

    app.reset();
    EXPECT_FALSE(start().guided_mode_var.get()) << "read back at the next start";
}

// A lane that names its own section for the guide box.
class AnchorLane : public LaneController {
public:
    using LaneController::LaneController;
    // Null means the lane names no section, and the box then falls back to its place above the
    // action rows.
    QWidget* anchor = nullptr;
    QWidget* guide_anchor(const std::string&) override { return anchor; }
    void refresh_details(const std::string&, const std::optional<std::string>&) override {}
    void update_guided_step(const std::string&, const std::optional<std::string>&) override {}
};

TEST_F(GuidedWindow, TheBoxGoesAboveTheSectionTheSelectedLaneNames) {
    HubApp& hub = start();
    build_panel(hub);
    auto* section = new QWidget(panel);
    panel_flow->pack(section);
    auto lane = std::make_shared<AnchorLane>(hub);
    lane->anchor = section;
    // The lane is registered under its game key, and the guide finds it through selected_game_key,
    // so both have to be set before the step.
    hub.set_lane_controller({"RE2"}, lane);
    hub.selected_game_key = "RE2";

    hub.update_guide_panel("STEP 1", "Install", "", "#d61f26");
    EXPECT_EQ(panel_flow->packed(), (std::vector<QWidget*>{row_widget, hub.guided->guide_frame, section}));

    // No section of its own: above the action rows.
    lane->anchor = nullptr;
    // Packing again moves the box from the middle to the front; the list still holds it once.
    hub.pack_guide_frame_in_flow();
    EXPECT_EQ(panel_flow->packed(), (std::vector<QWidget*>{hub.guided->guide_frame, row_widget, section}));
}

TEST_F(GuidedWindow, StepWithoutButtonPulsesTheBoxOnly) {
    HubApp& hub = start();
    build_panel(hub);
    hub.update_guide_panel("STEP 1", "Detect", "", "#b97824");
    EXPECT_TRUE(hub.guided->pulse_timer());
    EXPECT_TRUE(hub.guided->active_keys().empty());
    EXPECT_EQ(hub.guided->active_color(), "#b97824");
    // Called by hand so the test need not wait for the timer. One call advances the pulse from
    // frame 0 to frame 1 of 38, the colour expected below.
    hub.guided->apply_guided_button_pulse();
    EXPECT_EQ(hub.guided->guide_frame->highlight_color, guided_pulse_gradient_color("#b97824", 1, 38));
}

}  // namespace
}  // namespace hub
