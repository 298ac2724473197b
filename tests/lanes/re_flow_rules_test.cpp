// The flow-button rules, table by table: each case names the game's conditions and
// the exact set of keys the panel must show.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "lanes/re/ui/re_flow_rules.h"

namespace hub {
namespace {

using Keys = std::set<std::string>;

// One row of a table for run_table. The setup changes conditions that already hold a game and a
// folder, and an empty setup tests those as they are. The expected keys are compared as a whole
// set, so an extra button fails a row just as a missing one does.
struct FlowRuleCase {
    const char* name;
    std::function<void(FlowConditions&)> setup;
    Keys expected;
};

// The common start of the rows: a game whose root exists and is a folder, with every other
// condition at its default. A row therefore states only what differs from a game on which nothing
// has been done yet.
FlowConditions base(const std::string& key) {
    FlowConditions c;
    c.game_key = key;
    c.has_root = true;
    c.root_is_dir = true;
    return c;
}

// Builds the conditions anew for each row, so a flag set by one row can't reach the next and rows
// can be added or reordered freely.
void run_table(const std::string& key, const std::vector<FlowRuleCase>& cases) {
    for (const FlowRuleCase& tc : cases) {
        FlowConditions c = base(key);
        // Rows with nothing to change pass nullptr, and calling an empty std::function would throw
        // std::bad_function_call.
        if (tc.setup) tc.setup(c);
        const FlowVisibility v = compute_flow_visibility(c);
        // EXPECT rather than ASSERT, so one wrong row still lets the rest of the table run; the
        // key and row name tell which one failed.
        EXPECT_EQ(v.visible, tc.expected) << key << ": " << tc.name;
    }
}

TEST(FlowVisibility, NoGameOrNoRootShowsNothing) {
    FlowConditions none;
    EXPECT_TRUE(compute_flow_visibility(none).visible.empty());
    for (const char* key : {"RE2", "RE9", "SH2", "CRYSIS"}) {
        FlowConditions c;
        c.game_key = key;
        // Flags that matter for a game with a root are set on purpose: without the root they must
        // bring out neither a button nor the action rows.
        c.vr_ready = true;
        c.any_hub_mod = true;
        const FlowVisibility v = compute_flow_visibility(c);
        EXPECT_TRUE(v.visible.empty()) << key;
        EXPECT_FALSE(v.action_rows.has_value()) << key;
    }
}

TEST(FlowVisibility, StandardResidentEvil) {
    run_table("RE2", {
        {"fresh", nullptr, {"open_folder", "renderer_normal", "renderer_upscaler"}},
        {"normal, not checked", [](FlowConditions& c) { c.renderer_choice = "Normal"; },
         {"open_folder", "renderer_normal", "renderer_upscaler", "tarnvik_check", "tarnvik_release_open"}},
        {"normal, checked", [](FlowConditions& c) { c.renderer_choice = "Normal"; c.release_checked = true; },
         {"open_folder", "renderer_normal", "renderer_upscaler", "tarnvik_install"}},
        {"normal, installed with runtime",
         [](FlowConditions& c) {
             // Being ready changes the panel: the two renderer buttons go, and full_uninstall and
             // reloaded_addon_action come. tarnvik_install shows here although release_checked is
             // unset, while the row below with the framework installed but no choice, not ready
             // and not checked, lacks it.
             c.renderer_choice = "Normal";
             c.tarnvik_installed = c.runtime_detected = true;
             c.vr_ready = true;
             c.any_hub_mod = true;
         },
         {"open_folder", "full_uninstall", "tarnvik_check", "tarnvik_release_open", "tarnvik_install",
          "reloaded_addon_action"}},
        {"no choice, framework installed and checked",
         [](FlowConditions& c) { c.tarnvik_installed = true; c.release_checked = true; },
         {"open_folder", "renderer_normal", "renderer_upscaler", "tarnvik_check", "tarnvik_release_open",
          "tarnvik_install"}},
        {"no choice, framework installed, not checked", [](FlowConditions& c) { c.tarnvik_installed = true; },
         {"open_folder", "renderer_normal", "renderer_upscaler", "tarnvik_check", "tarnvik_release_open"}},
        {"upscaler, page not opened, restore point",
         [](FlowConditions& c) { c.renderer_choice = "Upscaler"; c.upscaler_restore_point = true; },
         {"open_folder", "renderer_normal", "renderer_upscaler", "upscaler_open", "upscaler_restore"}},
        {"upscaler, page opened",
         [](FlowConditions& c) { c.renderer_choice = "Upscaler"; c.upscaler_page_opened = true; },
         {"open_folder", "renderer_normal", "renderer_upscaler", "upscaler_detect", "upscaler_select"}},
        {"upscaler, zip chosen",
         [](FlowConditions& c) {
             // The upscaler's steps replace one another: upscaler_open until the page was opened,
             // then detect and select, and once a zip is chosen only upscaler_install.
             c.renderer_choice = "Upscaler";
             c.upscaler_page_opened = c.upscaler_zip_chosen = true;
         },
         {"open_folder", "renderer_normal", "renderer_upscaler", "upscaler_install"}},
        {"upscaler installed", [](FlowConditions& c) { c.renderer_choice = "Upscaler"; c.upscaler_installed = true; },
         {"open_folder"}},
        {"setup in progress with a restore point",
         [](FlowConditions& c) {
             // A setup under way offers cancel_setup and not full_uninstall, even with a hub mod
             // present. The restore point adds tarnvik_restore, and with no renderer chosen both
             // renderer buttons stay.
             c.setup_in_progress = c.any_hub_mod = true;
             c.tarnvik_restore_point = true;
         },
         {"open_folder", "cancel_setup", "tarnvik_restore", "renderer_normal", "renderer_upscaler"}},
    });
    // RE7 has no add-on.
    FlowConditions c = base("RE7");
    c.vr_ready = c.tarnvik_installed = c.runtime_detected = true;
    c.renderer_choice = "Normal";
    // Asks for this one key only, so the rest of RE7's set is not pinned here.
    EXPECT_FALSE(compute_flow_visibility(c).shows("reloaded_addon_action"));
}

// open_folder and the two framework buttons, tarnvik_check and tarnvik_release_open, stay in every
// row. What moves is the step after them: first the mod, then the driver and the renderer.
TEST(FlowVisibility, ResidentEvil9) {
    // Applied on top of base by the rows that need the framework and runtime in place. The rows
    // capture it by reference, which holds because run_table calls them before this test returns.
    auto ready_base = [](FlowConditions& c) { c.tarnvik_installed = c.runtime_detected = true; };
    run_table("RE9", {
        {"before any check", nullptr, {"open_folder", "tarnvik_check", "tarnvik_release_open"}},
        {"checked, framework installed",
         [&](FlowConditions& c) { ready_base(c); c.release_checked = true; },
         {"open_folder", "tarnvik_check", "tarnvik_release_open", "tarnvik_install", "brannic_open"}},
        {"mod page opened", [&](FlowConditions& c) { ready_base(c); c.brannic_page_opened = true; },
         {"open_folder", "tarnvik_check", "tarnvik_release_open", "brannic_detect", "brannic_select"}},
        {"mod zip chosen",
         [&](FlowConditions& c) { ready_base(c); c.brannic_page_opened = c.brannic_zip_chosen = true; },
         {"open_folder", "tarnvik_check", "tarnvik_release_open", "brannic_install"}},
        {"mod installed, driver needed, renderer undecided",
         [&](FlowConditions& c) {
             // Two open questions show side by side: the driver's answer "needs_install" brings
             // vigembus_open, and the undecided renderer brings morlith_check without
             // morlith_open, which waits for the choice "install". The mod's own restore point
             // adds brannic_restore.
             ready_base(c);
             c.brannic_installed = true;
             c.vigembus_choice = "needs_install";
             c.brannic_restore_point = true;
         },
         {"open_folder", "tarnvik_check", "tarnvik_release_open", "brannic_restore", "vigembus_open",
          "morlith_check"}},
        {"renderer wanted, not checked",
         [&](FlowConditions& c) { ready_base(c); c.brannic_installed = true; c.morlith_choice = "install"; },
         {"open_folder", "tarnvik_check", "tarnvik_release_open", "morlith_check", "morlith_open"}},
        {"renderer wanted, checked",
         [&](FlowConditions& c) {
             // Differs from the row above only in the checked release, which swaps morlith_check
             // for morlith_install and leaves morlith_open in place.
             ready_base(c);
             c.brannic_installed = true;
             c.morlith_choice = "install";
             c.morlith_release_checked = true;
         },
         {"open_folder", "tarnvik_check", "tarnvik_release_open", "morlith_open", "morlith_install"}},
        {"renderer skipped",
         [&](FlowConditions& c) { ready_base(c); c.brannic_installed = true; c.morlith_choice = "skip"; },
         {"open_folder", "tarnvik_check", "tarnvik_release_open"}},
        {"renderer maintenance",
         [&](FlowConditions& c) {
             // With the renderer installed, check and open both show although morlith_choice is
             // unset, and its restore point adds morlith_restore.
             ready_base(c);
             c.brannic_installed = c.morlith_installed = c.vr_ready = true;
             c.morlith_restore_point = true;
         },
         {"open_folder", "tarnvik_check", "tarnvik_release_open", "morlith_check", "morlith_open",
          "morlith_restore"}},
    });
}

// RE4's mod goes in through the manager, so brannic_install appears only after a mod zip is
// chosen, the manager is installed and RE4 is chosen in it. Until then the manager's own steps
// stand in its place.
TEST(FlowVisibility, ResidentEvil4) {
    auto rr = [](FlowConditions& c) { c.tarnvik_installed = c.runtime_detected = true; };
    const Keys fw = {"open_folder", "tarnvik_check", "tarnvik_release_open"};
    // Adds to a copy of fw, so each row gets its own set and names only the keys beyond the three
    // shown in every RE4 row.
    auto with = [&](Keys extra) {
        Keys k = fw;
        k.insert(extra.begin(), extra.end());
        return k;
    };
    run_table("RE4", {
        {"framework missing", nullptr, fw},
        {"renderer ready", rr, with({"brannic_open"})},
        {"mod page opened", [&](FlowConditions& c) { rr(c); c.brannic_page_opened = true; },
         with({"brannic_open", "brannic_detect", "brannic_select"})},
        {"mod zip chosen: manager buttons appear",
         [&](FlowConditions& c) { rr(c); c.brannic_zip_chosen = true; }, with({"brannic_open", "fluffy_open"})},
        {"manager page opened",
         [&](FlowConditions& c) { rr(c); c.brannic_zip_chosen = c.fluffy_page_opened = true; },
         with({"brannic_open", "fluffy_detect", "fluffy_select"})},
        {"manager zip chosen",
         [&](FlowConditions& c) { rr(c); c.brannic_zip_chosen = c.fluffy_page_opened = c.fluffy_zip_chosen = true; },
         with({"brannic_open", "fluffy_install"})},
        {"manager installed, RE4 not chosen in it",
         [&](FlowConditions& c) { rr(c); c.brannic_zip_chosen = c.fluffy_installed = true; },
         with({"brannic_open", "fluffy_install"})},
        {"RE4 chosen in the manager",
         [&](FlowConditions& c) { rr(c); c.brannic_zip_chosen = c.fluffy_installed = c.re4_selected_in_manager = true; },
         with({"brannic_open", "brannic_install"})},
        {"manager gone after RE4 was chosen in it: its install again, not the staging",
         [&](FlowConditions& c) {
             rr(c);
             // RE4 counts as chosen but fluffy_installed is unset, and the missing manager wins:
             // its opened page gives detect and select where the row above gives brannic_install.
             c.brannic_zip_chosen = c.re4_selected_in_manager = c.fluffy_page_opened = true;
         },
         with({"brannic_open", "fluffy_detect", "fluffy_select"})},
        // The mod enabled, the manager's program gone before its close was seen: the manager's
        // road again, with no mod zip chosen.
        {"mod enabled, manager gone", [&](FlowConditions& c) { rr(c); c.brannic_installed = c.re4_enable_needs_manager = true; },
         with({"fluffy_open"})},
        {"mod enabled, manager gone, its page opened",
         [&](FlowConditions& c) { rr(c); c.brannic_installed = c.re4_enable_needs_manager = c.fluffy_page_opened = true; },
         with({"fluffy_detect", "fluffy_select"})},
        {"mod enabled, manager gone, its zip chosen",
         [&](FlowConditions& c) {
             rr(c);
             // The same road as before the mod was installed: fluffy_open, then detect and select,
             // then fluffy_install. brannic_open is absent because the mod is already in.
             c.brannic_installed = c.re4_enable_needs_manager = c.fluffy_page_opened = c.fluffy_zip_chosen = true;
         },
         with({"fluffy_install"})},
        {"mod installed, driver needed",
         [&](FlowConditions& c) {
             // The same driver and restore point conditions as in RE9's table, yet RE4 shows
             // neither brannic_restore nor morlith_check.
             rr(c);
             c.brannic_installed = true;
             c.vigembus_choice = "needs_install";
             c.brannic_restore_point = true;
         },
         with({"vigembus_open"})},
    });
}

TEST(FlowVisibility, ActionRowsAndMaintenance) {
    // Checks the layout of the action rows instead of the keys, so it has its own row type with
    // the game in each row.
    struct RowCase {
        const char* name;
        const char* key;
        std::function<void(FlowConditions&)> setup;
        bool web_row;
        // The top padding expected: 10 while the game is not ready, 4 in every ready row.
        int pad;
    };
    const std::vector<RowCase> cases = {
        {"not ready", "RE2", nullptr, true, 10},
        {"RE2 ready on the Normal path", "RE2",
         [](FlowConditions& c) { c.vr_ready = c.tarnvik_installed = true; c.renderer_choice = "Normal"; }, true, 4},
        {"RE2 ready with the upscaler", "RE2",
         [](FlowConditions& c) {
             // An installed upscaler takes the web row away. The next row sets no renderer choice
             // and expects the same, so the installed upscaler alone is enough.
             c.vr_ready = c.tarnvik_installed = c.upscaler_installed = true;
             c.renderer_choice = "Upscaler";
         },
         false, 4},
        {"RE2 ready, no choice, upscaler present", "RE2",
         [](FlowConditions& c) { c.vr_ready = c.tarnvik_installed = c.upscaler_installed = true; }, false, 4},
        {"RE9 ready", "RE9", [](FlowConditions& c) { c.vr_ready = c.tarnvik_installed = true; }, true, 4},
        {"RE9 ready, only the renderer", "RE9", [](FlowConditions& c) { c.vr_ready = c.morlith_installed = true; },
         true, 4},
        {"SH2 ready: framework not installed", "SH2", [](FlowConditions& c) { c.vr_ready = true; }, false, 4},
        {"ready but the root is no folder", "RE9",
         [](FlowConditions& c) { c.vr_ready = c.tarnvik_installed = true; c.root_is_dir = false; }, false, 4},
    };
    for (const RowCase& rc : cases) {
        FlowConditions c = base(rc.key);
        if (rc.setup) rc.setup(c);
        const FlowVisibility v = compute_flow_visibility(c);
        // ASSERT because the next lines dereference the optional, which is undefined when it is
        // empty. A failure here also ends the remaining rows.
        ASSERT_TRUE(v.action_rows) << rc.name;
        EXPECT_EQ(v.action_rows->web_row, rc.web_row) << rc.name;
        EXPECT_EQ(v.action_rows->action_row_pad_top, rc.pad) << rc.name;
    }
    // Depends on the game even with nothing installed: RE4 and RE9 keep the setup frame, RE2 hides
    // it.
    EXPECT_FALSE(compute_flow_visibility(base("RE4")).hide_re_setup_frame);
    EXPECT_FALSE(compute_flow_visibility(base("RE9")).hide_re_setup_frame);
    EXPECT_TRUE(compute_flow_visibility(base("RE2")).hide_re_setup_frame);
}

// One set of conditions is carried through the RE9 steps, so their order matters: each expectation
// rests on everything set above it.
TEST(FlowVisibility, VrReadyCleanup) {
    FlowConditions c = base("RE9");
    EXPECT_EQ(plan_vr_ready_cleanup(c), VrReadyCleanup::Nothing);
    c.vr_ready = true;
    EXPECT_EQ(plan_vr_ready_cleanup(c), VrReadyCleanup::KeepNotReadyLayout);  // choices missing
    c.vigembus_choice = "installed";
    c.morlith_choice = "install";
    EXPECT_EQ(plan_vr_ready_cleanup(c), VrReadyCleanup::KeepNotReadyLayout);  // renderer pending
    // The choice "install" holds the tidying back until the renderer is really installed; from
    // then on the plan is Tidy.
    c.morlith_installed = true;
    EXPECT_EQ(plan_vr_ready_cleanup(c), VrReadyCleanup::Tidy);
    // RE2 is tidied as soon as it is ready, with no driver or renderer answer given, where RE9
    // waits for both.
    FlowConditions re2 = base("RE2");
    re2.vr_ready = true;
    EXPECT_EQ(plan_vr_ready_cleanup(re2), VrReadyCleanup::Tidy);
}

}  // namespace
}  // namespace hub
