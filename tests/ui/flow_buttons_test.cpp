// The flow buttons the lanes and the panel declare: keys, gaps and what each press reaches.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/hub_app.h"
#include "core/app_paths.h"
#include "support/temp_env.h"
#include "support_gui/start_up_notices.h"
#include "ui/panel/flow_buttons.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/panel/status_items.h"
#include "lanes/uevr/ui/afw_section_ui.h"

namespace hub {
namespace {

// The buttons as the lanes declare them and the panel builds them: one window, its panel's list.
class FlowButtons : public test::HubTest {
protected:
    // Builds a whole window just to read its list, so the start-up notices have to be marked
    // closed before the HubApp is constructed. The list is returned by value and outlives the
    // window, which means the texts its entries point to must do so too.
    std::vector<FlowButtonSpec> specs() const {
        test::mark_start_up_notices_closed(hub_data_dir());
        HubApp app;
        return app.panel->flow_buttons();
    }
    // The result points into the caller's vector, so keep that vector in a variable; calling find
    // on a temporary specs() would leave the pointer dangling. An unknown key gives null, which
    // the callers check before reading the entry.
    static const FlowButtonSpec* find(const std::vector<FlowButtonSpec>& specs, std::string_view key) {
        for (const auto& s : specs)
            if (key == s.key) return &s;
        return nullptr;
    }
};

// The number is fixed on purpose of the check: adding or removing a button means changing it here,
// in both set sizes below, and in the redraw test.
TEST_F(FlowButtons, SeventyNineUniqueKeysAndAttributes) {
    const auto all = specs();
    ASSERT_EQ(all.size(), 79u);
    std::set<std::string> keys, attributes;
    for (const auto& s : all) {
        keys.insert(s.key);
        attributes.insert(s.attribute);
        EXPECT_TRUE(std::string(s.style) == STYLE_ACCENT || std::string(s.style) == STYLE_ALT ||
                    std::string(s.style) == STYLE_GHOST)
            << s.key;
        EXPECT_NE(std::string(s.text), "") << s.key;
    }
    // A set drops duplicates, so a size equal to the list length proves that no key or attribute
    // is used twice.
    EXPECT_EQ(keys.size(), 79u);
    EXPECT_EQ(attributes.size(), 79u);
    ASSERT_NE(find(all, "tarnvik_install"), nullptr);
    EXPECT_STREQ(find(all, "tarnvik_install")->attribute, "install_tarnvik_button");
}

TEST_F(FlowButtons, OnlyFiveWebActionButtonsStartHidden) {
    std::set<std::string> hidden;
    for (const auto& s : specs())
        if (s.hidden_at_build) hidden.insert(s.key);
    // Compares the whole set, so a button that wrongly starts hidden fails the test just as a
    // missing one does. The order of the names here does not matter.
    EXPECT_EQ(hidden, (std::set<std::string>{"morlith_check", "ron_update_open", "ron_update_detect",
                                             "ron_update_select", "ron_update_install"}));
}

// Every redraw hides all but the two add-on buttons whose frames their lanes hide.
TEST_F(FlowButtons, RedrawHidesAllButTheTwoAddOnButtons) {
    std::set<std::string> kept;
    int hidden = 0;
    for (const auto& s : specs()) {
        if (s.hidden_by_redraw)
            ++hidden;
        else
            kept.insert(s.key);
    }
    // 77 hidden and 2 kept make up the 79 buttons. A new button that a redraw hides raises this
    // number; one that stays has to be named in the set below.
    EXPECT_EQ(hidden, 77);
    EXPECT_EQ(kept, (std::set<std::string>{"swjo_performance_addon", "trepang2_alt_controls"}));
}

// Gaps are asked of the live panel by key, so this test holds its own window instead of using
// specs(), whose window is gone when it returns.
TEST_F(FlowButtons, LeftGaps) {
    test::mark_start_up_notices_closed(hub_data_dir());
    HubApp app;
    const std::vector<std::pair<const char*, int>> cases = {
        {"renderer_normal", 0}, {"renderer_upscaler", 8}, {"tarnvik_check", 0},  {"tarnvik_install", 0},
        {"tarnvik_restore", 8}, {"brannic_open", 0},      {"morlith_install", 8}, {"fluffy_open", 0},
        {"vigembus_open", 8},   {"sh2_setup_install", 0}, {"sh2_launch", 0},     {"sh2_profile_update", 8},
        {"sh2_delay_10", 0},    {"gta_sa_de_delay_60", 8}, {"reloaded_addon_action", 0},
        {"ron_update_open", 8}, {"open_folder", 8},       {"crysis_detect", 0},  {"alien_win11_fix", 0}};
    for (const auto& [key, gap] : cases) EXPECT_EQ(app.panel->flow_button_left_gap(key), gap) << key;
}

// The window's own actions run whatever lane is selected; every other button is the lane's.
// The Alien: Isolation buttons read as the lane names them, with no author's name filled in.
TEST_F(FlowButtons, AlienButtonsCarryTheLanesOwnLabels) {
    // Held for the whole test because find() returns pointers into it.
    const auto all = specs();
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"alien_grand_open", "Open GRAND VR Page"},
        {"alien_grand_install", "Install GRAND VR Mod"},
        {"alien_win11_fix", "AIWin11Fix"},
    };
    for (const auto& [key, text] : cases) {
        const FlowButtonSpec* spec = find(all, key);
        ASSERT_NE(spec, nullptr) << key;
        EXPECT_STREQ(spec->text, text) << key;
    }
}

TEST_F(FlowButtons, WindowActionsAndLaneButtons) {
    const auto all = specs();
    const std::vector<std::pair<const char*, FlowAction>> cases = {
        {"open_folder", FlowAction::OpenGameFolder},      {"sh2_open_folder", FlowAction::OpenGameFolder},
        {"primed_gun_open_folder", FlowAction::OpenGameFolder}, {"full_uninstall", FlowAction::FullUninstall},
        {"sh2_full_uninstall", FlowAction::FullUninstall}, {"primed_gun_uninstall", FlowAction::FullUninstall},
        {"cancel_setup", FlowAction::CancelSetup},         {"tarnvik_release_open", FlowAction::Lane},
        {"sh2_delay_10", FlowAction::Lane},                {"primed_gun_help", FlowAction::Lane},
    };
    for (const auto& [key, action] : cases) {
        const FlowButtonSpec* spec = find(all, key);
        ASSERT_NE(spec, nullptr) << key;
        EXPECT_EQ(spec->action, action) << key;
    }
    int window_actions = 0;
    // Each comparison adds 0 or 1. The total of 7 equals the window actions listed above (three
    // open the folder, three uninstall, one cancels), so a button outside the list with such an
    // action fails here.
    for (const auto& s : all) window_actions += s.action != FlowAction::Lane;
    EXPECT_EQ(window_actions, 7);
}

// Positions count only the items that are shown, two to a row, while the item field keeps the
// index in the full list. Here "b" has index 2 but is the second cell, so it lands in row 0,
// column 1, and "c" opens row 1.
TEST(StatusItems, CellsSkipEmptyTextsAndFillTwoColumns) {
    const StatusItems items = {{"a"}, {""}, {"b"}, {"c"}, {""}};
    const auto cells = layout_status_cells(items);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[1].item, 2u);
    EXPECT_EQ(cells[1].row, 0);
    EXPECT_EQ(cells[1].column, 1);
    EXPECT_EQ(cells[2].item, 3u);
    EXPECT_EQ(cells[2].row, 1);
    EXPECT_EQ(cells[2].column, 0);
}

// An item given only a text has no state and gets a plain bullet. Help needs both a true state and
// a known kind: a runtime item that is false has none, nor does one of kind "other".
TEST(StatusItems, MarksAndHelp) {
    EXPECT_EQ(status_item_mark({"x", true, std::nullopt, true}).text, "\u2713");
    EXPECT_EQ(status_item_mark({"x", false, std::nullopt, true}).color_role, "warn");
    EXPECT_EQ(status_item_mark({"x"}).text, "\u2022");
    EXPECT_EQ(status_item_help({"r", true, STATUS_KIND_RUNTIME}), std::optional<std::string>("runtime"));
    EXPECT_EQ(status_item_help({"r", false, STATUS_KIND_RUNTIME}), std::nullopt);
    EXPECT_EQ(status_item_help({"c", true, STATUS_KIND_CONTROLLER}), std::optional<std::string>("controller"));
    EXPECT_EQ(status_item_help({"c", true, std::string("other")}), std::nullopt);
}

TEST(StatusItems, AfwLineForAfwGamesOnly) {
    const StatusItems base = {{"UEVR Ready", true}};
    // The base list stays as it was and a longer copy comes back, so each later call on base
    // starts from one item. The last argument becomes the state of the added line.
    auto sh2 = with_afw_status_item(base, std::string("SH2"), false);
    ASSERT_EQ(sh2.size(), 2u);
    EXPECT_EQ(sh2.back(), StatusItem(MORLITH_UEVR_AFW_ITEM_TEXT, false));
    EXPECT_EQ(with_afw_status_item(base, std::string("RE2"), true).size(), 1u);
    EXPECT_EQ(with_afw_status_item(sh2, std::string("SH2"), true).size(), 2u);  // already has the line
    EXPECT_EQ(with_afw_status_item(base, std::nullopt, true).size(), 1u);
}

}  // namespace
}  // namespace hub
