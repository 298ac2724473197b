// The copies the hub holds for the user, reached from the selected-game panel: the line shows
// while the game has some, its list names what each is and the folder (opened on request), and
// they go only behind the confirmation that lists each.
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/hub_app.h"
#include "core/held_listing.h"
#include "core/in_game_settings.h"
#include "platform/platform.h"
#include "support/fake_registry.h"
#include "support/kit_install.h"
#include "support/steam_world.h"
#include "support/temp_env.h"
#include "support_gui/popup_driver.h"
#include "support_gui/settle.h"
#include "support_gui/start_up_notices.h"
#include "support_gui/wait_until.h"
#include "ui/held_copies_dialog.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/panel/settings_ack.h"

namespace hub {
namespace {
namespace fs = std::filesystem;

constexpr const char* COMPONENT = "RE2-Tarnvik";

class HeldCopiesWindowTest : public test::HubTest {
protected:
    void SetUp() override {
        test::HubTest::SetUp();
        platform::start_recording_for_testing();
        test::SteamWorld steam(root() / "world");
        const auto lib = steam.add_library("Games");
        steam.write_library_list(std::vector<fs::path>{steam.steam(), lib});
        game = steam.install(lib, "883710", "RESIDENT EVIL 2  BIOHAZARD RE2", {"re2.exe", "dinput8.dll"});
        test::FakeRegistry(*this).set("HKCU\\Software\\Valve\\Steam", "SteamPath", steam.steam().string()).commit();
        test::mark_start_up_notices_closed(hub_data_dir());
    }
    void TearDown() override {
        app.reset();
        platform::stop_recording_for_testing();
        test::HubTest::TearDown();
    }
    void start() {
        app = std::make_unique<HubApp>();
        app->state.object_at("settings_acknowledged")["RE2"] = make_settings_ack_entry(SETTINGS_ACK_VERSION, 1.0);
        app->resize(1280, 1400);
        app->show();
        test::wait_until_settled(*app);
    }
    // Three installs, the player's edit before each of the last two: two copies held.
    void hold_two_copies() {
        test::kit_install(game, COMPONENT, "RE2", {{"dinput8.dll", "FRAMEWORK 1"}});
        test::write_file(game / "dinput8.dll", "MY EDIT ONE");
        test::kit_install(game, COMPONENT, "RE2", {{"dinput8.dll", "FRAMEWORK 2"}});
        test::write_file(game / "dinput8.dll", "MY EDIT TWO");
        test::kit_install(game, COMPONENT, "RE2", {{"dinput8.dll", "FRAMEWORK 3"}});
    }
    bool line_shown() const { return app->panel->held_copies_shown() && app->panel->held_copies_button->isVisibleTo(app.get()); }

    std::unique_ptr<HubApp> app;
    fs::path game;
};

TEST_F(HeldCopiesWindowTest, ThePanelsLineListsTheCopiesOpensTheirFolderAndDeletesThemBehindTheConfirmation) {
    hold_two_copies();
    const HeldListing held = list_held_copies({game.string()});
    ASSERT_EQ(held.copies.size(), 2u);
    start();
    app->select_game("RE2");
    ASSERT_TRUE(test::wait_until([&] { return line_shown(); }));
    EXPECT_NE(app->panel->held_copies_label->text().toStdString().find("2 copies"), std::string::npos);

    std::string list, question, result;
    test::press_next(Json(HELD_OPEN_FOLDER_VALUE), [&](QDialog* d) { list = test::popup_message(d); });
    test::press_next(Json(HELD_DELETE_VALUE));
    test::press_next(true, [&](QDialog* d) { question = test::popup_message(d); });
    test::press_next(true, [&](QDialog* d) { result = test::popup_message(d); });
    app->panel->held_copies_button->click();
    ASSERT_TRUE(test::wait_until([&] { return !result.empty() && !line_shown(); }));
    test::wait_until_settled(*app);

    // The list: each copy with what it is, in the order taken, and the folder they are in.
    for (const HeldListEntry& e : held.copies) {
        EXPECT_NE(list.find(e.path), std::string::npos) << list;
        EXPECT_NE(question.find(e.path), std::string::npos) << question;
    }
    EXPECT_LT(list.find(held.copies[0].path), list.find(held.copies[1].path));
    EXPECT_NE(list.find("found changed at the install of "), std::string::npos) << list;
    EXPECT_NE(list.find("The folder they are in:\n" + held.folders.at(0)), std::string::npos) << list;
    bool opened = false;
    for (const platform::LaunchRecord& r : platform::recorded_launches())
        opened = opened || (r.kind == "folder" && fs::path(r.target) == fs::path(held.folders.at(0)));
    EXPECT_TRUE(opened);

    // Deleted only after the confirmation, and only the held copies.
    EXPECT_NE(question.find("2 copies"), std::string::npos) << question;
    EXPECT_EQ(result, "Deleted 2 copies.");
    for (const HeldListEntry& e : held.copies) EXPECT_FALSE(fs::exists(e.path));
    EXPECT_EQ(test::read_file(game / "dinput8.dll"), "FRAMEWORK 3");
    EXPECT_TRUE(list_held_copies({game.string()}).copies.empty());
}

TEST_F(HeldCopiesWindowTest, KeepThemAtTheConfirmationDeletesNothingAndTheLineGoesWithTheSelection) {
    hold_two_copies();
    start();
    app->select_game("RE2");
    ASSERT_TRUE(test::wait_until([&] { return line_shown(); }));
    test::press_next(Json(HELD_DELETE_VALUE));
    test::press_next(false);
    app->panel->held_copies_button->click();
    ASSERT_TRUE(test::wait_until([&] { return app->tasks_in_flight() == 0 && !QApplication::activeModalWidget(); }));
    test::wait_until_settled(*app);
    EXPECT_EQ(list_held_copies({game.string()}).copies.size(), 2u);
    EXPECT_TRUE(line_shown());
    app->deselect_game();
    EXPECT_FALSE(app->panel->held_copies_shown());
}

// The delete question speaks of one copy as one: "Delete this 1 copy", not "these 1 copy".
TEST(HeldCopiesDeleteQuestion, CountsOneCopyAsOne) {
    HeldListing listing;
    HeldListEntry e;
    e.name = "grand.ini";
    e.path = "held/1/grand.ini";
    e.size = 29;
    listing.copies.push_back(e);
    listing.total_size = e.size;
    EXPECT_EQ(held_copies_delete_question(listing).rfind("Delete this 1 copy (", 0), 0u) << held_copies_delete_question(listing);
    EXPECT_NE(held_copies_delete_question(listing).find("It goes only if"), std::string::npos);
    listing.copies.push_back(e);
    EXPECT_EQ(held_copies_delete_question(listing).rfind("Delete these 2 copies (", 0), 0u);
    EXPECT_NE(held_copies_delete_question(listing).find("Each goes only if"), std::string::npos);
}

// A copy's size keeps its number and unit on one line of the list and of the delete question,
// the count's total too: a no-break space between them, never a plain one.
TEST(HeldCopiesSizeText, NumberAndUnitNeverWrapApart) {
    const std::string nbsp = "\xC2\xA0";
    const struct {
        std::uint64_t size;
        std::string said;
    } cases[] = {{1, "1" + nbsp + "byte"}, {29, "29" + nbsp + "bytes"}, {1024, "1" + nbsp + "KB"},
                 {5u << 20, "5" + nbsp + "MB"}, {(12ull << 30) + (1ull << 29), "12.5" + nbsp + "GB"}};
    for (const auto& c : cases) {
        HeldListing listing;
        HeldListEntry e;
        e.name = "dinput8.dll";
        e.what = "from before the Hub's first install";
        e.before_install = true;
        e.taken_at = 1.7e9;
        e.path = "C:/Games/RE2/Backup/Dunmere-Hub/RE2-Tarnvik/held/1/dinput8.dll";
        e.size = c.size;
        listing.copies.push_back(e);
        listing.total_size = c.size;
        for (const std::string& text : {held_copies_list_message("RE2", listing), held_copies_delete_question(listing)}) {
            EXPECT_NE(text.find("; " + c.said + "\n   " + e.path), std::string::npos) << text;
            EXPECT_NE(text.find("1 copy (" + c.said + ")"), std::string::npos) << text;
            for (const char* unit : {" byte", " KB", " MB", " GB"}) EXPECT_EQ(text.find(unit), std::string::npos) << text;
        }
    }
}

}  // namespace
}  // namespace hub
