// The copies the hub holds for the user, reached from the selected-game panel: the line shows
// while the game has some, its list names what each is and the folder (opened on request), and
// they go only behind the confirmation that lists each.
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/hub_app.h"
#include "core/held_listing.h"
#include "core/restore_point.h"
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
#include "support_gui/whole_folder.h"
#include "ui/held_copies_dialog.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/lane/unrecorded_prompt.h"
#include "ui/panel/settings_ack.h"
#include "ui/popups.h"
#include "ui/styles.h"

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
    EXPECT_EQ(app->panel->held_copies_label->text().toStdString().find("your files"), std::string::npos);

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
    // Each later copy is named for what it is, a file found changed at its name: not the player's by default.
    EXPECT_NE(list.find("1. dinput8.dll: a file found changed at the install of "), std::string::npos) << list;
    EXPECT_NE(list.find("2. dinput8.dll: a file found changed at the install of "), std::string::npos) << list;
    EXPECT_EQ(list.find("your files"), std::string::npos) << list;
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

// After a game update and the install again, the list marks the update as the copy the next
// Full Mod Uninstall puts back; the delete asks with that word and names the copy that goes
// back instead, and the full uninstall after it puts back that one.
TEST_F(HeldCopiesWindowTest, TheCopyThatGoesBackIsMarkedAndItsDeleteNamesTheOneThatGoesBackInstead) {
    ASSERT_TRUE(test::set_steam_build(game, "100"));
    const std::string original = test::read_file(game / "dinput8.dll");
    test::kit_install(game, COMPONENT, "RE2", {{"dinput8.dll", "FRAMEWORK 1"}});
    test::write_file(game / "dinput8.dll", "THE GAME'S UPDATE");
    ASSERT_TRUE(test::set_steam_build(game, "200"));
    test::kit_install(game, COMPONENT, "RE2", {{"dinput8.dll", "FRAMEWORK 2"}});
    const HeldListing held = list_held_copies({game.string()});
    ASSERT_EQ(held.copies.size(), 1u);
    ASSERT_TRUE(held.copies[0].goes_back);
    start();
    app->select_game("RE2");
    ASSERT_TRUE(test::wait_until([&] { return line_shown(); }));

    std::string list, question, result;
    test::press_next(Json(HELD_DELETE_VALUE), [&](QDialog* d) { list = test::popup_message(d); });
    test::press_next(true, [&](QDialog* d) { question = test::popup_message(d); });
    test::press_next(true, [&](QDialog* d) { result = test::popup_message(d); });
    app->panel->held_copies_button->click();
    ASSERT_TRUE(test::wait_until([&] { return !result.empty() && !line_shown(); }));
    test::wait_until_settled(*app);

    const std::string mark = held.copies[0].path + "\n   This is the copy the next Full Mod Uninstall puts back.";
    EXPECT_NE(list.find(mark), std::string::npos) << list;
    EXPECT_NE(question.find(mark), std::string::npos) << question;
    const std::string named = held.copies[0].instead;
    EXPECT_NE(question.find("\n\nCopy 1 is the copy the next Full Mod Uninstall puts back at " +
                            (game / "dinput8.dll").string() +
                            ". Once it is deleted, the copy from before the Hub's first install goes back there "
                            "instead: " + named),
              std::string::npos)
        << question;
    ASSERT_TRUE(fs::exists(named));
    const std::string named_bytes = test::read_file(named);
    EXPECT_EQ(named_bytes, original);
    EXPECT_EQ(result, "Deleted 1 copy.");

    restore_game_restore_points(game.string());
    EXPECT_EQ(test::read_file(game / "dinput8.dll"), named_bytes);
}

// Ticks the copies at `indexes` in the list popup; answers whether Delete Selected Copies was
// usable before any tick (it must not be) and is after them.
bool tick_copies(QDialog* d, const std::vector<std::size_t>& indexes) {
    QPushButton* selected = nullptr;
    for (QPushButton* b : test::popup_buttons(d))
        if (b->property(POPUP_VALUE_PROPERTY).toString().toStdString() == Json(HELD_DELETE_SELECTED_VALUE).dump())
            selected = b;
    if (!selected || selected->isEnabled()) return false;
    for (QCheckBox* box : d->findChildren<QCheckBox*>(HELD_TICK_OBJECT_NAME))
        for (std::size_t i : indexes)
            if (box->property(HELD_TICK_INDEX_PROPERTY).toULongLong() == i) box->click();
    return selected->isEnabled();
}

// Three copies of one name, the first of them the game's update (the copy the next Full Mod
// Uninstall puts back), and one of another name. Deleting copies one at a time through the
// window leaves the others standing, and each delete of the marked copy names what goes back
// once the ticked ones are gone and the others stay: the full uninstall puts back that one.
TEST_F(HeldCopiesWindowTest, DeletingSomeCopiesLeavesTheOthersAndNamesTheCopyThatGoesBackAfterThem) {
    ASSERT_TRUE(test::set_steam_build(game, "100"));
    test::write_file(game / "re2_config.ini", "THE GAME'S CONFIG");
    const auto install = [&](const std::string& v) {
        test::kit_install(game, COMPONENT, "RE2", {{"dinput8.dll", "FRAMEWORK " + v}, {"re2_config.ini", "MOD CONFIG " + v}});
    };
    install("1");
    test::write_file(game / "re2_config.ini", "MY CONFIG");  // under the first build: it does not go back
    install("2");
    test::write_file(game / "dinput8.dll", "THE GAME'S UPDATE");
    ASSERT_TRUE(test::set_steam_build(game, "200"));
    install("3");
    test::write_file(game / "dinput8.dll", "EDIT ONE");
    install("4");
    test::write_file(game / "dinput8.dll", "EDIT TWO");
    install("5");
    const fs::path dll = game / "dinput8.dll";
    const HeldListing held = list_held_copies({game.string()});
    ASSERT_EQ(held.copies.size(), 4u);
    const std::vector<std::string> bytes = {"THE GAME'S UPDATE", "EDIT ONE", "EDIT TWO", "MY CONFIG"};
    for (std::size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(test::read_file(held.copies[i].path), bytes[i]) << i;
    ASSERT_TRUE(held.copies[0].goes_back);
    start();
    app->select_game("RE2");
    ASSERT_TRUE(test::wait_until([&] { return line_shown(); }));

    const struct {
        const char* what;
        std::vector<std::size_t> ticked;  // in the list as it stands
        std::string question_has, question_lacks;
        std::vector<std::string> after;   // the copies' bytes listed after the delete
        std::string goes_back_after;      // the marked copy's bytes after the delete
    } cases[] = {
        {"the middle copy, which does not go back", {1}, "The other 3 copies stay.", "Next Full Mod Uninstall puts back at",
         {"THE GAME'S UPDATE", "EDIT TWO", "MY CONFIG"}, "THE GAME'S UPDATE"},
        {"the marked copy: the last edit goes back in its place, not the copy from before the first install",
         {0}, "Copy 1 is the copy the next Full Mod Uninstall puts back at " + dll.string() + ". Once it is deleted, the "
              "copy found changed at the install of ", "from before the Hub's first install", {"EDIT TWO", "MY CONFIG"},
         "EDIT TWO"},
    };
    HeldListing now = held;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string list, question, result;
        bool usable_once_ticked = false;
        test::press_next(Json(HELD_DELETE_SELECTED_VALUE), [&](QDialog* d) {
            list = test::popup_message(d);
            usable_once_ticked = tick_copies(d, c.ticked);
        });
        test::press_next(true, [&](QDialog* d) { question = test::popup_message(d); });
        test::press_next(true, [&](QDialog* d) { result = test::popup_message(d); });
        app->panel->held_copies_button->click();
        ASSERT_TRUE(test::wait_until([&] { return !result.empty() && app->tasks_in_flight() == 0; }));
        test::wait_until_settled(*app);
        EXPECT_TRUE(usable_once_ticked);
        for (const HeldListEntry& e : now.copies) EXPECT_NE(list.find(e.path), std::string::npos) << list;

        // The question lists only the ticked copies, each under its number in the list.
        for (std::size_t i = 0; i < now.copies.size(); ++i) {
            const bool ticked = std::find(c.ticked.begin(), c.ticked.end(), i) != c.ticked.end();
            EXPECT_EQ(question.find("\n   " + now.copies[i].path) != std::string::npos, ticked) << question;
            if (ticked) {
                EXPECT_NE(question.find(std::to_string(i + 1) + ". " + now.copies[i].name), std::string::npos);
            }
        }
        EXPECT_NE(question.find(c.question_has), std::string::npos) << question;
        EXPECT_EQ(question.find(c.question_lacks), std::string::npos) << question;
        EXPECT_EQ(result, "Deleted " + std::string(c.ticked.size() == 1 ? "1 copy." : "copies."));

        // The others stand, the listing after shows them, and the update still goes back first.
        const HeldListing after = list_held_copies({game.string()});
        ASSERT_EQ(after.copies.size(), c.after.size());
        for (std::size_t i = 0; i < c.after.size(); ++i) {
            EXPECT_EQ(test::read_file(after.copies[i].path), c.after[i]) << i;
            EXPECT_EQ(after.copies[i].number, i + 1);
        }
        for (const std::size_t i : c.ticked) EXPECT_FALSE(fs::exists(now.copies[i].path));
        const auto marked = std::find_if(after.copies.begin(), after.copies.end(), [](const HeldListEntry& e) { return e.goes_back; });
        ASSERT_NE(marked, after.copies.end());
        EXPECT_EQ(test::read_file(marked->path), c.goes_back_after);
        if (c.ticked == std::vector<std::size_t>{0}) {
            // The copy the question named is the one the list marks now.
            EXPECT_NE(question.find("goes back there instead: " + marked->path), std::string::npos) << question;
        }
        now = after;
    }
    EXPECT_TRUE(line_shown());
    restore_game_restore_points(game.string());
    EXPECT_EQ(test::read_file(dll), "EDIT TWO");
    EXPECT_EQ(test::read_file(game / "re2_config.ini"), "THE GAME'S CONFIG");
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

// What a confirmation offered, seen before Enter was pressed on it.
struct Offered {
    std::string default_text, default_style, danger_text;
    int defaults = 0;
    bool danger_is_default = false;
};

// Arms: on the next popup, notes its buttons, then presses Enter where the popup has the focus.
void enter_on_next(Offered& seen) {
    test::on_next_popup([&seen](QDialog* d) {
        for (QPushButton* b : test::popup_buttons(d)) {
            if (b->isDefault()) {
                ++seen.defaults;
                seen.default_text = b->text().toStdString();
                seen.default_style = style_name_of(b);
            }
            if (style_name_of(b) == DANGER_BUTTON_STYLE) {
                seen.danger_text = b->text().toStdString();
                seen.danger_is_default = b->isDefault();
            }
        }
        QWidget* target = d->focusWidget() ? d->focusWidget() : d;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        if (d->isVisible()) {
            ADD_FAILURE() << "Enter answered nothing";
            d->close();
        }
    });
}

// Every confirmation that deletes for good offers its keep answer highlighted and as the one
// Enter gives; the answer that deletes is a danger button and never the default.
TEST_F(HeldCopiesWindowTest, EveryConfirmationThatDeletesForGoodKeepsOnEnter) {
    hold_two_copies();
    start();
    app->select_game("RE2");
    ASSERT_TRUE(test::wait_until([&] { return line_shown(); }));
    const struct {
        const char* what;
        const char* keep;
        const char* remove;
        std::function<bool(Offered&)> ask_and_kept;  // true: the answer was the keep one
    } cases[] = {
        {"the held copies' delete", "Keep Them", "Delete Copies",
         [&](Offered& seen) {
             test::press_next(Json(HELD_DELETE_VALUE));
             enter_on_next(seen);
             app->panel->held_copies_button->click();
             return test::wait_until([&] { return app->tasks_in_flight() == 0 && !QApplication::activeModalWidget(); }) &&
                    list_held_copies({game.string()}).copies.size() == 2u;
         }},
        {"a removal's files no record names", UNRECORDED_KEEP, UNRECORDED_REMOVE_ALL,
         [&](Offered& seen) {
             enter_on_next(seen);
             const std::optional<UnrecordedConsent> c = confirm_removal(
                 app->popups(), "Remove it?", "Full Mod Uninstall", {(game / "mine.dll").string()}, {}, game.string());
             return c && c->agreed().empty();
         }},
        {"a delete of a whole folder", "Cancel", "OK",
         [&](Offered& seen) {
             enter_on_next(seen);
             return !app->popups().confirm_delete_for_good("Delete it all?", "Delete Entire Folder", "OK", "Cancel");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Offered seen;
        EXPECT_TRUE(c.ask_and_kept(seen));
        EXPECT_EQ(seen.defaults, 1);
        EXPECT_EQ(seen.default_text, c.keep);
        EXPECT_EQ(seen.default_style, "Accent.TButton");
        EXPECT_EQ(seen.danger_text, c.remove);
        EXPECT_FALSE(seen.danger_is_default);
    }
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

// A copy the delete could not take is said with its own reason, not as one that changed.
TEST(HeldCopiesDeleteResult, SaysWhyEachKeptCopyStays) {
    HeldDeleteResult r;
    r.deleted = {"C:/G/Backup/Dunmere-Hub/X/held/1/dinput8.dll"};
    r.refused = {"C:/G/Backup/Dunmere-Hub/X/held/2/a.dll (The copy C:/G/.../a.dll could not be deleted: in use)"};
    EXPECT_EQ(held_copies_delete_result(r), "Deleted 1 copy.\n\nKept 1 copy:\n" + r.refused[0]);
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
        const HeldListText list = held_copies_list_text("RE2", listing, false);
        for (const std::string& text : {list.intro + "\n" + list.copies.at(0), held_copies_delete_question(listing)}) {
            EXPECT_NE(text.find("; " + c.said + "\n   " + e.path), std::string::npos) << text;
            EXPECT_NE(text.find("1 copy (" + c.said + ")"), std::string::npos) << text;
            for (const char* unit : {" byte", " KB", " MB", " GB"}) EXPECT_EQ(text.find(unit), std::string::npos) << text;
        }
    }
}

}  // namespace
}  // namespace hub
