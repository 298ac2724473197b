// A copy of what stood before the hub's first change is the user's: a second install over a
// name whose file changed since holds today's file beside it, every way back puts one of the two
// back by its rule and names the other, and no kill, start-up pass or earlier build loses either.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>

#include "core/clock.h"
#include "core/digest.h"
#include "core/fs_util.h"
#include "core/held_copies.h"
#include "core/held_listing.h"
#include "core/game_build.h"
#include "core/install_transaction.h"
#include "core/json_file.h"
#include "core/kit_step.h"
#include "platform/platform.h"
#include "core/writers/json_file.h"
#include "core/writers/mod_files.h"
#include "core/placed_record.h"
#include "core/restore_point.h"
#include "lanes/fail_at_step.h"
#include "support/kill_at_step.h"
#include "support/temp_env.h"

namespace fs = std::filesystem;
using hub::Json;
using hub::test::read_file;
using hub::test::snapshot_tree;
using hub::test::write_file;

namespace held_copies_test {

constexpr const char* KEY = "GAME-Framework";
const hub::RestorePointInfo INFO{"Framework", "GAME"};
using Files = std::map<std::string, std::string>;
using Named = std::vector<std::pair<std::string, std::string>>;  // (the game's file, the held copy)

class HeldCopiesTest : public hub::test::HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        fresh_game();
    }
    fs::path library() const { return root() / "lib"; }
    fs::path game() const { return library() / "steamapps" / "common" / "Game"; }
    std::string g() const { return game().string(); }
    void set_build(const std::string& build) {
        write_file(library() / "steamapps" / "appmanifest_100.acf",
                   "\"AppState\"\n{\n\t\"appid\"\t\t\"100\"\n\t\"installdir\"\t\t\"Game\"\n\t\"buildid\"\t\t\"" + build +
                       "\"\n}\n");
    }
    void fresh_game() {
        fs::remove_all(game());
        write_file(game() / "game.exe", "GAME");
        write_file(game() / "dinput8.dll", "original dinput8");
        write_file(game() / "Paks" / "old.pak", "OLD PAK");
        set_build("100");
    }
    // The package: the loader replaced, a plugin added, the old pak removed.
    void install(const std::string& version) {
        write_file(root() / "pkg" / version / "dinput8.dll", version + " dinput8");
        write_file(root() / "pkg" / version / "a.dll", version + " plugin");
        hub::InstallTransaction tx(g(), KEY, INFO);
        tx.copy_file((root() / "pkg" / version / "dinput8.dll").string(), "dinput8.dll");
        tx.copy_file((root() / "pkg" / version / "a.dll").string(), "plugins/a.dll");
        tx.remove_file("Paks/old.pak");
        tx.commit();
    }
    // The files in the held folder that its record does not name as whole copies.
    std::vector<std::string> unrecorded_held() const {
        const fs::path dir = fs::path(hub::get_hub_backup_base(g(), KEY)) / hub::HELD_DIR_NAME;
        std::vector<std::string> out;
        if (!fs::exists(dir)) return out;
        const hub::HeldCopies held(g(), KEY);
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            if (!e.is_regular_file()) continue;
            const bool named = std::any_of(held.copies().begin(), held.copies().end(), [&](const hub::HeldCopy& c) {
                return fs::equivalent(held.path_of(c), e.path());
            });
            if (!named) out.push_back(e.path().string());
        }
        return out;
    }
    // The held folder, and each folder in it, that is empty.
    std::vector<std::string> empty_held_folders() const {
        const fs::path dir = fs::path(hub::get_hub_backup_base(g(), KEY)) / hub::HELD_DIR_NAME;
        std::vector<std::string> out;
        if (!fs::exists(dir)) return out;
        if (fs::is_empty(dir)) out.push_back(dir.string());
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_directory() && fs::is_empty(e.path())) out.push_back(e.path().string());
        return out;
    }
    // Whether some file in the game folder or the hub's backup holds these bytes.
    bool somewhere(const std::string& bytes) const {
        const Files all = snapshot_tree(game());
        return std::any_of(all.begin(), all.end(), [&](const auto& e) { return e.second == bytes; });
    }
};

Named named_in(const Json& answer) {
    Named out;
    const Json held = hub::json_field(answer, hub::HELD_NAMED_FIELD);
    for (const Json& h : held.is_array() ? held : Json::array())
        out.emplace_back(h.value("path", ""), h.value("copy", ""));
    return out;
}
Named named_in(const hub::GameRestoreResult& r) {
    Named out;
    for (const auto& h : r.held) out.emplace_back(h.path, h.copy);
    return out;
}
// Whether the result names a held copy of `rel` holding `bytes`, at a path where it is.
bool names_copy(const Named& named, const std::string& rel, const std::string& bytes) {
    return std::any_of(named.begin(), named.end(), [&](const auto& n) {
        return hub::iends_with(hub::path_utf8(fs::path(n.first)), rel) && fs::exists(n.second) &&
               read_file(n.second) == bytes;
    });
}

struct Change {
    const char* what;
    const char* contents;
    bool game_update;     // the game's build changes with it
    bool today_goes_back; // else the first copy does
};
const Change CHANGES[] = {
    {"a mod rewrites the file", "REWRITTEN BY THE MOD", false, false},
    {"a game update", "UPDATED BY THE GAME", true, true},
    {"the player's edit", "MY OWN EDIT", false, false},
};

struct WayBack {
    const char* what;
    const char* rel;       // the name changed between the installs
    const char* original;  // what stood there before the first install
    bool third_install;    // another install before the way back
    std::function<Named(const std::string&)> restore;
};
const WayBack WAYS[] = {
    {"the restore", "dinput8.dll", "original dinput8", false,
     [](const std::string& r) { return named_in(hub::restore_component(r, KEY)); }},
    {"the full uninstall", "dinput8.dll", "original dinput8", false,
     [](const std::string& r) { return named_in(hub::restore_game_restore_points(r)); }},
    {"a reinstall, then the restore", "dinput8.dll", "original dinput8", true,
     [](const std::string& r) { return named_in(hub::restore_component(r, KEY)); }},
    // A staging that removes the user's file again after their manager put one there.
    {"a second staging, then the full uninstall", "Paks/old.pak", "OLD PAK", false,
     [](const std::string& r) { return named_in(hub::restore_game_restore_points(r)); }},
};

TEST_F(HeldCopiesTest, ASecondInstallHoldsTodaysFileBesideTheFirstCopyAndTheWayBackNamesTheOther) {
    for (const WayBack& way : WAYS) {
        for (const Change& c : CHANGES) {
            SCOPED_TRACE(std::string(way.what) + ": " + c.what);
            fresh_game();
            install("v1");
            write_file(game() / way.rel, c.contents);
            if (c.game_update) set_build("101");
            install("v2");
            if (way.third_install) install("v3");
            const Named named = way.restore(g());
            const std::string in_place = c.today_goes_back ? c.contents : way.original;
            const std::string other = c.today_goes_back ? way.original : c.contents;
            EXPECT_EQ(read_file(game() / way.rel), in_place);
            EXPECT_TRUE(names_copy(named, way.rel, other)) << testing::PrintToString(named);
            EXPECT_FALSE(fs::exists(game() / "plugins"));
            EXPECT_FALSE(hub::manifest_exists(g(), KEY));
            // The copies that did not go back stay through the next start and the next install.
            hub::finish_restore_point_leftovers(g());
            EXPECT_TRUE(names_copy(named, way.rel, other));
            install("v4");
            EXPECT_TRUE(names_copy(named, way.rel, other));
        }
    }
}

// The reinstall moves the changed file into the held store (the name is written next); a failing
// one, killed anywhere in its roll-back too, puts it back.
TEST_F(HeldCopiesTest, AKillAtAnyStepOfTheSecondInstallLosesNeitherCopy) {
    const struct {
        const char* what;
        bool fails;  // the install fails at its end and rolls back
    } installs[] = {{"the second install", false}, {"a second install that fails at its end", true}};
    for (const auto& how : installs)
    for (const Change& c : CHANGES) {
        SCOPED_TRACE(std::string(how.what) + ": " + c.what);
        const auto world = [&] {
            fresh_game();
            install("v1");
            write_file(game() / "dinput8.dll", c.contents);
            if (c.game_update) set_build("101");
        };
        world();
        const auto second = [&] {
            if (!how.fails) return install("v2");
            hub::InstallTransaction::CommitOptions options;
            options.then = [] { throw hub::HubError("stopped"); };
            write_file(root() / "pkg" / "v2" / "dinput8.dll", "v2 dinput8");
            hub::InstallTransaction tx(g(), KEY, INFO);
            tx.copy_file((root() / "pkg" / "v2" / "dinput8.dll").string(), "dinput8.dll");
            try {
                tx.commit(options);
            } catch (const hub::HubError&) {
                // the failure it was made for: the game's file is back
                if (read_file(game() / "dinput8.dll") != c.contents) throw;
            }
        };
        const int steps = hub::test::kill_at_every_step(second, [&](int step) {
            SCOPED_TRACE("killed at step " + std::to_string(step));
            hub::finish_interrupted_restore_work(g());
            EXPECT_TRUE(somewhere("original dinput8"));
            EXPECT_TRUE(somewhere(c.contents));
            EXPECT_EQ(unrecorded_held(), std::vector<std::string>{});
            // A move cut off before the install's own file landed goes back: the name is never empty.
            EXPECT_TRUE(fs::is_regular_file(game() / "dinput8.dll"));
            if (read_file(game() / "dinput8.dll") != c.contents) {
                const hub::HeldCopies held(g(), KEY);
                const auto copies = held.of("dinput8.dll");
                EXPECT_TRUE(std::any_of(copies.begin(), copies.end(), [&](const hub::HeldCopy& h) {
                    return !h.moving && read_file(held.path_of(h)) == c.contents;
                })) << "the changed file is held and named";
            }
            const Named named = named_in(hub::restore_game_restore_points(g()));
            hub::finish_interrupted_restore_work(g());
            for (const std::string& bytes : {std::string("original dinput8"), std::string(c.contents)})
                EXPECT_TRUE(read_file(game() / "dinput8.dll") == bytes || names_copy(named, "dinput8.dll", bytes))
                    << bytes << " " << testing::PrintToString(named);
            world();
        });
        EXPECT_GT(steps, 3);
    }
}

// Where the install writes the name, the changed file is moved in (the same file, read once for
// its digest); where it is only removed, or no rename can take it (another volume), it is copied.
// A failure at any step of that install puts the game's file back and leaves no empty folder.
void refuse_renames_into_held(const char* step, const std::string& path) {
    if (std::string(step) == "rename" && path.find("/held/") != std::string::npos)
        throw fs::filesystem_error("cross-device", path, std::make_error_code(std::errc::cross_device_link));
}

TEST_F(HeldCopiesTest, AReinstallMovesTheChangedFileItWritesOverAndCopiesOneItDoesNot) {
    const struct {
        const char* what;
        const char* rel;
        hub::KitStepHook hook;
        bool moved;
    } cases[] = {
        {"a name the install writes", "dinput8.dll", nullptr, true},
        {"a name the install removes", "Paks/old.pak", nullptr, false},
        {"a rename the volume refuses", "dinput8.dll", &refuse_renames_into_held, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_game();
        install("v1");
        write_file(game() / c.rel, "CHANGED BY THE PLAYER");
        const std::uint64_t id = hub::platform::file_identity((game() / c.rel).string()).index;
        hub::set_kit_step_hook_for_testing(c.hook);
        install("v2");
        hub::set_kit_step_hook_for_testing(nullptr);
        const hub::HeldCopies held(g(), KEY);
        const auto copies = held.of(c.rel);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_FALSE(copies[0].moving);
        EXPECT_EQ(read_file(held.path_of(copies[0])), "CHANGED BY THE PLAYER");
        EXPECT_EQ(copies[0].sha256, hub::sha256_hex("CHANGED BY THE PLAYER", 21));
        EXPECT_EQ(hub::platform::file_identity(held.path_of(copies[0])).index == id, c.moved);
        EXPECT_NE(fs::exists(game() / c.rel) ? read_file(game() / c.rel) : "", "CHANGED BY THE PLAYER");
        const Named named = named_in(hub::restore_game_restore_points(g()));
        EXPECT_TRUE(names_copy(named, c.rel, "CHANGED BY THE PLAYER"));
    }

    const auto world = [&] {
        fresh_game();
        install("v1");
        write_file(game() / "dinput8.dll", "CHANGED BY THE PLAYER");
        fs::permissions(game() / "dinput8.dll", fs::perms::owner_write, fs::perm_options::remove);
    };
    world();
    const int steps = hub::test::fail_at_every_step(
        [&] { install("v2"); },
        [&](int step, const std::string& message) {
            SCOPED_TRACE("failed at step " + std::to_string(step) + ": " + message);
            if (message.empty()) return world();  // a step whose failure the install took and went on
            EXPECT_EQ(read_file(game() / "dinput8.dll"), "CHANGED BY THE PLAYER");
            EXPECT_TRUE(hub::platform::file_is_read_only((game() / "dinput8.dll").string()));
            EXPECT_EQ(read_file(game() / "plugins" / "a.dll"), "v1 plugin");
            EXPECT_TRUE(somewhere("original dinput8"));
            EXPECT_EQ(unrecorded_held(), std::vector<std::string>{});
            EXPECT_EQ(empty_held_folders(), std::vector<std::string>{});
            fs::permissions(game() / "dinput8.dll", fs::perms::owner_write, fs::perm_options::add);
            world();
        });
    EXPECT_GT(steps, 5);
}

// The held folder and its numbered slots are the hub's: a way that takes every copy out of them
// leaves no empty folder behind.
TEST_F(HeldCopiesTest, NoWayThatTakesEveryCopyOutLeavesAnEmptyHeldFolder) {
    const auto held_dir = [&] { return fs::path(hub::get_hub_backup_base(g(), KEY)) / hub::HELD_DIR_NAME; };
    const auto delete_all = [&] {
        const hub::HeldListing listing = hub::list_held_copies({g()});
        EXPECT_FALSE(listing.copies.empty());
        EXPECT_TRUE(hub::delete_held_copies(listing.copies).refused.empty());
    };
    const auto delete_by_hand = [&] {
        const hub::HeldCopies held(g(), KEY);
        for (const hub::HeldCopy& c : held.copies()) fs::remove(held.path_of(c));
    };
    const struct {
        const char* what;
        bool game_update;
        std::function<void()> way;
    } ways[] = {
        {"the restore puts the held copy back", true, [&] { hub::restore_component(g(), KEY); }},
        {"the game-wide restore puts it back", true, [&] { hub::restore_game_restore_points(g()); }},
        {"the restore, then the listing's delete", false,
         [&] {
             hub::restore_component(g(), KEY);
             delete_all();
         }},
        {"the listing's delete while installed", false, delete_all},
        {"the user deletes the copies by hand, then the next start", false,
         [&] {
             delete_by_hand();
             hub::finish_interrupted_restore_work(g());
         }},
        {"the user deletes the copies by hand, then the release", false,
         [&] {
             delete_by_hand();
             hub::release_restore_point(g(), KEY);
         }},
        {"the user deletes the copies by hand, then the game-wide restore", false,
         [&] {
             delete_by_hand();
             hub::restore_game_restore_points(g());
         }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.what);
        fresh_game();
        install("v1");
        write_file(game() / "plugins" / "a.dll", "MY PLUGIN EDIT");  // held in a slot's subfolder
        write_file(game() / "dinput8.dll", "UPDATED BY THE GAME");
        if (w.game_update) set_build("101");
        install("v2");
        ASSERT_TRUE(fs::exists(held_dir()));
        w.way();
        EXPECT_EQ(empty_held_folders(), std::vector<std::string>{});
        if (w.game_update) {
            EXPECT_EQ(read_file(game() / "dinput8.dll"), "UPDATED BY THE GAME");
        }
    }
}

// A failed second install leaves the game as it was and both copies held.
TEST_F(HeldCopiesTest, AFailedSecondInstallLeavesBothCopies) {
    install("v1");
    write_file(game() / "dinput8.dll", "REWRITTEN BY THE MOD");
    write_file(root() / "pkg" / "bad" / "dinput8.dll", "bad dinput8");
    hub::InstallTransaction tx(g(), KEY, INFO);
    tx.copy_file((root() / "pkg" / "bad" / "dinput8.dll").string(), "dinput8.dll");
    hub::InstallTransaction::CommitOptions options;
    options.then = [] { throw hub::HubError("stopped"); };
    EXPECT_THROW(tx.commit(options), hub::HubError);
    EXPECT_EQ(read_file(game() / "dinput8.dll"), "REWRITTEN BY THE MOD");
    EXPECT_TRUE(somewhere("original dinput8"));
    hub::finish_interrupted_restore_work(g());
    const Json answer = hub::restore_component(g(), KEY);
    EXPECT_EQ(read_file(game() / "dinput8.dll"), "REWRITTEN BY THE MOD");  // kept: not the hub's
    EXPECT_TRUE(names_copy(named_in(answer), "dinput8.dll", "original dinput8"));
}

// An earlier build takes a record that is not restorable for a finished restore and deletes its
// "latest", "staging", temporary saves and manifest, then the folder once empty.
void earlier_builds_clean_up(const fs::path& game) {
    const fs::path hub_dir = game / "Backup" / "Dunmere-Hub";
    if (!fs::is_directory(hub_dir)) return;
    for (const auto& entry : fs::directory_iterator(hub_dir)) {
        const fs::path base = entry.path();
        const Json m = hub::load_json_file((base / "manifest.json").string(), Json());
        const bool restored = m.is_object() && m.contains("restore_available") && m["restore_available"] == false;
        if (!restored && fs::exists(base / "manifest.json")) continue;
        fs::remove_all(base / "latest");
        fs::remove_all(base / "staging");
        for (const auto& f : fs::directory_iterator(base))
            if (hub::is_save_temp_name(f.path().filename().string())) fs::remove(f.path());
        fs::remove(base / "manifest.json");
        std::error_code ec;
        fs::remove(base, ec);  // only when empty
    }
}

TEST_F(HeldCopiesTest, AnEarlierBuildLeavesTheKeptAndHeldCopiesAlone) {
    const struct {
        const char* what;
        bool reinstall;
    } cases[] = {{"a restore kept a changed file", false}, {"a reinstall held a changed file, then the restore", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_game();
        install("v1");
        write_file(game() / "dinput8.dll", "MY OWN EDIT");
        if (c.reinstall) install("v2");
        hub::restore_component(g(), KEY);
        earlier_builds_clean_up(game());
        EXPECT_TRUE(somewhere("original dinput8"));
        EXPECT_TRUE(somewhere("MY OWN EDIT"));
    }
}

TEST_F(HeldCopiesTest, TheGameBuildIsReadFromTheStoresManifest) {
    EXPECT_EQ(hub::game_build_of(g()), "100");
    set_build("2024");
    EXPECT_EQ(hub::game_build_of(g()), "2024");
    EXPECT_EQ(hub::game_build_of((root() / "elsewhere").string()), "");
    const fs::path epic_game = root() / "Epic" / "Game";
    fs::create_directories(epic_game);
    set_env("ORVANDEL_HUB_SYSTEM_ROOT", system_root().string());
    write_file(system_root() / "ProgramData" / "Epic" / "EpicGamesLauncher" / "Data" / "Manifests" / "A.item",
               Json{{"InstallLocation", epic_game.string()}, {"AppVersionString", "1.2.3"}}.dump());
    EXPECT_EQ(hub::game_build_of(epic_game.string()), "1.2.3");
}

// A copy the hub holds whose file the user deleted by hand stays, and the next start says so
// once: not again at the start after, and again only after the file came back and went.
TEST_F(HeldCopiesTest, ACopyWhoseFileTheUserDeletedStaysAndIsSaidOnce) {
    install("v1");
    write_file(game() / "dinput8.dll", "UPDATED BY THE GAME");
    const Json answer = hub::restore_component(g(), KEY);
    const std::vector<hub::KeptFile> kept = hub::restore_kept(answer);
    ASSERT_EQ(kept.size(), 1u);
    const std::string copy = kept[0].copy;
    ASSERT_EQ(read_file(copy), "original dinput8");
    fs::remove(game() / "dinput8.dll");

    const auto next_start = [&] {
        std::vector<std::string> said;
        hub::finish_restore_point_leftovers(g(), std::nullopt, &said);
        return said;
    };
    const std::vector<std::string> said = next_start();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].rfind(copy + " (", 0), 0u) << said[0];
    EXPECT_NE(said[0].find("no longer in the game folder"), std::string::npos) << said[0];
    EXPECT_TRUE(next_start().empty()) << "said again";
    EXPECT_EQ(read_file(copy), "original dinput8");

    write_file(game() / "dinput8.dll", "THE PLAYER'S OWN AGAIN");
    EXPECT_TRUE(next_start().empty());
    fs::remove(game() / "dinput8.dll");
    EXPECT_EQ(next_start().size(), 1u);
    EXPECT_EQ(read_file(copy), "original dinput8");
}

// A record of held copies the hub did not write as it stands: whatever it names, the next start,
// the full uninstall and the next reinstalls touch nothing of the user's.
TEST_F(HeldCopiesTest, AHostileHeldStoreTouchesNothingOfTheUsers) {
    const fs::path docs = home() / "Documents";
    const auto base = [&] { return fs::path(hub::get_hub_backup_base(g(), KEY)); };
    const auto record = [&] { return hub::load_json_file((base() / hub::HELD_RECORD_FILE).string(), Json()); };
    const auto save_record = [&](const Json& j) { write_file(base() / hub::HELD_RECORD_FILE, j.dump()); };
    const auto entry = [](const std::string& copy, const std::string& bytes) {
        return Json{{"copy", copy}, {"sha256", hub::sha256_hex(bytes.data(), bytes.size())}, {"size", bytes.size()}};
    };
    struct Case {
        const char* what;
        std::function<void()> make;  // after one install and one held copy ("MY OWN EDIT" at held/1)
        std::vector<std::pair<fs::path, std::string>> stays;
        bool reinstalls;  // two more reinstalls over changed files
    };
    const Case cases[] = {
        {"a slot that is a link to the user's Documents",
         [&] {
             write_file(docs / "notes.txt", "MY NOTES");
             write_file(game() / "notes.txt", "MY NOTES");
             fs::create_directory_symlink(docs, base() / "held" / "7");
             Json j = record();
             j["held_copies"]["notes.txt"] = Json::array({entry("held/7/notes.txt", "MY NOTES")});
             save_record(j);
         },
         {{docs / "notes.txt", "MY NOTES"}},
         false},
        {"a link to the user's Documents inside a slot",
         [&] {
             write_file(docs / "notes.txt", "MY NOTES");
             write_file(game() / "sub" / "notes.txt", "MY NOTES");
             fs::create_directories(base() / "held" / "8");
             fs::create_directory_symlink(docs, base() / "held" / "8" / "sub");
             Json j = record();
             j["held_copies"]["sub/notes.txt"] = Json::array({entry("held/8/sub/notes.txt", "MY NOTES")});
             save_record(j);
         },
         {{docs / "notes.txt", "MY NOTES"}},
         false},
        {"the only copy's entry twice",
         [&] {
             Json j = record();
             Json& list = j["held_copies"]["dinput8.dll"];
             list.push_back(list[0]);
             save_record(j);
         },
         {},
         false},
        {"a digest that is not the copy's",
         [&] {
             write_file(game() / "dinput8.dll", "NOT MY OWN EDIT");
             const std::string other = read_file(game() / "dinput8.dll");
             Json j = record();
             j["held_copies"]["dinput8.dll"][0]["sha256"] = hub::sha256_hex(other.data(), other.size());
             j["held_copies"]["dinput8.dll"][0]["size"] = other.size();
             save_record(j);
             write_file(base() / "held" / "1" / "dinput8.dll", "MY OWN EDIT+++X");  // the same size, other bytes
         },
         {{fs::path("held/1/dinput8.dll"), "MY OWN EDIT+++X"}},
         false},
        {"an 18-digit slot",
         [&] {
             write_file(base() / "held" / "999999999999999999" / "x.dll", "IN A HUGE SLOT");
             Json j = record();
             j["held_copies"]["x.dll"] = Json::array({entry("held/999999999999999999/x.dll", "IN A HUGE SLOT")});
             save_record(j);
         },
         {{fs::path("held/999999999999999999/x.dll"), "IN A HUGE SLOT"}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_game();
        fs::remove_all(docs);
        install("v1");
        write_file(game() / "dinput8.dll", "MY OWN EDIT");
        install("v2");
        ASSERT_EQ(read_file(base() / "held" / "1" / "dinput8.dll"), "MY OWN EDIT");
        c.make();
        std::vector<std::string> said, said_again;
        hub::finish_restore_point_leftovers(g(), std::nullopt, &said);
        hub::finish_restore_point_leftovers(g(), std::nullopt, &said_again);
        // An entry refused (a link, a slot the hub does not number) is said once.
        const bool refused = std::string(c.what).find("link") != std::string::npos || c.reinstalls;
        EXPECT_EQ(said.size(), refused ? 1u : 0u) << testing::PrintToString(said);
        EXPECT_TRUE(said_again.empty()) << testing::PrintToString(said_again);
        if (c.reinstalls)
            for (const char* edit : {"FIRST CHANGE", "SECOND CHANGE"}) {
                write_file(game() / "dinput8.dll", edit);
                install("v3");
            }
        hub::restore_game_restore_points(g());
        hub::finish_restore_point_leftovers(g());
        for (const auto& [where, bytes] : c.stays) {
            const fs::path at = where.is_absolute() ? where : base() / where;
            ASSERT_TRUE(fs::exists(at)) << at;
            EXPECT_EQ(read_file(at), bytes) << at;
        }
        for (const char* bytes : {"original dinput8", "MY OWN EDIT"})
            EXPECT_TRUE(somewhere(bytes) || (std::string(c.what) == "a digest that is not the copy's" &&
                                             std::string(bytes) == "MY OWN EDIT"))
                << bytes;
        if (c.reinstalls) {
            for (const char* bytes : {"FIRST CHANGE", "SECOND CHANGE"}) EXPECT_TRUE(somewhere(bytes)) << bytes;
        }
    }
}

// Each held copy is named for what it is, in the order taken, once under the note's heading, and
// the note says which copy went back only where one did; a name the game had no file at gets no
// held copy back, whatever the build did.
TEST_F(HeldCopiesTest, EachHeldCopyIsNamedForWhatItIsAndANameTheGameNeverHadStaysEmpty) {
    struct Case {
        const char* what;
        const char* rel;
        std::vector<const char*> changes;  // each followed by a reinstall
        bool game_update;                  // the build changes with the first change
        const char* in_place;              // after the full uninstall; nullptr: nothing there
        std::vector<std::string> named;    // what each named copy is, in order ("<date>" for its date)
        const char* came_back;             // which copy the note says went back; nullptr: none
    };
    const Case cases[] = {
        {"the game updates a file the hub replaced", "dinput8.dll", {"UPDATED BY THE GAME"}, true,
         "UPDATED BY THE GAME", {"from before the Hub's first install"},
         "the copy it found changed after the game's update to the build it has now"},
        {"a mod rewrites a file the hub replaced", "dinput8.dll", {"REWRITTEN BY THE MOD"}, false,
         "original dinput8", {"found changed at the install of <date>"}, "the copy from before its first install"},
        {"two edits, two reinstalls", "dinput8.dll", {"MY FIRST EDIT", "MY SECOND EDIT"}, false, "original dinput8",
         {"found changed at the install of <date>", "found changed at the install of <date>"},
         "the copy from before its first install"},
        {"the hub's plugin updated by its own updater", "plugins/a.dll", {"PLUGIN'S OWN UPDATE"}, false, nullptr,
         {"found changed at the install of <date>"}, nullptr},
        {"a newer file by hand at a name the hub added, then a game update", "plugins/a.dll", {"NEWER BY HAND"},
         true, nullptr, {"found changed at the install of <date> after the game's update to build 101"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_game();
        install("v1");
        const double before = hub::now_epoch();
        for (const char* change : c.changes) {
            write_file(game() / c.rel, change);
            if (c.game_update) set_build("101");
            install("v2");
        }
        const hub::GameRestoreResult r = hub::restore_game_restore_points(g());
        if (c.in_place) {
            EXPECT_EQ(read_file(game() / c.rel), c.in_place);
        } else {
            EXPECT_FALSE(fs::exists(game() / c.rel));
        }
        ASSERT_EQ(r.held.size(), c.named.size()) << testing::PrintToString(named_in(r));
        const std::string note = hub::held_files_note(r.held);
        double last = 0;
        for (std::size_t i = 0; i < c.named.size(); ++i) {
            const hub::HeldFile& h = r.held[i];
            std::string want = c.named[i];
            if (const std::size_t at = want.find("<date>"); at != std::string::npos) {
                want.replace(at, 6, hub::held_date_text(h.taken_at));
                EXPECT_GE(h.taken_at, before);
                EXPECT_GE(h.taken_at, last) << "not in the order taken";
                last = h.taken_at;
            }
            EXPECT_EQ(hub::held_copy_what(h), want);
            EXPECT_EQ(hub::held_file_text(h), "The Hub keeps the copy of " + h.path + " " + want + " at " + h.copy + ".");
            EXPECT_NE(note.find("\n" + h.path + ": the copy " + want + ", at " + h.copy), std::string::npos) << note;
        }
        EXPECT_EQ(note.find("The Hub keeps the copy of"), std::string::npos) << note;
        if (c.came_back) {
            EXPECT_EQ(note.rfind(std::string("\n\nWhere the Hub held more than one copy of a file, it put back ") +
                                     c.came_back + ". It keeps these copies until you delete them:\n",
                                 0),
                      0u)
                << note;
        } else {
            EXPECT_EQ(note.rfind("\n\nThe Hub keeps these copies until you delete them:\n", 0), 0u) << note;
        }
        // The listing the user is shown holds the same copies, in the same order, with their sizes.
        const std::vector<hub::HeldListEntry> listed = hub::list_held_copies({g()}).copies;
        ASSERT_EQ(listed.size(), r.held.size());
        for (std::size_t i = 0; i < listed.size(); ++i) {
            EXPECT_TRUE(hub::same_path(listed[i].path, r.held[i].copy));
            EXPECT_EQ(listed[i].size, fs::file_size(listed[i].path));
            EXPECT_EQ(listed[i].what, hub::held_copy_what(r.held[i]));
        }
    }
}

// Only the user's word deletes a held copy, one at a time, and never through a link.
TEST_F(HeldCopiesTest, TheUsersWordDeletesOneHeldCopyAndNoLinkIsFollowed) {
    install("v1");
    for (const char* edit : {"MY FIRST EDIT", "MY SECOND EDIT"}) {
        write_file(game() / "dinput8.dll", edit);
        install("v2");
    }
    hub::restore_game_restore_points(g());
    std::vector<hub::HeldListEntry> listed = hub::list_held_copies({g()}).copies;
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(read_file(listed[0].path), "MY FIRST EDIT");
    EXPECT_EQ(hub::delete_held_copies({listed[0]}).deleted.size(), 1u);
    EXPECT_FALSE(fs::exists(listed[0].path));
    EXPECT_EQ(hub::delete_held_copies({listed[0]}).refused.size(), 1u);  // gone already
    ASSERT_EQ(hub::list_held_copies({g()}).copies.size(), 1u);
    EXPECT_EQ(read_file(hub::list_held_copies({g()}).copies[0].path), "MY SECOND EDIT");

    // Its slot replaced by a link to the user's Documents after the listing was read.
    const fs::path slot = fs::path(listed[1].path).parent_path();
    const fs::path docs = home() / "Documents";
    write_file(docs / "dinput8.dll", "THE USER'S OWN");
    fs::remove_all(slot);
    fs::create_directory_symlink(docs, slot);
    const hub::HeldDeleteResult through_link = hub::delete_held_copies({listed[1]});
    EXPECT_TRUE(through_link.deleted.empty());
    EXPECT_EQ(through_link.refused.size(), 1u);
    EXPECT_EQ(read_file(docs / "dinput8.dll"), "THE USER'S OWN");
}

namespace {
std::string watched_file;
int watched_reads = 0;
void count_reads(const std::string& path) {
    if (hub::same_path(path, watched_file)) ++watched_reads;
}
}  // namespace

// Three held copies of the size of the game's file: a start reads that file at most once, and
// not at all while it shows the size and write time of the hub's word or of the last look.
TEST_F(HeldCopiesTest, AStartReadsTheGamesFileAtMostOnceAndNotWhereItsTimeProvesIt) {
    hub::set_write_time_resolution_for_testing(1);
    install("v1");
    int hours_ago = 4;
    for (const char* edit : {"EDIT NUMBER ONE!", "EDIT NUMBER TWO!", "EDIT NUMBER 3!!!"}) {
        write_file(game() / "dinput8.dll", edit);
        // The player's edit and the download are never written in one tick of the clock, and a
        // copy keeps its file's time: each edit has a time of its own here too.
        fs::last_write_time(game() / "dinput8.dll", fs::file_time_type::clock::now() - std::chrono::hours(hours_ago--));
        install("version4");  // "version4 dinput8": the copies' size
    }
    ASSERT_EQ(hub::list_held_copies({g()}).copies.size(), 3u);
    watched_file = (game() / "dinput8.dll").string();
    watched_reads = 0;
    hub::set_file_digest_observer_for_testing(count_reads);
    const auto start = [&] {
        watched_reads = 0;
        hub::finish_restore_point_leftovers(g());
        return watched_reads;
    };
    EXPECT_EQ(start(), 0) << "the hub's own file, proved by its word";
    hub::set_file_digest_observer_for_testing(nullptr);
    hub::restore_game_restore_points(g());
    ASSERT_EQ(read_file(game() / "dinput8.dll"), "original dinput8");
    hub::set_file_digest_observer_for_testing(count_reads);
    EXPECT_LE(start(), 1);
    EXPECT_EQ(start(), 0) << "unchanged since the last look";
    EXPECT_EQ(hub::list_held_copies({g()}).copies.size(), 3u);
    // A change shows: the file equal to a held copy again lets that copy go.
    write_file(game() / "dinput8.dll", "EDIT NUMBER TWO!");
    EXPECT_EQ(start(), 1);
    EXPECT_EQ(hub::list_held_copies({g()}).copies.size(), 2u);
    hub::set_file_digest_observer_for_testing(nullptr);
    hub::set_write_time_resolution_for_testing(std::nullopt);
}

// What a reinstall calls to hold a changed file: the same bytes are held once for a name, and a
// move given the digest reads the game's file not at all.
TEST_F(HeldCopiesTest, AChangedFileIsHeldOnceAndAMoveGivenItsDigestReadsNothing) {
    install("v1");
    write_file(game() / "dinput8.dll", "MY OWN EDIT");
    install("v2");  // held: "MY OWN EDIT"
    const std::string first = (fs::path(hub::get_restore_latest_dir(g(), KEY)) / "dinput8.dll").string();
    struct Case {
        const char* what;
        const char* bytes;
        bool move;
        bool held;
    };
    const Case cases[] = {
        {"the bytes of a held copy", "MY OWN EDIT", false, false},
        {"the bytes of the first copy", "original dinput8", true, false},
        {"new bytes, copied", "ANOTHER EDIT", false, true},
        {"new bytes, moved", "A THIRD EDIT", true, true},
    };
    watched_file = (game() / "dinput8.dll").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(game() / "dinput8.dll", c.bytes);
        const std::string sha = hub::sha256_hex(c.bytes, std::string(c.bytes).size());
        hub::HeldCopies held(g(), KEY);
        const std::size_t before = held.copies().size();
        watched_reads = 0;
        hub::set_file_digest_observer_for_testing(count_reads);
        const std::optional<hub::HeldCopy> taken = held.hold_changed("dinput8.dll", watched_file, "100", sha, first, c.move);
        hub::set_file_digest_observer_for_testing(nullptr);
        EXPECT_EQ(watched_reads, 0);
        EXPECT_EQ(taken.has_value(), c.held);
        EXPECT_EQ(hub::HeldCopies(g(), KEY).copies().size(), before + (c.held ? 1 : 0));
        EXPECT_EQ(fs::exists(game() / "dinput8.dll"), !(c.held && c.move));
        if (taken) {
            EXPECT_EQ(read_file(held.path_of(*taken)), c.bytes);
            EXPECT_EQ(taken->sha256, sha);
            EXPECT_EQ(held.named(*taken).kind, hub::HeldKind::FoundChanged);
        }
    }
}

// A record of copies a restore kept (an earlier version of this build's): the copies it holds
// from it are named for what they are, the game's files from before the hub's first install.
TEST_F(HeldCopiesTest, ACopyHeldFromAKeptRecordIsNamedAsFromBeforeTheFirstInstall) {
    install("v1");
    write_file(game() / "dinput8.dll", "MY OWN EDIT");
    const std::string manifest = hub::get_restore_manifest_path(g(), KEY);
    Json m = hub::load_json_file(manifest, Json());
    m[hub::KEPT_BY_RESTORE_FIELD] = true;
    m["restore_available"] = false;
    m["overwritten_files"] = Json::array({"dinput8.dll"});
    m["new_files"] = m["removed_files"] = Json::array();
    m.erase(hub::PLACED_FILES_FIELD);
    hub::save_json_file(manifest, m);
    const Json answer = hub::restore_component(g(), KEY);
    const Json named = hub::json_field(answer, hub::HELD_NAMED_FIELD);
    ASSERT_TRUE(named.is_array());
    ASSERT_EQ(named.size(), 1u);
    const std::optional<hub::HeldFile> held = hub::held_file_of_entry(named[0]);
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(read_file(held->copy), "original dinput8");
    EXPECT_EQ(held->kind, hub::HeldKind::BeforeFirstInstall);
    EXPECT_EQ(hub::held_copy_what(*held), "from before the Hub's first install");
}


namespace {
// A path another program holds open: its removal fails as Windows fails it.
std::string busy_path;
std::error_code busy_removal(const std::string& path) {
    if (!busy_path.empty() && hub::same_path(path, busy_path)) return std::make_error_code(std::errc::device_or_resource_busy);
    return {};
}
}  // namespace

// A delete on the user's word that cannot take a copy, or its folder, keeps the copy and says
// why, and leaves no empty folder of the held store for good: the next start takes what the
// delete could not.
TEST_F(HeldCopiesTest, ADeleteThatMeetsAFileOrFolderHeldOpenLeavesNoEmptyHeldFolder) {
    const struct {
        const char* what;
        bool copy_held_open;  // else the folder the plugin's copy stands in
    } cases[] = {{"the plugin's copy held open", true}, {"the folder of the plugin's copy held open", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_game();
        install("v1");
        write_file(game() / "dinput8.dll", "MY OWN EDIT");
        write_file(game() / "plugins" / "a.dll", "MY PLUGIN EDIT");
        install("v2");
        const hub::HeldListing l = hub::list_held_copies({g()});
        ASSERT_EQ(l.copies.size(), 2u);
        const auto plugin = std::find_if(l.copies.begin(), l.copies.end(),
                                         [](const hub::HeldListEntry& e) { return e.name == "plugins/a.dll"; });
        ASSERT_NE(plugin, l.copies.end());
        busy_path = c.copy_held_open ? plugin->path : fs::path(plugin->path).parent_path().string();
        hub::set_removal_fault_for_testing(&busy_removal);
        const hub::HeldDeleteResult r = hub::delete_held_copies(l.copies);
        hub::set_removal_fault_for_testing(nullptr);
        busy_path.clear();
        if (c.copy_held_open) {
            EXPECT_EQ(r.deleted.size(), 1u);
            ASSERT_EQ(r.refused.size(), 1u);
            EXPECT_EQ(r.refused[0].rfind(plugin->path + " (", 0), 0u) << r.refused[0];
            EXPECT_NE(r.refused[0].find("could not be deleted"), std::string::npos) << r.refused[0];
            EXPECT_EQ(read_file(plugin->path), "MY PLUGIN EDIT");
            EXPECT_EQ(hub::list_held_copies({g()}).copies.size(), 1u);
        } else {
            EXPECT_EQ(r.deleted.size(), 2u);
            EXPECT_TRUE(r.refused.empty());
        }
        hub::finish_interrupted_restore_work(g());
        EXPECT_EQ(empty_held_folders(), std::vector<std::string>{});
        EXPECT_EQ(unrecorded_held(), std::vector<std::string>{});
        EXPECT_EQ(hub::list_held_copies({g()}).copies.size(), c.copy_held_open ? 1u : 0u);
    }
}


// A held record that names a slot behind a link outlives no full uninstall unnamed: while the
// link stands the record stays and the uninstall says so; once nothing it names stands, the
// record goes with the hub's part of "Backup".
TEST_F(HeldCopiesTest, AHeldRecordThatNamesASlotBehindALinkIsNamedOrGoes) {
    const fs::path docs = home() / "Documents";
    const fs::path base = fs::path(hub::get_hub_backup_base(g(), KEY));
    const fs::path slot = base / "held" / "7";
    const struct {
        const char* what;
        bool link_goes_before;  // the user takes the link away before the full uninstall
        bool link_goes_after;   // ... after it, then a second full uninstall
    } cases[] = {{"the link stands", false, false},
                 {"the link taken away before the full uninstall", true, false},
                 {"the link taken away after it, then a second full uninstall", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_game();
        fs::remove_all(docs);
        install("v1");
        write_file(game() / "dinput8.dll", "MY OWN EDIT");
        install("v2");
        ASSERT_TRUE(hub::delete_held_copies(hub::list_held_copies({g()}).copies).refused.empty());
        write_file(docs / "notes.txt", "MY NOTES");
        fs::create_directories(slot.parent_path());
        fs::create_directory_symlink(docs, slot);
        write_file(base / hub::HELD_RECORD_FILE,
                   Json{{"held_copies",
                         {{"notes.txt", Json::array({Json{{"copy", "held/7/notes.txt"},
                                                          {"sha256", hub::sha256_hex("MY NOTES", 8)},
                                                          {"size", 8}}})}}}}
                       .dump());
        if (c.link_goes_before) fs::remove(slot);
        hub::GameRestoreResult r = hub::restore_game_restore_points(g());
        if (c.link_goes_after) {
            fs::remove(slot);
            r = hub::restore_game_restore_points(g());
        }
        EXPECT_EQ(read_file(game() / "dinput8.dll"), "original dinput8");
        EXPECT_EQ(read_file(docs / "notes.txt"), "MY NOTES");
        const bool stands = !c.link_goes_before && !c.link_goes_after;
        EXPECT_EQ(fs::exists(base / hub::HELD_RECORD_FILE), stands);
        EXPECT_EQ(fs::exists(game() / "Backup"), stands);
        const bool named = std::any_of(r.failed.begin(), r.failed.end(), [&](const std::string& f) {
            return f.rfind((slot / "notes.txt").string() + " (", 0) == 0 && f.find("link") != std::string::npos;
        });
        EXPECT_EQ(named, stands) << testing::PrintToString(r.failed);
        if (!stands) {
            EXPECT_TRUE(r.failed.empty()) << testing::PrintToString(r.failed);
        }
    }
}

}  // namespace held_copies_test

namespace held_copies_test {
namespace {

// The note says the game's update went back only where it did: a copy taken at the install right
// after the build changed. A file the player changed, kept by one full uninstall and installed
// over again, goes back at the next with the first copy held from the round before; with no
// build, or the same one, that is no update. Where the update's copy was deleted, the player's
// edit taken after it under the same build goes back, and is no update either.
TEST_F(HeldCopiesTest, TheNoteSaysTheUpdateWentBackOnlyWhereABuildChanged) {
    const std::string lead = "\n\nWhere the Hub held more than one copy of a file, it put back ";
    const std::string update = "the copy it found changed after the game's update to the build it has now";
    struct Case {
        const char* what;
        const char* build_after_edit;  // nullptr: no build known at all
        bool kept_then_again;          // a full uninstall keeps the edit, then the hub installs again
        const char* edit_after;        // a second edit and reinstall under the same build; nullptr: none
        bool delete_first_change;      // the user deletes the copy of the first change before the removal
        const char* in_place;          // after the full uninstall
        const char* came_back;
    };
    const Case cases[] = {
        {"no build, kept and installed again", nullptr, true, nullptr, false, "MY EDIT", "one of them"},
        {"no build, edited twice", nullptr, false, "MY SECOND EDIT", false, "original dinput8",
         "the copy from before its first install"},
        {"the same build, kept and installed again", "100", true, nullptr, false, "MY EDIT", "one of them"},
        {"a game update, installed again", "101", false, nullptr, false, "MY EDIT", update.c_str()},
        {"a game update, then an edit: the update goes back", "101", false, "MY SECOND EDIT", false, "MY EDIT",
         update.c_str()},
        {"a game update's copy deleted: the edit after it goes back", "101", false, "MY SECOND EDIT", true,
         "MY SECOND EDIT", "one of them"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_game();
        if (!c.build_after_edit) fs::remove(library() / "steamapps" / "appmanifest_100.acf");
        install("v1");
        write_file(game() / "dinput8.dll", "MY EDIT");
        if (c.build_after_edit) set_build(c.build_after_edit);
        if (c.kept_then_again) hub::restore_game_restore_points(g());
        install("v2");
        if (c.edit_after) {
            write_file(game() / "dinput8.dll", c.edit_after);
            install("v3");
        }
        if (c.delete_first_change) {
            std::vector<hub::HeldListEntry> gone;
            for (const hub::HeldListEntry& e : hub::list_held_copies({g()}).copies)
                if (read_file(e.path) == "MY EDIT") gone.push_back(e);
            ASSERT_EQ(gone.size(), 1u);
            ASSERT_EQ(hub::delete_held_copies(gone).deleted.size(), 1u);
        }
        const hub::GameRestoreResult r = hub::restore_game_restore_points(g());
        EXPECT_EQ(read_file(game() / "dinput8.dll"), c.in_place);
        const std::string note = hub::held_files_note(r.held);
        EXPECT_EQ(note.rfind(lead + c.came_back + ".", 0), 0u) << note;
        // The first copy, where it did not go back, is held and named as what it is.
        if (std::string(c.in_place) != "original dinput8") {
            EXPECT_NE(note.find("the copy from before the Hub's first install"), std::string::npos) << note;
        }
    }
}

}  // namespace
}  // namespace held_copies_test
