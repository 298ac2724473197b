// The shared Unreal-engine setup frame of a whole window: the next-step label, an add-on box
// (Silent Hill 2's), the selected look of a delay button and the manual file prompt.
#include <QBoxLayout>
#include <QLabel>
#include <gtest/gtest.h>

#include "lanes/uevr/ui/uevr_setup_frame.h"
#include "support_gui/popup_driver.h"
#include "support_gui/setup_frame.h"
#include "support_gui/start_up_notices.h"
#include "ui/guided_mode.h"
#include "ui/hub_app_fixture.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/scale.h"
#include "ui/styles.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

// The gap packed above a widget of a vertical box: the spacing item right before it.
int gap_above(QWidget* widget) {
    QLayout* layout = widget->parentWidget()->layout();
    const int at = layout->indexOf(widget);
    // indexOf gives -1 for a widget the layout does not hold and 0 for its first one. Neither has
    // an item before it, so both read as a gap of 0 and itemAt is not asked for a negative index.
    if (at <= 0) return 0;
    // spacerItem() is null when the item before is a widget or a layout, so two widgets packed
    // without spacing between them read as 0 too.
    QSpacerItem* spacer = layout->itemAt(at - 1)->spacerItem();
    return spacer ? spacer->sizeHint().height() : 0;
}

// Starts the window for each test. The accessors look the panel, the frame and its flow up afresh
// on each call, so a test holds no stale pointer between steps.
class UevrSetupFrameTest : public test::HubAppTest {
protected:
    void SetUp() override {
        test::HubAppTest::SetUp();
        // The popup record is cleared and the start-up notices are marked closed before start(),
        // so that what a test sees or answers comes from its own actions.
        test::seen_popups().clear();
        test::mark_start_up_notices_closed(hub_data_dir());
        start();
    }
    SelectedGamePanel& panel() { return app->selected_panel(); }
    UevrSetupFrame& frame() { return test::setup_frame(*app); }
    Packer& frame_flow() { return *panel().flow_of_section(frame().section); }
};

// Shows, shows again and hides the label, reading the packing order and the gaps each time. The
// gap above the primary row is 8 without the label. With it the row's gap is 12 and the label's
// own is 4.
TEST_F(UevrSetupFrameTest, NextStepLabelStandsOnceAboveThePrimaryRowWithItsGap) {
    SelectedGamePanel& p = panel();
    frame().set_next_step_visible(p, false);
    EXPECT_FALSE(frame_flow().is_packed(frame().next_step_label));
    EXPECT_EQ(gap_above(frame().primary_row), 8);

    // The second call must find the label already packed: the count below stays 1 instead of 2.
    frame().set_next_step_visible(p, true);
    frame().set_next_step_visible(p, true);
    const std::vector<QWidget*> packed = frame_flow().packed();
    EXPECT_EQ(std::count(packed.begin(), packed.end(), frame().next_step_label.data()), 1);
    const auto label_at = std::find(packed.begin(), packed.end(), frame().next_step_label.data());
    ASSERT_NE(label_at, packed.end());
    // Checked before label_at + 1 is read, since the label could be the last widget packed.
    ASSERT_NE(label_at + 1, packed.end());
    EXPECT_EQ(*(label_at + 1), frame().primary_row.data());
    EXPECT_EQ(gap_above(frame().primary_row), 12);
    EXPECT_EQ(gap_above(frame().next_step_label), 4);

    frame().set_next_step_visible(p, false);
    EXPECT_FALSE(frame_flow().is_packed(frame().next_step_label));
    // Back to 8, not left at the 12 that belongs to the row below a visible label.
    EXPECT_EQ(gap_above(frame().primary_row), 8);
    // The rows below keep their order.
    const std::vector<QWidget*> after = frame_flow().packed();
    const auto row_at = std::find(after.begin(), after.end(), frame().primary_row.data());
    ASSERT_NE(row_at + 1, after.end());
    EXPECT_EQ(*(row_at + 1), frame().delay_row.data());
}

// An add-on box is appended behind everything the frame's flow already holds, with a gap of 16.
// Showing it twice packs it once, and hiding it takes it out of the flow.
TEST_F(UevrSetupFrameTest, EnhancerBoxJoinsTheFrameEndOnceAndLeavesIt) {
    SelectedGamePanel& p = panel();
    frame().set_box_visible(p, SH2_BOX, true);
    frame().set_box_visible(p, SH2_BOX, true);
    std::vector<QWidget*> packed = frame_flow().packed();
    EXPECT_EQ(std::count(packed.begin(), packed.end(), frame().box(SH2_BOX)->frame.data()), 1);
    EXPECT_EQ(packed.back(), frame().box(SH2_BOX)->frame.data());
    EXPECT_EQ(gap_above(frame().box(SH2_BOX)->frame), 16);

    frame().set_box_visible(p, SH2_BOX, false);
    EXPECT_FALSE(frame_flow().is_packed(frame().box(SH2_BOX)->frame));
}

// A selected choice is shown by the frame around the button, while the button itself keeps the
// Ghost style. The ring follows the interface scale: 2 at scale 1.0 and 3 at 1.5.
TEST_F(UevrSetupFrameTest, SelectedChoiceRingsItsHolderByScale) {
    GuidedButton* button = panel().button("sh2_delay_20");
    ASSERT_NE(button, nullptr);
    auto* holder = dynamic_cast<HighlightFrame*>(button->parentWidget());
    ASSERT_NE(holder, nullptr);
    struct Case {
        double scale;
        int thickness;
    };
    for (const Case& c : {Case{1.0, 2}, Case{1.5, 3}}) {
        SCOPED_TRACE(c.scale);
        // The scale is set before the choice is selected, because the thickness is checked right
        // after that call.
        set_ui_scale(c.scale);
        set_choice_button_selected(*app, "sh2_delay_20", button, true, "20 sec", "20 sec");
        EXPECT_EQ(holder->highlight_color, app->visual_color("success"));
        EXPECT_EQ(holder->highlight_thickness, c.thickness);
        EXPECT_EQ(button->text().toStdString(), "20 sec");
        EXPECT_EQ(style_name_of(button), "Ghost.TButton");
    }
    // Deselecting at scale 1.0 paints the ring in the holder's background with thickness 1, and
    // the last argument, not "chosen", becomes the button's text.
    set_ui_scale(1.0);
    set_choice_button_selected(*app, "sh2_delay_20", button, false, "chosen", "20 sec");
    EXPECT_EQ(holder->highlight_color, holder->background);
    EXPECT_EQ(holder->highlight_thickness, 1);
    EXPECT_EQ(button->text().toStdString(), "20 sec");
}

// The key finds the holder, not the button's parent: with an unknown key the text and style
// change, but the frame around the button keeps its colour and thickness.
TEST_F(UevrSetupFrameTest, ChoiceWithoutRegisteredHolderChangesOnlyTheButton) {
    GuidedButton* button = panel().button("sh2_delay_10");
    auto* holder = dynamic_cast<HighlightFrame*>(button->parentWidget());
    const std::string ring = holder->highlight_color;
    const int thickness = holder->highlight_thickness;
    // The button starts from another style, so that reading Ghost afterwards proves the call set
    // it.
    apply_style(button, "Accent.TButton");
    set_choice_button_selected(*app, "no_such_key", button, true, "picked", "10 sec");
    EXPECT_EQ(button->text().toStdString(), "picked");
    EXPECT_EQ(style_name_of(button), "Ghost.TButton");
    EXPECT_EQ(holder->highlight_color, ring);
    EXPECT_EQ(holder->highlight_thickness, thickness);
    set_choice_button_selected(*app, "sh2_delay_10", nullptr, true, "x", "y");  // nothing to change
}

TEST_F(UevrSetupFrameTest, FilePromptAnswersOnlyAFileTheValidatorPasses) {
    // The path goes through ".." on purpose: the prompt must answer with the normalized path, not
    // with the text that was picked.
    const fs::path good = root() / "dl" / ".." / "dl" / "profile.zip";
    fs::create_directories(root() / "dl");
    std::string asked_title, asked_filters;
    std::optional<std::string> pick;
    // Stands in for the file dialog. It captures by reference, so changing `pick` between calls
    // changes the next answer, and an empty `pick` is a cancelled dialog.
    app->path_prompt = [&](const PathPrompt& prompt) {
        asked_title = prompt.title;
        asked_filters = prompt.filter;
        return pick;
    };
    const auto validator = [](const std::string& path) -> ValidationResult {
        // The length is checked first, so that size() - 4 cannot wrap around on a name shorter
        // than four characters.
        if (path.size() >= 4 && path.substr(path.size() - 4) == ".zip") return {true, ""};
        return {false, "The file is not a zip archive."};
    };

    pick.reset();
    EXPECT_EQ(prompt_for_sh2_manual_file(*app, "Select the SH2 profile", validator, "SH2 profile zip"), std::nullopt);
    EXPECT_EQ(asked_title, "Select the SH2 profile");
    EXPECT_EQ(asked_filters.find("Supported files (*.zip *.rar *.exe)"), 0u);
    EXPECT_NE(asked_filters.find(";;All files (*.*)"), std::string::npos);

    pick = (root() / "dl" / "notes.txt").string();
    std::string heading, message;
    // Set up before the call, because the refusal popup opens inside prompt_for_sh2_manual_file
    // and has to be answered there. Its texts are copied out while the dialog exists.
    test::press_next(true, [&](QDialog* d) {
        heading = test::popup_heading(d);
        message = test::popup_message(d);
    });
    EXPECT_EQ(prompt_for_sh2_manual_file(*app, "Select", validator, "SH2 profile zip"), std::nullopt);
    EXPECT_EQ(heading, "Wrong SH2 Manual File");
    EXPECT_NE(message.find("That is not the correct SH2 profile zip."), std::string::npos);
    EXPECT_NE(message.find("The file is not a zip archive."), std::string::npos);

    pick = good.string();
    EXPECT_EQ(prompt_for_sh2_manual_file(*app, "Select", validator, "SH2 profile zip"),
              normalize_path(good.string()));
}

}  // namespace
}  // namespace hub
