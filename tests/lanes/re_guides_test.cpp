// The RE4 and RE9 guide steps row by row, and the RE9 completion message.
#include <gtest/gtest.h>

#include "lanes/re/re4_guide.h"
#include "lanes/re/re9_guide.h"

namespace hub {
namespace {

// Rows are tested from the last to the first, and each case undoes only as much of the finished
// state as its row needs. Expected results therefore show which condition wins when several stages
// are open at once.
TEST(Re4Guide, EachStageLeadsToItsStep) {
    // From everything done back to the start, each row's condition switched on in turn.
    Re4GuideInput done;
    // manager_running and waiting_for_enable_close are not set here and keep their defaults. The
    // two cases for row 10 switch them on, and either one is enough to pull an otherwise finished
    // guide back to waiting.
    done.release_known = done.framework_present = done.runtime_active = true;
    done.mod_installed = done.mod_page_opened = done.mod_zip_chosen = true;
    done.manager_installed = done.manager_page_opened = done.manager_zip_chosen = done.re4_picked_in_manager = true;
    done.controller_profile_written = done.enable_closed = done.driver_choice = true;
    // Row 14 is the end of the guide: nothing is left to ask, so its view is hidden rather than
    // shown with an empty step.
    EXPECT_EQ(re4_guided_step(done).row, 14);
    EXPECT_TRUE(re4_guided_step(done).view.hidden);

    // row is the guide's internal state and step is the label the player sees, and the two do not
    // run in parallel: rows 10, 11 and 12 share STEP 10, and rows 7 and 8 share STEP 8.
    struct Row {
        int row;
        const char* step;
        const char* message;
        const char* button;  // "" for none
        std::function<void(Re4GuideInput&)> set;
    };
    // Rows 3 to 9 must clear mod_installed along with their own flag, because an installed mod
    // skips those stages. Rows 11 and 12 differ only in enable_closed: a missing profile alone
    // gives row 12, and with the enable step still open as well it gives row 11.
    const Row rows[] = {
        {13, "STEP 11", "ViGEmBus", "", [](Re4GuideInput& i) { i.driver_choice = false; }},
        {12, "STEP 10", "Choose RE4 Controller Profile", "", [](Re4GuideInput& i) { i.controller_profile_written = false; }},
        {11, "STEP 10", "Finish the Fluffy enable step", "fluffy_install",
         [](Re4GuideInput& i) { i.controller_profile_written = i.enable_closed = false; }},
        // The same with the manager's program gone (a scanner): its install again leads on.
        {11, "STEP 10", "Finish the Fluffy enable step", "fluffy_open",
         [](Re4GuideInput& i) {
             // In row 11 the earliest missing piece picks the button. With page, zip and program
             // all gone it is fluffy_open; with the page opened but no zip it is fluffy_detect;
             // with only the program gone it is fluffy_install.
             i.controller_profile_written = i.enable_closed = false;
             i.manager_installed = i.manager_page_opened = i.manager_zip_chosen = false;
         }},
        {11, "STEP 10", "Finish the Fluffy enable step", "fluffy_detect",
         [](Re4GuideInput& i) { i.controller_profile_written = i.enable_closed = i.manager_installed = i.manager_zip_chosen = false; }},
        {11, "STEP 10", "Finish the Fluffy enable step", "fluffy_install",
         [](Re4GuideInput& i) { i.controller_profile_written = i.enable_closed = i.manager_installed = false; }},
        {10, "STEP 10", "Waiting for Fluffy to close", "", [](Re4GuideInput& i) { i.manager_running = true; }},
        {10, "STEP 10", "Waiting for Fluffy to close", "", [](Re4GuideInput& i) { i.waiting_for_enable_close = true; }},
        {9, "STEP 9", "Enable Brannic RE4 VR in Fluffy", "brannic_install", [](Re4GuideInput& i) { i.mod_installed = false; }},
        {8, "STEP 8", "Launch Fluffy and select RE4 Remake", "fluffy_install",
         [](Re4GuideInput& i) { i.mod_installed = i.re4_picked_in_manager = false; }},
        {7, "STEP 8", "Install Fluffy and launch", "fluffy_install",
         [](Re4GuideInput& i) { i.mod_installed = i.manager_installed = false; }},
        {6, "STEP 7", "Detect or select Fluffy zip", "fluffy_detect",
         [](Re4GuideInput& i) { i.mod_installed = i.manager_installed = i.manager_zip_chosen = false; }},
        {5, "STEP 6", "Open Fluffy Mod Manager Page", "fluffy_open",
         [](Re4GuideInput& i) { i.mod_installed = i.manager_installed = i.manager_page_opened = false; }},
        {4, "STEP 5", "Detect or select Brannic's RE4 zip", "brannic_detect",
         [](Re4GuideInput& i) { i.mod_installed = i.mod_zip_chosen = false; }},
        {3, "STEP 4", "Open Brannic RE4 Nexus Page", "brannic_open",
         [](Re4GuideInput& i) { i.mod_installed = i.mod_page_opened = false; }},
        {2, "STEP 3", "Install Normal Renderer", "tarnvik_install", [](Re4GuideInput& i) { i.runtime_active = false; }},
        {1, "STEP 2", "Check Tarnvik for Update", "tarnvik_check", [](Re4GuideInput& i) { i.release_known = false; }},
    };
    for (const Row& r : rows) {
        // A fresh copy for each row keeps the flags one case clears from leaking into the next.
        Re4GuideInput in = done;
        r.set(in);
        const Re4GuideStep s = re4_guided_step(in);
        SCOPED_TRACE(r.message);
        EXPECT_EQ(s.row, r.row);
        EXPECT_EQ(s.view.step, r.step);
        EXPECT_EQ(s.view.message, r.message);
        // An empty button means the view must offer no keys at all, not one empty key: "" becomes
        // an empty list, "fluffy_open" a list of one.
        EXPECT_EQ(s.view.button_keys, std::string(r.button).empty() ? std::vector<std::string>{}
                                                                     : std::vector<std::string>{r.button});
        // Only the two Tarnvik steps, rows 1 and 2, use the accent colour; the table's other rows,
        // 3 to 13, use guide_mid.
        EXPECT_EQ(s.view.color_role, r.row <= 2 ? "accent" : "guide_mid");
    }
    // Row 11's detail: with the manager's program gone it says so and that Fluffy must be installed
    // again, at the step its button leads to; the enable step's own words follow.
    const std::string finish = "After you turn on REFramework in Fluffy, close Fluffy completely. The Hub will come "
                               "back, then ask for the RE4 controller profile.";
    // The text ends in a colon and a space because the action for the current state is joined
    // straight onto it, followed by the unchanged finish text.
    const std::string missing =
        "Fluffy's ModManager.exe is missing from the RE4 root\\Fluffy folder, so Fluffy must be installed again: ";
    // The three flags stand for manager_installed, manager_page_opened and manager_zip_chosen. The
    // first case has the program in place, so its detail is the finish text alone.
    const struct {
        bool installed, page, zip;
        std::string detail;
    } details[] = {
        {true, true, true, finish},
        {false, true, true, missing + "install it from the chosen Fluffy zip. " + finish},
        {false, true, false, missing + "detect or select the downloaded Fluffy zip. " + finish},
        {false, false, false, missing + "open the Fluffy Mod Manager page and download Fluffy. " + finish},
    };
    for (const auto& d : details) {
        Re4GuideInput in = done;
        // Both flags must be off to reach row 11; with enable_closed still true the guide would
        // stop at row 12 and show another detail.
        in.controller_profile_written = in.enable_closed = false;
        in.manager_installed = d.installed;
        in.manager_page_opened = d.page;
        in.manager_zip_chosen = d.zip;
        SCOPED_TRACE(d.detail);
        EXPECT_EQ(re4_guided_step(in).row, 11);
        EXPECT_EQ(re4_guided_step(in).view.detail, d.detail);
    }
    // The VR mod present skips the mod-manager stages whatever the manager's state.
    Re4GuideInput mod_only = done;
    // Three mod-manager conditions are open here, yet mod_installed stays true and the profile,
    // enable and driver stages are done, so the guide still ends at row 14.
    mod_only.manager_installed = mod_only.re4_picked_in_manager = mod_only.mod_page_opened = false;
    EXPECT_EQ(re4_guided_step(mod_only).row, 14);
}

TEST(Re9Guide, EachStateLeadsToItsStep) {
    Re9GuideInput done;
    // The flags for the opened page, the chosen zip and the known renderer release are left at
    // their defaults: once the mod and the renderer are installed, the guide no longer needs them.
    done.release_known = done.framework_present = done.runtime_active = done.mod_installed = true;
    done.renderer_installed = true;
    done.driver_choice = "installed";
    done.renderer_choice = "install";
    EXPECT_EQ(re9_guided_step(done, false).row, 11);

    // Rows 6 and 11 have neither step nor button. ask_driver and ask_renderer tell whether the
    // step also puts that question to the player, which in this table happens only in rows 7 and
    // 8.
    struct Row {
        int row;
        const char* step;
        const char* button;
        bool ask_driver, ask_renderer;
        std::function<void(Re9GuideInput&)> set;
        // Passed as the second argument of re9_guided_step. Only row 6 sets it; the other rows
        // leave it out and get false.
        bool popup_acts = false;
    };
    // Row 8 answers the driver question with "needs_install", so an answer other than "installed"
    // also gets past row 7. With the renderer absent, an open choice gives row 8, "install" gives
    // row 9, or row 10 once its release is known, and "skip" ends the guide at row 11.
    const Row rows[] = {
        {1, "STEP 2", "tarnvik_check", false, false, [](Re9GuideInput& i) { i.release_known = false; }},
        {2, "STEP 3", "tarnvik_install", false, false, [](Re9GuideInput& i) { i.framework_present = false; }},
        {3, "STEP 4", "brannic_open", false, false, [](Re9GuideInput& i) { i.mod_installed = false; }},
        {4, "STEP 5", "brannic_detect", false, false,
         [](Re9GuideInput& i) { i.mod_installed = false, i.mod_page_opened = true; }},
        {5, "STEP 6", "brannic_install", false, false,
         [](Re9GuideInput& i) { i.mod_installed = false, i.mod_page_opened = i.mod_zip_chosen = true; }},
        {6, "", "", false, false, [](Re9GuideInput&) {}, true},
        {7, "STEP 7", "", true, false, [](Re9GuideInput& i) { i.driver_choice.reset(); }},
        {8, "STEP 8", "morlith_check", false, true,
         [](Re9GuideInput& i) { i.renderer_installed = false, i.renderer_choice.reset(), i.driver_choice = "needs_install"; }},
        {9, "STEP 9", "morlith_check", false, false, [](Re9GuideInput& i) { i.renderer_installed = false; }},
        {10, "STEP 10", "morlith_install", false, false,
         [](Re9GuideInput& i) { i.renderer_installed = false, i.renderer_release_known = true; }},
        {11, "", "", false, false, [](Re9GuideInput& i) { i.renderer_installed = false, i.renderer_choice = "skip"; }},
    };
    for (const Row& r : rows) {
        Re9GuideInput in = done;
        r.set(in);
        // In row 6 nothing is missing, so only popup_acts keeps the result from being row 11.
        const Re9GuideStep s = re9_guided_step(in, r.popup_acts);
        SCOPED_TRACE(r.row);
        EXPECT_EQ(s.row, r.row);
        EXPECT_EQ(s.view.step, r.step);
        EXPECT_EQ(s.view.button_keys, std::string(r.button).empty() ? std::vector<std::string>{}
                                                                     : std::vector<std::string>{r.button});
        EXPECT_EQ(s.ask_driver, r.ask_driver);
        EXPECT_EQ(s.ask_renderer, r.ask_renderer);
    }
}

TEST(Re9Completion, ListAndMessageRules) {
    EXPECT_EQ(format_human_list({"A", "B", "C"}), "A, B, and C");
    // Blank entries are dropped before the entries are counted, so three inputs with one blank
    // read as a pair, without a comma.
    EXPECT_EQ(format_human_list({"A", " ", "B"}), "A and B");
    EXPECT_EQ(format_human_list({" A "}), "A");
    EXPECT_EQ(format_human_list({}), "");
    std::vector<std::string> items;
    // Five calls leave three entries: the padded " ViGEmBus " is trimmed and then recognised as a
    // duplicate, and the empty string is ignored. Order of first addition is kept.
    for (const char* item : {"Brannic RE9 VR mod", "ViGEmBus", " ViGEmBus ", "", "Morlith renderer"})
        add_completion_item(items, item);
    EXPECT_EQ(items, (std::vector<std::string>{"Brannic RE9 VR mod", "ViGEmBus", "Morlith renderer"}));

    // Both choices are answered and the renderer is there, so the next three expectations depend
    // on the item list alone.
    Re9CompletionInput in{true, true, std::string("installed"), std::string("install"), true};
    EXPECT_EQ(re9_completion_message(items, in),
              std::optional<std::string>(
                  "Brannic RE9 VR mod, ViGEmBus, and Morlith renderer were completed successfully."));
    // One item takes "was", several take "were".
    EXPECT_EQ(re9_completion_message({"Brannic RE9 VR mod"}, in),
              std::optional<std::string>("Brannic RE9 VR mod was completed successfully."));
    // Without items there is no message at all, even though the state is complete.
    EXPECT_EQ(re9_completion_message({}, in), std::nullopt);
    Re9CompletionInput waiting = in;
    waiting.renderer_installed = false;
    EXPECT_EQ(re9_completion_message(items, waiting), std::nullopt) << "install chosen, renderer not there yet";
    // An absent renderer holds the message back only while "install" is chosen; after "skip" the
    // same state counts as complete.
    waiting.renderer_choice = "skip";
    EXPECT_TRUE(re9_completion_message(items, waiting).has_value());
    // An unanswered driver choice withholds the message again, although the renderer question is
    // settled.
    waiting.driver_choice.reset();
    EXPECT_EQ(re9_completion_message(items, waiting), std::nullopt);
}

}  // namespace
}  // namespace hub
