// The flow-button table: keys, rows, gaps and the handler each build-time command reaches.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ui/panel/flow_buttons.h"
#include "ui/panel/status_items.h"

namespace hub {
namespace {

// Records the name of every handler that is reached, with its argument.
class Recorder : public FlowButtonHandlers {
public:
    std::vector<std::string> calls;
    std::optional<std::string> selected;

    void flow_handler_not_available(const std::string& handler) override { calls.push_back(handler); }
    std::optional<std::string> flow_selected_game_key() const override { return selected; }
    void on_choose_renderer(const std::string& c) override { calls.push_back("on_choose_renderer:" + c); }
    void on_restore_component(const std::string& c) override { calls.push_back("on_restore_component:" + c); }
    void show_primed_gun_warning(bool ack) override {
        calls.push_back(std::string("show_primed_gun_warning:") + (ack ? "ack" : "no_ack"));
    }
    void on_set_sh2_delay(int s) override { calls.push_back("sh2:" + std::to_string(s)); }
    void on_set_di2_delay(int s) override { calls.push_back("di2:" + std::to_string(s)); }
    void on_set_gta_sa_de_delay(int s) override { calls.push_back("gtasa:" + std::to_string(s)); }
    void on_set_hl_delay(int s) override { calls.push_back("hl:" + std::to_string(s)); }
};

std::string call(const char* key, std::optional<std::string> selected = std::nullopt) {
    Recorder r;
    r.selected = std::move(selected);
    const FlowButtonSpec* spec = find_flow_button(key);
    if (!spec) return "(no such key)";
    spec->command(r);
    return r.calls.size() == 1 ? r.calls.front() : "(" + std::to_string(r.calls.size()) + " calls)";
}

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
        ASSERT_NE(s.command, nullptr) << s.key;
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

TEST(FlowButtons, BuildTimeCommands) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"renderer_normal", "on_choose_renderer:Normal"},
        {"renderer_upscaler", "on_choose_renderer:Upscaler"},
        {"tarnvik_check", "on_check_tarnvik"},
        {"tarnvik_release_open", "on_open_tarnvik_release_page"},
        {"tarnvik_restore", "on_restore_component:Tarnvik"},
        {"upscaler_restore", "on_restore_component:Upscaler"},
        {"brannic_restore", "on_restore_component:Brannic"},
        {"morlith_restore", "on_restore_component:Morlith"},
        {"ron_update_detect", "on_detect_ron_vro_zip"},
        {"ron_zip_detect", "on_detect_ron_vro_zip"},
        {"ron_update_install", "on_install_ron_vro_pak"},
        {"ron_pak_install", "on_install_ron_vro_pak"},
        {"open_folder", "on_open_game_folder"},
        {"sh2_open_folder", "on_open_game_folder"},
        {"primed_gun_open_folder", "on_open_game_folder"},
        {"full_uninstall", "on_full_mod_uninstall"},
        {"sh2_full_uninstall", "on_full_mod_uninstall"},
        {"primed_gun_uninstall", "on_full_mod_uninstall"},
        {"primed_gun_help", "show_primed_gun_warning:no_ack"},
        {"sh2_setup_install", "on_install_sh2_uevr_setup"},
        {"di2_platform_switch", "on_switch_di2_platform"},
        {"atomic_morlith_afw", "on_atomic_morlith_afw_button"},
        {"cancel_setup", "on_cancel_setup_for_game"},
        {"vigembus_open", "on_open_vigembus_page"},
    };
    for (const auto& [key, expected] : cases) EXPECT_EQ(call(key), expected) << key;
}

TEST(FlowButtons, DelayRouting) {
    EXPECT_EQ(call("sh2_delay_10"), "sh2:10");
    EXPECT_EQ(call("sh2_delay_20", "SH2"), "sh2:20");
    EXPECT_EQ(call("di2_delay_45", "SH2"), "di2:45");  // kept hidden for SH2, but routed this way
    EXPECT_EQ(call("sh2_delay_30", "SUB2"), "sh2:30");
    EXPECT_EQ(call("sh2_delay_30", "HL"), "hl:30");
    EXPECT_EQ(call("sh2_delay_20", "GTASA"), "gtasa:20");
    EXPECT_EQ(call("gta_sa_de_delay_60", "HL"), "gtasa:60");  // whatever game is selected
    EXPECT_EQ(call("sh2_delay_10", "ROBOCOP"), "on_set_robocop_delay");
    EXPECT_EQ(delay_handler_for(std::string("BLOODLINES2"), 10), "on_set_bloodlines2_delay");
    EXPECT_EQ(delay_handler_for(std::nullopt, 45), "on_set_di2_delay");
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
