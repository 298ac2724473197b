// What stands at a name the hub recorded may have changed since the install: a game update, the
// player's edit, a file put where the hub removed one. Every way back keeps such a file, and
// names it with where its earlier copy is; a reinstall holds it beside the first copy, which goes
// back (the game's build is not known here), and names it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>

#include "core/digest.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/held_copies.h"
#include "core/install_transaction.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/placed_record.h"
#include "core/restore_point.h"
#include "core/writers/json_file.h"
#include "core/writers/mod_files.h"
#include "platform/platform.h"
#include "support/kill_at_step.h"
#include "support/temp_env.h"

namespace fs = std::filesystem;
using hub::Json;
using hub::test::read_file;
using hub::test::snapshot_tree;
using hub::test::write_file;

namespace {

constexpr const char* KEY = "GAME-Framework";
const hub::RestorePointInfo INFO{"Framework", "GAME"};
using Files = std::map<std::string, std::string>;

std::vector<std::string> g_digested;
void note_digested(const std::string& path) { g_digested.push_back(path); }

std::error_code refuse_removing_the_loader_copy(const std::string& path) {
    if (path.find("Dunmere-Hub") != std::string::npos && hub::iends_with(path, "dinput8.dll"))
        return std::make_error_code(std::errc::permission_denied);
    return {};
}

class ChangedSinceInstallTest : public hub::test::HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        fresh_game();
    }
    void fresh_game() {
        fs::remove_all(game());
        write_file(game() / "game.exe", "GAME");
        write_file(game() / "dinput8.dll", "original dinput8");
        write_file(game() / "Paks" / "old.pak", "OLD PAK");
    }
    void TearDown() override {
        hub::set_removal_fault_for_testing(nullptr);
        hub::set_write_time_resolution_for_testing(std::nullopt);
        hub::set_file_digest_observer_for_testing(nullptr);
        HubTest::TearDown();
    }
    fs::path game() const { return root() / "game"; }
    std::string g() const { return game().string(); }
    fs::path latest() const { return game() / "Backup" / "Dunmere-Hub" / KEY / "latest"; }
    Files game_files() const {
        Files t = snapshot_tree(game());
        std::erase_if(t, [](const auto& e) { return e.first.rfind("Backup", 0) == 0; });
        return t;
    }

    // The package: the loader replaced, a plugin added, the old pak removed.
    Json install(const std::string& version, const std::string& component = KEY,
                 const std::function<void()>& then = nullptr, std::vector<hub::HeldFile>* held = nullptr) {
        write_file(root() / "pkg" / version / "dinput8.dll", version + " dinput8");
        write_file(root() / "pkg" / version / "a.dll", version + " plugin");
        hub::InstallTransaction tx(g(), component, INFO);
        tx.copy_file((root() / "pkg" / version / "dinput8.dll").string(), "dinput8.dll");
        tx.copy_file((root() / "pkg" / version / "a.dll").string(), "plugins/a.dll");
        tx.remove_file("Paks/old.pak");
        hub::InstallTransaction::CommitOptions options;
        options.then = then;
        const Json done = tx.commit(options);
        if (held) *held = tx.held_files();
        return done;
    }
};

struct Change {
    const char* what;
    const char* rel;        // the file changed after the install
    const char* contents;   // what it holds then
    bool kept;              // the way back keeps it
    bool copy_named;        // the result names the copy from before the install
    // Of the same size, within the volume's time resolution of the copy (a 2 s volume, the
    // change made in the same tick): its write time is the one the copy left.
    bool same_tick = false;
};
const Change CHANGES[] = {
    {"a game update of a file the package replaced", "dinput8.dll", "UPDATED BY THE GAME", true, true},
    {"the player's edit of a file the package added", "plugins/a.dll", "MY TUNED PLUGIN", true, false},
    {"a file put where the hub removed one", "Paks/old.pak", "NEW PAK FROM THE UPDATE", true, true},
    {"the hub's file rewritten with the same bytes", "dinput8.dll", "v1 dinput8", false, false},
    {"one digit of a setting, in the same tick", "plugins/a.dll", "v7 plugin", true, false, true},
    {"a patch of the same length, in the same tick", "dinput8.dll", "v1 dinpXt8", true, true, true},
};
// Two seconds in the platform's write-time ticks (FAT's resolution).
constexpr std::int64_t TWO_SECONDS_OF_TICKS = 2'000'000'000;

// A change that leaves the file's write time as the copy left it.
void write_in_the_same_tick(const fs::path& file, const std::string& contents) {
    const auto when = fs::last_write_time(file);
    write_file(file, contents);
    fs::last_write_time(file, when);
}

TEST_F(ChangedSinceInstallTest, EveryWayBackKeepsAFileChangedSinceTheInstallAndNamesIt) {
    const Files before = game_files();
    struct Way {
        const char* what;
        bool reinstall_first;
        std::function<std::vector<hub::KeptFile>(const std::string& game_root)> restore;
    };
    // A kept file is named as kept, never among the failures or the clean-up left.
    const auto restore_one = [](const std::string& r) {
        const Json answer = hub::restore_component(r, KEY);
        EXPECT_TRUE(hub::restore_cleanup_left_items(answer).empty()) << answer.dump();
        return hub::restore_kept(answer);
    };
    const auto restore_all = [](const std::string& r) {
        hub::GameRestoreResult all = hub::restore_game_restore_points(r);
        EXPECT_TRUE(all.failed.empty()) << testing::PrintToString(all.failed);
        return all.kept;
    };
    const Way ways[] = {
        {"the restore", false, restore_one},
        {"the game-wide restore", false, restore_all},
        {"a reinstall, then the restore", true, restore_one},
        {"a reinstall, then the game-wide restore", true, restore_all},
    };
    for (const Way& way : ways) {
        for (const Change& c : CHANGES) {
            SCOPED_TRACE(std::string(way.what) + ": " + c.what);
            fresh_game();
            if (c.same_tick) hub::set_write_time_resolution_for_testing(TWO_SECONDS_OF_TICKS);
            install("v1");
            if (c.same_tick) write_in_the_same_tick(game() / c.rel, c.contents);
            else write_file(game() / c.rel, c.contents);
            Files expected = before;
            if (c.kept && !way.reinstall_first) expected[c.rel] = c.contents;
            if (c.kept && !way.reinstall_first && std::string(c.rel).rfind("plugins/", 0) == 0)
                expected["plugins"] = "<dir>";  // it holds the kept file
            EXPECT_EQ(hub::game_files_changed_since_install(g()).size(), c.kept ? 1u : 0u);
            if (way.reinstall_first) install("v1");
            const std::vector<hub::KeptFile> said = way.restore(g());
            EXPECT_EQ(game_files(), expected);
            EXPECT_FALSE(hub::manifest_exists(g(), KEY));
            const bool named = c.kept && !way.reinstall_first;
            ASSERT_EQ(said.size(), named ? 1u : 0u);
            if (named) {
                EXPECT_EQ(fs::path(said[0].path), game() / c.rel);
                EXPECT_EQ(!said[0].copy.empty(), c.copy_named) << said[0].copy;
                if (c.copy_named) {
                    EXPECT_TRUE(fs::is_regular_file(said[0].copy)) << said[0].copy;
                }
                EXPECT_EQ(hub::kept_file_text(said[0]).find(" changed since the Hub installed it: kept."),
                          said[0].path.size());
            }
            // The earlier copy stays only while it is named; so does the changed file a reinstall held.
            EXPECT_EQ(fs::exists(game() / "Backup"), (named && c.copy_named) || (way.reinstall_first && c.kept));
            hub::set_write_time_resolution_for_testing(std::nullopt);
        }
    }
}

// A restore's kept copy is no install: it is held, not put back by anything; the next start and
// the next install keep it, and it goes once the player put the earlier file back themselves.
TEST_F(ChangedSinceInstallTest, AKeptCopyIsNoInstallAndGoesOnlyOnceTheGameMatchesIt) {
    install("v1");
    write_file(game() / "dinput8.dll", "UPDATED BY THE GAME");
    hub::restore_component(g(), KEY);
    EXPECT_FALSE(hub::manifest_exists(g(), KEY));
    const auto holds_original = [&] {
        const Files backup = snapshot_tree(game() / "Backup");
        return std::any_of(backup.begin(), backup.end(), [](const auto& e) { return e.second == "original dinput8"; });
    };
    for (int pass = 0; pass < 2; ++pass) {
        hub::finish_restore_point_leftovers(g());
        EXPECT_EQ(read_file(game() / "dinput8.dll"), "UPDATED BY THE GAME");
        EXPECT_TRUE(holds_original());
    }
    EXPECT_EQ(hub::restore_point_originals(g(), KEY), std::vector<std::string>{"dinput8.dll"});

    install("v2");
    EXPECT_FALSE(fs::exists(latest() / "dinput8.dll.orvandel-partial"));
    EXPECT_EQ(read_file(latest() / "dinput8.dll"), "UPDATED BY THE GAME");
    hub::restore_component(g(), KEY);
    EXPECT_EQ(read_file(game() / "dinput8.dll"), "UPDATED BY THE GAME");
    EXPECT_TRUE(holds_original());
    write_file(game() / "dinput8.dll", "original dinput8");  // put back by hand
    hub::finish_restore_point_leftovers(g());
    EXPECT_FALSE(fs::exists(game() / "Backup"));

    install("v1");
    write_file(game() / "dinput8.dll", "UPDATED BY THE GAME");
    hub::restore_component(g(), KEY);
    write_file(game() / "dinput8.dll", "original dinput8");  // put back by hand
    hub::finish_restore_point_leftovers(g());
    EXPECT_FALSE(fs::exists(game() / "Backup"));
}

// A reinstall that holds a changed file says so in its own answer, with where the copy is.
TEST_F(ChangedSinceInstallTest, AReinstallThatHoldsAFileSaysWhichAndWhere) {
    install("v1");
    std::vector<hub::HeldFile> held;
    install("v1", KEY, nullptr, &held);
    EXPECT_TRUE(held.empty());
    write_file(game() / "dinput8.dll", "UPDATED BY THE GAME");
    // The install writes the name next, so the file is moved in: digested once, never copied.
    const std::uint64_t id = hub::platform::file_identity((game() / "dinput8.dll").string()).index;
    g_digested.clear();
    hub::set_file_digest_observer_for_testing(&note_digested);
    install("v2", KEY, nullptr, &held);
    hub::set_file_digest_observer_for_testing(nullptr);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(fs::path(held[0].path), game() / "dinput8.dll");
    EXPECT_EQ(read_file(held[0].copy), "UPDATED BY THE GAME");
    EXPECT_EQ(hub::platform::file_identity(held[0].copy).index, id);
    EXPECT_EQ(std::count(g_digested.begin(), g_digested.end(), (game() / "dinput8.dll").string()), 1);
    EXPECT_EQ(std::count(g_digested.begin(), g_digested.end(), held[0].copy), 0);
}

// A failed install whose roll-back could not delete its copy leaves a record of it; the game's
// file changes after. Neither a restore nor the next install takes the stale copy for the original.
TEST_F(ChangedSinceInstallTest, AFailedInstallsCopyIsTheOriginalOnlyWhileTheGamesFileMatchesIt) {
    const auto failed_install = [&] {
        hub::set_removal_fault_for_testing(&refuse_removing_the_loader_copy);
        EXPECT_THROW(install("v1", KEY, [] { throw hub::HubError("stopped"); }), hub::HubError);
        hub::set_removal_fault_for_testing(nullptr);
        ASSERT_EQ(read_file(latest() / "dinput8.dll"), "original dinput8");
        write_file(game() / "dinput8.dll", "UPDATED BY THE GAME");
    };
    failed_install();
    const hub::GameRestoreResult all = hub::restore_game_restore_points(g());
    EXPECT_EQ(read_file(game() / "dinput8.dll"), "UPDATED BY THE GAME");
    EXPECT_FALSE(all.all_restored);
    EXPECT_TRUE(all.failed.empty()) << testing::PrintToString(all.failed);
    ASSERT_EQ(all.kept.size(), 1u);
    EXPECT_EQ(fs::path(all.kept[0].path), game() / "dinput8.dll");
    EXPECT_EQ(read_file(all.kept[0].copy), "original dinput8");

    install("v2");
    EXPECT_EQ(read_file(latest() / "dinput8.dll"), "UPDATED BY THE GAME");
    hub::restore_component(g(), KEY);
    EXPECT_EQ(read_file(game() / "dinput8.dll"), "UPDATED BY THE GAME");
    EXPECT_EQ(read_file(game() / "Paks" / "old.pak"), "OLD PAK");
    // The stale copy is what stood before the hub's first change: held, not dropped.
    const Files backup = snapshot_tree(game() / "Backup");
    EXPECT_TRUE(std::any_of(backup.begin(), backup.end(), [](const auto& e) { return e.second == "original dinput8"; }));
}

// A reinstall that moved a changed file into the held store and then failed leaves the restore
// point as it was, and the changed file back at its name (renamed back: nothing else is held),
// also after a failure past its nested step.
TEST_F(ChangedSinceInstallTest, AFailedReinstallGivesTheOlderCopyBackToItsRecord) {
    install("v1");
    write_file(game() / "dinput8.dll", "UPDATED BY THE GAME");
    const std::uint64_t id = hub::platform::file_identity((game() / "dinput8.dll").string()).index;
    const Files point = snapshot_tree(game() / "Backup");
    EXPECT_THROW(install("v2", KEY, [] { throw hub::HubError("stopped"); }), hub::HubError);
    EXPECT_EQ(snapshot_tree(game() / "Backup"), point);
    EXPECT_FALSE(fs::exists(fs::path(hub::get_hub_backup_base(g(), KEY)) / hub::HELD_DIR_NAME));
    EXPECT_EQ(hub::platform::file_identity((game() / "dinput8.dll").string()).index, id);
    EXPECT_EQ(read_file(game() / "dinput8.dll"), "UPDATED BY THE GAME");
    hub::restore_component(g(), KEY);
    EXPECT_EQ(read_file(game() / "dinput8.dll"), "UPDATED BY THE GAME");
}

// Of two components over one file, what the newer wrote is the hub's to the older one too.
TEST_F(ChangedSinceInstallTest, AnotherComponentsFileIsNoChange) {
    const Files before = game_files();
    install("v1");
    install("up", "GAME-Upscaler");
    EXPECT_TRUE(hub::game_files_changed_since_install(g()).empty());
    const hub::GameRestoreResult all = hub::restore_game_restore_points(g());
    EXPECT_TRUE(all.failed.empty()) << all.failed.front();
    EXPECT_EQ(game_files(), before);
    EXPECT_FALSE(fs::exists(game() / "Backup"));
}

// The record's word of what the hub put at a name, missing or unreadable; `whole`: the record
// holds no word for any name then.
struct Damage {
    const char* what;
    bool whole;
    std::function<void(Json&, const std::string& rel)> apply;
};
const Damage DAMAGES[] = {
    {"a string", true, [](Json& m, const std::string& rel) { m[hub::PLACED_FILES_FIELD] = rel; }},
    {"an array", true, [](Json& m, const std::string& rel) { m[hub::PLACED_FILES_FIELD] = Json::array({rel, 1}); }},
    {"a missing key", false, [](Json& m, const std::string& rel) { m[hub::PLACED_FILES_FIELD].erase(rel); }},
    {"a word that is no word", false,
     [](Json& m, const std::string& rel) { m[hub::PLACED_FILES_FIELD][rel] = Json{{"sha256", 7}}; }},
    // Neither words nor the time of its save: the record file's own write time tells that.
    {"an earlier build's record", true,
     [](Json& m, const std::string&) {
         m.erase(hub::PLACED_FILES_FIELD);
         m.erase(hub::RECORD_SAVED_FIELD);
     }},
};

// The name whose word is damaged, and how it changes after the install. A name the hub added
// holds nothing of the game's: what it holds is the player's only where it was written after the
// record was saved; the loader the package replaced is kept whatever its time, as the Hub cannot
// tell which of it and the copy is the game's own.
struct DamagedName {
    const char* what;
    const char* rel;
    const char* changed;  // what the change writes there
    bool added;
};
const DamagedName DAMAGED_NAMES[] = {
    {"the loader the package replaced", "dinput8.dll", "UPDATED BY THE GAME", false},
    {"the plugin the package added", "plugins/a.dll", "MY TUNED PLUGIN", true},
};

// A change made a minute after the install, as the player or the game makes it.
void change_a_minute_later(const fs::path& file, const std::string& contents) {
    write_file(file, contents);
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::minutes(1));
}

void damage_word(const std::string& game_root, const Damage& d, const std::string& rel) {
    const std::string manifest = hub::get_restore_manifest_path(game_root, KEY);
    Json m = hub::load_json_file(manifest, Json());
    ASSERT_TRUE(m[hub::PLACED_FILES_FIELD].is_object());
    d.apply(m, rel);
    hub::save_json_file(manifest, m);
}

// A record whose word of what the hub put at a name is missing or unreadable proves nothing:
// a file there that differs from the copy is kept and named, counted by the confirmation, and
// goes back only with the user's word. At a name the hub added, the player's later edit is kept
// and named the same way, and the hub's own file goes.
TEST_F(ChangedSinceInstallTest, ARecordWithoutAReadableWordOverwritesNothingWithoutTheUsersWord) {
    struct Way {
        const char* what;
        std::function<std::vector<hub::KeptFile>(const std::string& game_root, bool users_word)> restore;
    };
    const Way ways[] = {
        {"the restore",
         [](const std::string& r, bool agreed) {
             const Json answer = hub::restore_component(r, KEY, agreed);
             EXPECT_TRUE(hub::restore_cleanup_left_items(answer).empty());
             return hub::restore_kept(answer);
         }},
        {"the game-wide restore",
         [](const std::string& r, bool) {
             const hub::GameRestoreResult all = hub::restore_game_restore_points(r);
             EXPECT_TRUE(all.failed.empty()) << testing::PrintToString(all.failed);
             return all.kept;
         }},
    };
    for (const Way& way : ways) {
        for (const Damage& d : DAMAGES) {
            for (const DamagedName& name : DAMAGED_NAMES) {
                for (const bool changed : {true, false}) {
                    SCOPED_TRACE(std::string(way.what) + ", " + d.what + " for " + name.what +
                                 (changed ? ", changed after the install" : ""));
                    fresh_game();
                    install("v1");
                    damage_word(g(), d, name.rel);
                    if (changed) change_a_minute_later(game() / name.rel, name.changed);
                    const bool loader_wordless = !name.added || d.whole;
                    const bool plugin_kept = name.added && changed;
                    const std::string loader = !name.added && changed ? name.changed : "v1 dinput8";

                    std::vector<std::string> counted = hub::game_files_changed_since_install(g());
                    std::vector<std::string> expected;
                    if (loader_wordless) expected.push_back(hub::safe_join_relative(g(), "dinput8.dll"));
                    if (plugin_kept) expected.push_back(hub::safe_join_relative(g(), "plugins/a.dll"));
                    std::sort(counted.begin(), counted.end());
                    std::sort(expected.begin(), expected.end());
                    EXPECT_EQ(counted, expected);

                    const std::vector<hub::KeptFile> said = way.restore(g(), false);
                    ASSERT_EQ(said.size(), expected.size());
                    for (const hub::KeptFile& k : said) {
                        const std::string text = hub::kept_file_text(k);
                        if (fs::path(k.path) == game() / "dinput8.dll") {
                            EXPECT_TRUE(k.owner_unknown);
                            EXPECT_NE(text.find("the Hub cannot tell which one is the game's own"), std::string::npos)
                                << text;
                            ASSERT_FALSE(k.copy.empty());
                            EXPECT_EQ(read_file(k.copy), "original dinput8");
                        } else {
                            EXPECT_EQ(fs::path(k.path), game() / "plugins" / "a.dll");
                            EXPECT_FALSE(k.owner_unknown);
                            EXPECT_TRUE(k.copy.empty()) << k.copy;
                            EXPECT_EQ(text.find(" changed since the Hub installed it: kept."), k.path.size()) << text;
                        }
                    }
                    EXPECT_EQ(read_file(game() / "dinput8.dll"), loader_wordless ? loader : "original dinput8");
                    if (plugin_kept) {
                        EXPECT_EQ(read_file(game() / "plugins" / "a.dll"), name.changed);
                    } else {
                        EXPECT_FALSE(fs::exists(game() / "plugins" / "a.dll"));
                    }
                    // What the record does prove goes as before.
                    EXPECT_EQ(read_file(game() / "Paks" / "old.pak"), "OLD PAK");
                }
            }
        }
    }
    // With the user's word the earlier file goes back, and the added one goes.
    for (const DamagedName& name : DAMAGED_NAMES) {
        SCOPED_TRACE(name.what);
        fresh_game();
        const Files before = game_files();
        install("v1");
        damage_word(g(), DAMAGES[4], name.rel);
        change_a_minute_later(game() / name.rel, name.changed);
        const Json agreed = hub::restore_component(g(), KEY, true);
        EXPECT_TRUE(hub::restore_cleanup_left_items(agreed).empty());
        EXPECT_TRUE(hub::restore_kept(agreed).empty());
        EXPECT_EQ(game_files(), before);
    }
}

// Over such a record the game updates the file, then the package is installed again or another
// component is installed over the name: no way back loses the update or the first copy, and its
// answer names where each is.
TEST_F(ChangedSinceInstallTest, ARecordWithoutAReadableWordLosesNoUpdateToAReinstallOrALayer) {
    struct Answer {
        std::vector<std::string> named;  // the kept files, their copies, the held copies
    };
    const auto take = [](Answer& a, const std::vector<hub::KeptFile>& kept, const std::vector<hub::HeldFile>& held) {
        for (const hub::KeptFile& k : kept) a.named.insert(a.named.end(), {k.path, k.copy});
        for (const hub::HeldFile& h : held) a.named.push_back(h.copy);
    };
    struct Way {
        const char* what;
        const char* then_install;  // the component installed after the update
        std::function<Answer(const std::string& game_root)> back;
    };
    const auto restore = [take](const std::vector<std::string>& keys) {
        return [take, keys](const std::string& r) {
            Answer a;
            for (const std::string& key : keys) {
                const Json answer = hub::restore_component(r, key);
                take(a, hub::restore_kept(answer), hub::restore_held(answer));
            }
            return a;
        };
    };
    const auto restore_all = [take](const std::string& r) {
        const hub::GameRestoreResult all = hub::restore_game_restore_points(r);
        EXPECT_TRUE(all.failed.empty()) << testing::PrintToString(all.failed);
        Answer a;
        take(a, all.kept, all.held);
        return a;
    };
    const Way ways[] = {
        {"a reinstall, then the restore", KEY, restore({KEY})},
        {"a reinstall, then the game-wide restore", KEY, restore_all},
        {"another component over it, then both restores", "GAME-Upscaler", restore({"GAME-Upscaler", KEY})},
        {"another component over it, then the game-wide restore", "GAME-Upscaler", restore_all},
    };
    for (const Way& way : ways) {
        for (const Damage& d : DAMAGES) {
            for (const DamagedName& name : DAMAGED_NAMES) {
                // The hub's own plugin, untouched, is the hub's to replace and to remove.
                for (const bool changed : {true, false}) {
                    if (!name.added && !changed) continue;  // the table above holds the loader unchanged
                    SCOPED_TRACE(std::string(way.what) + ", " + d.what + " for " + name.what +
                                 (changed ? ", changed after the install" : ""));
                    fresh_game();
                    install("v1");
                    damage_word(g(), d, name.rel);
                    if (changed) change_a_minute_later(game() / name.rel, name.changed);
                    std::vector<hub::HeldFile> held;
                    install("v2", way.then_install, nullptr, &held);
                    // A reinstall holds the player's file before writing over it, and says so.
                    const bool held_now = std::any_of(held.begin(), held.end(), [&](const hub::HeldFile& h) {
                        return fs::path(h.path) == game() / name.rel && read_file(h.copy) == name.changed;
                    });
                    EXPECT_EQ(held_now, changed && std::string(way.then_install) == KEY);
                    if (!changed) {
                        EXPECT_TRUE(std::none_of(held.begin(), held.end(), [&](const hub::HeldFile& h) {
                            return fs::path(h.path) == game() / name.rel;
                        }));
                    }
                    const Answer said = way.back(g());
                    // The file at its name is named by being there.
                    const auto named = [&](const std::string& rel, const std::string& contents) {
                        if (fs::is_regular_file(game() / rel) && read_file(game() / rel) == contents) return true;
                        return std::any_of(said.named.begin(), said.named.end(), [&](const std::string& p) {
                            return !p.empty() && fs::is_regular_file(p) && read_file(p) == contents;
                        });
                    };
                    std::vector<std::pair<std::string, std::string>> kept = {{"dinput8.dll", "original dinput8"}};
                    if (changed) kept.emplace_back(name.rel, name.changed);
                    for (const auto& [rel, contents] : kept) {
                        const bool found = named(rel, contents);
                        EXPECT_TRUE(found) << contents << " is named nowhere: " << testing::PrintToString(said.named);
                    }
                    if (!(name.added && changed)) {
                        EXPECT_FALSE(fs::exists(game() / "plugins" / "a.dll"));
                    }
                }
            }
        }
    }
}

// The reinstall over such a record moves the update into the held store; a kill at any step of
// it leaves the update at its name or held and named, and the first copy where it was.
TEST_F(ChangedSinceInstallTest, AKillAtAnyStepOfAReinstallOverARecordWithoutAReadableWordLosesNeither) {
    for (const Damage& d : DAMAGES) {
        SCOPED_TRACE(d.what);
        const auto world = [&] {
            fresh_game();
            install("v1");
            damage_word(g(), d, "dinput8.dll");
            write_file(game() / "dinput8.dll", "UPDATED BY THE GAME");
        };
        world();
        const int steps = hub::test::kill_at_every_step([&] { install("v2"); }, [&](int step) {
            SCOPED_TRACE("killed at step " + std::to_string(step));
            hub::finish_interrupted_restore_work(g());
            ASSERT_TRUE(fs::is_regular_file(game() / "dinput8.dll"));
            if (read_file(game() / "dinput8.dll") != "UPDATED BY THE GAME") {
                const hub::HeldCopies held(g(), KEY);
                const auto copies = held.of("dinput8.dll");
                EXPECT_TRUE(std::any_of(copies.begin(), copies.end(), [&](const hub::HeldCopy& c) {
                    return !c.moving && read_file(held.path_of(c)) == "UPDATED BY THE GAME";
                })) << "the update is held and named";
            }
            EXPECT_EQ(read_file(latest() / "dinput8.dll"), "original dinput8");
            world();
        });
        EXPECT_GT(steps, 5);
    }
}

// Two components over one name, with the player's own file between them (RE2: the framework,
// the player's nightly loader by hand, then the upscaler): the upscaler's copy is the player's,
// not the framework's, so the game-wide restore gives it back and keeps the game's original
// named; the upscaler's restore alone gives it back too.
TEST_F(ChangedSinceInstallTest, ALayerIsDecidedByContentNotByTheName) {
    for (const bool game_wide : {true, false}) {
        SCOPED_TRACE(game_wide ? "the game-wide restore" : "the upscaler's restore");
        fresh_game();
        install("v1");
        write_file(game() / "dinput8.dll", "THE PLAYER'S NIGHTLY");
        install("up", "GAME-Upscaler");
        if (game_wide) {
            const hub::GameRestoreResult all = hub::restore_game_restore_points(g());
            ASSERT_EQ(all.kept.size(), 1u);
            EXPECT_EQ(fs::path(all.kept[0].path), game() / "dinput8.dll");
            ASSERT_FALSE(all.kept[0].copy.empty());
            EXPECT_EQ(read_file(all.kept[0].copy), "original dinput8");
        } else {
            hub::restore_component(g(), "GAME-Upscaler");
        }
        EXPECT_EQ(read_file(game() / "dinput8.dll"), "THE PLAYER'S NIGHTLY");
    }
}

// A copy in the restore point that is a link is refused: nothing is put back through it.
TEST_F(ChangedSinceInstallTest, ACopyThatIsALinkIsRefused) {
    write_file(root() / "Documents" / "notes.txt", "MY NOTES");
    for (const bool game_wide : {false, true}) {
        SCOPED_TRACE(game_wide ? "the game-wide restore" : "the restore");
        fresh_game();
        install("v1");
        fs::remove(latest() / "dinput8.dll");
        fs::create_symlink(root() / "Documents" / "notes.txt", latest() / "dinput8.dll");
        std::string said;
        if (game_wide) {
            const hub::GameRestoreResult all = hub::restore_game_restore_points(g());
            ASSERT_EQ(all.failed.size(), 1u);
            said = all.failed[0];
        } else {
            said = hub::test::error_of([&] { hub::restore_component(g(), KEY); });
        }
        EXPECT_NE(said.find("the Hub puts nothing back through a link"), std::string::npos) << said;
        EXPECT_EQ(read_file(game() / "dinput8.dll"), "v1 dinput8");
        EXPECT_EQ(read_file(root() / "Documents" / "notes.txt"), "MY NOTES");
        EXPECT_TRUE(hub::manifest_exists(g(), KEY));
    }
}

}  // namespace

namespace {

// A full uninstall's confirmation counts the changed files, then its restore decides each again:
// where a file's write time no longer proves it (a copy without its times, a touch), both ask its
// digest, and they share one read of it.
TEST_F(ChangedSinceInstallTest, TheCountAndTheRestoreAfterItDigestEachFileOnce) {
    install("v1");
    for (const char* rel : {"dinput8.dll", "plugins/a.dll"}) {
        const fs::path file = game() / rel;
        fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(1));
    }
    g_digested.clear();
    hub::set_file_digest_observer_for_testing(&note_digested);
    EXPECT_TRUE(hub::game_files_changed_since_install(g()).empty());
    const hub::GameRestoreResult result = hub::restore_game_restore_points(g());
    hub::set_file_digest_observer_for_testing(nullptr);
    EXPECT_TRUE(result.failed.empty());
    EXPECT_EQ(read_file(game() / "dinput8.dll"), "original dinput8");
    EXPECT_FALSE(fs::exists(game() / "plugins" / "a.dll"));
    for (const char* rel : {"dinput8.dll", "plugins/a.dll"}) {
        const fs::path file = game() / rel;
        EXPECT_EQ(std::count_if(g_digested.begin(), g_digested.end(),
                                [&](const std::string& p) { return fs::path(p) == file; }),
                  1)
            << rel;
    }
}

}  // namespace
