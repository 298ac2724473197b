// The flow-button table: keys, rows, gaps and what each press reaches.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ui/panel/flow_buttons.h"
#include "ui/panel/status_items.h"

namespace hub {
namespace {

TEST(FlowButtons, SeventyNineUniqueKeysAndAttributes) {
    const auto specs = flow_button_specs();
    ASSERT_EQ(specs.size(), 79u);
    std::set<std::string> keys, attributes;
    for (const auto& s : specs) {
        keys.insert(s.key);
        attributes.insert(s.attribute);
        EXPECT_TRUE(std::string(s.style) == STYLE_ACCENT || std::string(s.style) == STYLE_ALT ||
                    std::string(s.style) == STYLE_GHOST)
            << s.key;
        EXPECT_NE(std::string(s.text), "") << s.key;
    }
    EXPECT_EQ(keys.size(), 79u);
    EXPECT_EQ(attributes.size(), 79u);
    EXPECT_EQ(find_flow_button_by_attribute("install_tarnvik_button")->key, std::string("tarnvik_install"));
    EXPECT_STREQ(specs.front().key, "renderer_normal");
    EXPECT_STREQ(specs.back().key, "primed_gun_uninstall");
}

TEST(FlowButtons, OnlyFiveWebActionButtonsStartHidden) {
    std::vector<std::string> hidden;
    for (const auto& s : flow_button_specs())
        if (s.hidden_at_build) hidden.push_back(s.key);
    EXPECT_EQ(hidden, (std::vector<std::string>{"morlith_check", "ron_update_open", "ron_update_detect",
                                                "ron_update_select", "ron_update_install"}));
}

TEST(FlowButtons, LeftGaps) {
    const std::vector<std::pair<const char*, int>> cases = {
        {"renderer_normal", 0}, {"renderer_upscaler", 8}, {"tarnvik_check", 0},  {"tarnvik_install", 0},
        {"tarnvik_restore", 8}, {"brannic_open", 0},      {"morlith_install", 8}, {"fluffy_open", 0},
        {"vigembus_open", 8},   {"sh2_setup_install", 0}, {"sh2_launch", 0},     {"sh2_profile_update", 8},
        {"sh2_delay_10", 0},    {"gta_sa_de_delay_60", 8}, {"reloaded_addon_action", 0}};
    for (const auto& [key, gap] : cases) EXPECT_EQ(flow_button_left_gap(key), gap) << key;
}

// The window's own actions run whatever lane is selected; every other button is the lane's.
// The Alien: Isolation buttons read as the lane names them, with no author's name filled in.
TEST(FlowButtons, AlienButtonsCarryTheLanesOwnLabels) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"alien_grand_open", "Open GRAND VR Page"},
        {"alien_grand_install", "Install GRAND VR Mod"},
        {"alien_win11_fix", "AIWin11Fix"},
    };
    for (const auto& [key, text] : cases) {
        const FlowButtonSpec* spec = find_flow_button(key);
        ASSERT_NE(spec, nullptr) << key;
        EXPECT_STREQ(spec->text, text) << key;
    }
}

TEST(FlowButtons, WindowActionsAndLaneButtons) {
    const std::vector<std::pair<const char*, FlowAction>> cases = {
        {"open_folder", FlowAction::OpenGameFolder},      {"sh2_open_folder", FlowAction::OpenGameFolder},
        {"primed_gun_open_folder", FlowAction::OpenGameFolder}, {"full_uninstall", FlowAction::FullUninstall},
        {"sh2_full_uninstall", FlowAction::FullUninstall}, {"primed_gun_uninstall", FlowAction::FullUninstall},
        {"cancel_setup", FlowAction::CancelSetup},         {"tarnvik_release_open", FlowAction::Lane},
        {"sh2_delay_10", FlowAction::Lane},                {"primed_gun_help", FlowAction::Lane},
    };
    for (const auto& [key, action] : cases) {
        const FlowButtonSpec* spec = find_flow_button(key);
        ASSERT_NE(spec, nullptr) << key;
        EXPECT_EQ(spec->action, action) << key;
    }
    int window_actions = 0;
    for (const auto& s : flow_button_specs()) window_actions += s.action != FlowAction::Lane;
    EXPECT_EQ(window_actions, 7);
}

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
    auto sh2 = with_afw_status_item(base, std::string("SH2"), false);
    ASSERT_EQ(sh2.size(), 2u);
    EXPECT_EQ(sh2.back(), StatusItem(MORLITH_UEVR_AFW_ITEM_TEXT, false));
    EXPECT_EQ(with_afw_status_item(base, std::string("RE2"), true).size(), 1u);
    EXPECT_EQ(with_afw_status_item(sh2, std::string("SH2"), true).size(), 2u);  // already has the line
    EXPECT_EQ(with_afw_status_item(base, std::nullopt, true).size(), 1u);
}

}  // namespace
}  // namespace hub
