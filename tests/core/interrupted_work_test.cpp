// A kill at any step of an install or restore, then the next start: nothing of the hub's is
// left behind for good and nothing of the game's or the user's is lost.
#include "core/interrupted_work.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "core/app_paths.h"
#include "core/hub_instance_lock.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/hub_owned_folder.h"
#include "core/install_transaction.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/restore_point.h"
#include "core/state.h"
#include "core/work_journal.h"
#include "core/writers/json_file.h"
#include "core/writers/mod_files.h"
#include "platform/platform.h"
#include "support/kill_at_step.h"
#include "support/start_report.h"
#include "support/temp_env.h"

namespace fs = std::filesystem;
using hub::Json;
using hub::test::read_file;
using hub::test::write_file;

namespace {

using Tree = std::map<std::string, std::string>;  // files with their bytes, folders as "<dir>"
using Files = std::vector<std::pair<std::string, std::string>>;

fs::path g_settings;

// A lane that writes the game's settings folder in Documents.
std::vector<std::string> game_settings_folder(const std::string& key) {
    if (key != "GAME") return {};
    return {g_settings.string()};
}

class InterruptedWorkTest : public hub::test::HubTest {
protected:
    fs::path game() const { return root() / "game"; }
    std::string g() const { return game().string(); }
    // A settings folder in Documents: a place the hub writes that is no game folder it detects.
    fs::path docs() const { return home() / "Documents" / "Settings"; }
    std::string d() const { return docs().string(); }

    // The game folder and the settings folder, each entry under "game/" or "docs/", a read-only
    // file's bytes followed by " (read-only)".
    Tree tree() const {
        Tree t;
        for (const auto& [name, dir] : {std::pair{"game/", game()}, std::pair{"docs/", docs()}}) {
            if (!fs::exists(dir)) continue;
            for (const auto& [rel, bytes] : hub::test::snapshot_tree(dir))
                t[name + rel] = bytes + (hub::platform::file_is_read_only((dir / rel).string()) ? " (read-only)" : "");
        }
        return t;
    }

    // The game's read-only originals, wherever a kill left them: each read-only while it holds
    // what the game shipped, and writable while the hub's file stands in its place.
    void expect_marks_where_they_belong() const {
        for (const auto& [file, original] : {std::pair{game() / "grand.ini", "GAME-INI"},
                                             std::pair{docs() / "GameUserSettings.ini", "MY SETTINGS"}}) {
            if (!fs::exists(file)) continue;
            EXPECT_EQ(hub::platform::file_is_read_only(file.string()), read_file(file) == original)
                << file << " holds " << read_file(file);
        }
    }

    // The game as it ships, with an empty folder of its own (and, when asked, an empty
    // "Backup" of its own), beside files of the user's that only look like the hub's by their
    // names: a copy beside a file the installs record, and a folder named as the hub once
    // named "Backup" while it removed it. Its settings file and the user's are read-only.
    Tree fresh_world(bool game_has_backup) {
        fs::remove_all(game());
        fs::remove_all(docs());
        write_file(game() / "game.exe", "GAME");
        write_file(game() / "dinput8.dll", "GAME-LOADER");
        write_file(game() / "grand.ini", "GAME-INI");
        EXPECT_TRUE(hub::platform::set_file_read_only((game() / "grand.ini").string(), true));
        write_file(game() / "grand.ini.orvandel-partial", "MY OWN COPY");
        write_file(game() / "Backup.orvandel-removing" / "my notes.txt", "MY NOTES");
        fs::create_directories(game() / "Content" / "Paks");
        if (game_has_backup) fs::create_directories(game() / "Backup");
        write_file(docs() / "GameUserSettings.ini", "MY SETTINGS");
        EXPECT_TRUE(hub::platform::set_file_read_only((docs() / "GameUserSettings.ini").string(), true));
        return tree();
    }

    void install(const std::string& root_dir, const std::string& component, const Files& files,
                 const std::function<void()>& then = nullptr) {
        hub::InstallTransaction tx(root_dir, component, {component, "GAME"});
        int n = 0;
        for (const auto& [rel, bytes] : files) {
            const fs::path src = root() / "pkg" / component / std::to_string(n++);
            write_file(src, bytes);
            tx.copy_file(src.string(), rel);
        }
        hub::InstallTransaction::CommitOptions options;
        options.then = then;
        tx.commit(options);
    }

    void TearDown() override {
        hub::forget_written_folders(&game_settings_folder);
        hub::test::HubTest::TearDown();
    }

    // What the next start does: the game is detected, its lane names the settings folder.
    std::vector<hub::InterruptedWorkReport> next_start() {
        g_settings = docs();
        hub::register_written_folders(&game_settings_folder);
        hub::DetectedPaths detected;
        detected.set("GAME", g());
        return hub::finish_interrupted_hub_work(detected);
    }

    // What the kit leaves only while it works: none of it may outlast the next start.
    std::vector<std::string> work_leftovers() const {
        std::vector<std::string> out;
        for (const auto& [rel, bytes] : tree()) {
            const std::string name = fs::path(rel).filename().string();
            if (rel.find("/staging") != std::string::npos || name.find(".tmp-") != std::string::npos ||
                (name.find(".orvandel-") != std::string::npos && rel != "game/grand.ini.orvandel-partial" &&
                 rel.rfind("game/Backup.orvandel-removing", 0) != 0))
                out.push_back(rel);
        }
        for (const std::string& e : hub::test::journal_entries_left()) out.push_back("journal/" + e);
        return out;
    }

    void undo_all(const std::string& root_dir) {
        const hub::GameRestoreResult r = hub::restore_game_restore_points(root_dir);
        EXPECT_TRUE(r.all_restored) << (r.failed.empty() ? "" : r.failed.front());
    }

    const Files framework_ = {
        {"dinput8.dll", "FW-LOADER"}, {"mods/fw/plugin.dll", "FW-PLUGIN"}, {"grand.ini", "FW-INI"}};
    // Over the framework's files, over the game's own file, into the game's empty folder.
    const Files layer_ = {{"dinput8.dll", "LAYER-LOADER"},
                          {"mods/fw/plugin.dll", "LAYER-PLUGIN"},
                          {"mods/layer/deep/extra.dll", "LAYER-EXTRA"},
                          {"Content/Paks/vr.pak", "LAYER-PAK"}};
    // A package with a pak large enough that a reinstall sets the hub's own copy aside by a rename.
    const Files big_pak_ = [] {
        std::string pak;
        while (pak.size() < (3u << 19)) pak += "pak block " + std::to_string(pak.size()) + ";";
        return Files{{"Content/Paks/vr.pak", pak}, {"dinput8.dll", "PAK-LOADER"}};
    }();
    // The settings part of one operation over two places, as a package with a settings file does.
    const Files settings_ = {{"GameUserSettings.ini", "HUB SETTINGS"}, {"Extra/Input.ini", "HUB INPUT"}};
};

TEST_F(InterruptedWorkTest, AKillAtAnyStepOfAnInstallOrUndoLeavesNothingOfTheHubsAfterTheNextStart) {
    struct Scenario {
        const char* label;
        std::function<void()> before;  // done in full
        std::function<void()> killed;  // cut off at each step in turn
        std::function<void()> after;   // what the user does after the next start
    };
    const auto uninstall = [&] {
        undo_all(g());
        undo_all(d());
    };
    const auto game_and_settings = [&] {
        install(g(), "GAME-Framework", framework_, [&] { install(d(), "GAME-Settings", settings_); });
    };
    // An install that fails once its files are in, so its roll-back puts each original back.
    const auto failed_install = [&] {
        const std::string error = hub::test::error_of([&] {
            install(g(), "GAME-Framework", framework_, [] { throw hub::HubError("the package is damaged"); });
        });
        EXPECT_NE(error.find("the package is damaged"), std::string::npos) << error;
    };
    const Scenario scenarios[] = {
        {"layer install, then uninstall", [&] { install(g(), "GAME-Framework", framework_); },
         [&] { install(g(), "GAME-Layer", layer_); }, uninstall},
        {"layer install, then install again and uninstall", [&] { install(g(), "GAME-Framework", framework_); },
         [&] { install(g(), "GAME-Layer", layer_); },
         [&] {
             install(g(), "GAME-Layer", layer_);
             uninstall();
         }},
        {"uninstall of both",
         [&] {
             install(g(), "GAME-Framework", framework_);
             install(g(), "GAME-Layer", layer_);
         },
         uninstall, uninstall},
        {"install into the game and the settings folder, then uninstall", [] {}, game_and_settings, uninstall},
        {"uninstall from the game and the settings folder", game_and_settings, uninstall, uninstall},
        {"an install rolled back", [] {}, failed_install, uninstall},
        {"a reinstall over the hub's own large pak, then uninstall", [&] { install(g(), "GAME-Pak", big_pak_); },
         [&] { install(g(), "GAME-Pak", big_pak_); }, uninstall},
        {"a reinstall over the hub's own large pak rolled back, then uninstall",
         [&] { install(g(), "GAME-Pak", big_pak_); },
         [&] {
             const std::string error = hub::test::error_of([&] {
                 install(g(), "GAME-Pak", big_pak_, [] { throw hub::HubError("the package is damaged"); });
             });
             EXPECT_NE(error.find("the package is damaged"), std::string::npos) << error;
             EXPECT_EQ(read_file(game() / "Content" / "Paks" / "vr.pak"), big_pak_.front().second);
         },
         uninstall},
    };
    for (const bool game_has_backup : {false, true}) {
        for (const Scenario& s : scenarios) {
            SCOPED_TRACE(std::string(s.label) + (game_has_backup ? ", the game has its own empty Backup" : ""));
            Tree original = fresh_world(game_has_backup);
            s.before();
            const int steps = hub::test::kill_at_every_step(s.killed, [&](int) {
                // What the start says it left as it is, it left.
                for (const hub::InterruptedWorkReport& r : next_start())
                    for (const std::string& kept : r.kept)
                        EXPECT_TRUE(fs::exists(kept.substr(0, kept.find(" (")))) << kept;
                EXPECT_EQ(work_leftovers(), std::vector<std::string>{});
                expect_marks_where_they_belong();
                s.after();
                EXPECT_EQ(tree(), original);
                EXPECT_EQ(work_leftovers(), std::vector<std::string>{});
                original = fresh_world(game_has_backup);
                s.before();
            });
            EXPECT_GT(steps, 0);
            // Not killed.
            s.killed();
            EXPECT_TRUE(next_start().empty());
            s.after();
            EXPECT_EQ(tree(), original);
            EXPECT_EQ(work_leftovers(), std::vector<std::string>{});
        }
    }
}

// A restore that keeps a file changed since the install moves its copy from before the install
// into the held store before it ends. Killed at any step, then the next start: the copy is still
// named, by the start's notice where the start finished the restore, else by the restore then.
TEST_F(InterruptedWorkTest, ARestoreKilledAfterItHeldACopyIsFinishedByTheNextStartWhichNamesIt) {
    const struct {
        const char* what;
        std::function<std::vector<hub::HeldFile>()> restore;
    } ways[] = {
        {"the restore", [&] { return hub::restore_held(hub::restore_component(g(), "GAME-Framework")); }},
        {"the game-wide restore", [&] { return hub::restore_game_restore_points(g()).held; }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        const auto world = [&] {
            fresh_world(false);
            install(g(), "GAME-Framework", framework_);
            write_file(game() / "dinput8.dll", "THE GAME'S UPDATE");
        };
        world();
        int finished_by_the_start = 0;
        const int steps = hub::test::kill_at_every_step([&] { way.restore(); }, [&](int step) {
            SCOPED_TRACE("killed at step " + std::to_string(step));
            std::vector<std::string> named;
            for (const hub::InterruptedWorkReport& r : next_start())
                for (const std::string& line : r.held) {
                    named.push_back(line.substr(0, line.find(" (")));
                    // The one copy there is the game's file from before the install, and says so.
                    EXPECT_NE(line.find(" from before the Hub's first install"), std::string::npos) << line;
                }
            if (hub::manifest_exists(g(), "GAME-Framework")) {
                for (const hub::HeldFile& h : way.restore()) named.push_back(h.copy);
            } else {
                ++finished_by_the_start;
            }
            EXPECT_EQ(read_file(game() / "dinput8.dll"), "THE GAME'S UPDATE");
            EXPECT_TRUE(std::any_of(named.begin(), named.end(), [](const std::string& p) {
                return fs::is_regular_file(p) && read_file(p) == "GAME-LOADER";
            })) << testing::PrintToString(named);
            EXPECT_EQ(work_leftovers(), std::vector<std::string>{});
            world();
        });
        EXPECT_GT(steps, 3);
        EXPECT_GT(finished_by_the_start, 0);
    }
}

// A restore, or a game-wide restore of two components, over the player's files: the game's update
// of a file the hub replaced (kept, its copy from before the install held), the player's edit of
// a file the hub added, and of the later component's file. Killed at any step, then the next
// start: each stands, and the start's report names each once, with the held copy; only where
// its restore point is still there to be tried again (nothing of it changed yet) is it left to
// that restore. Late in a restore, and after the first component of a game-wide one, nothing
// named them before.
TEST_F(InterruptedWorkTest, AfterAKillInARestoreTheStartNamesEveryFileOfThePlayersItKept) {
    const struct {
        const char* what;
        bool two;
        std::function<void()> restore;
    } ways[] = {
        {"the restore", false, [&] { hub::restore_component(g(), "GAME-Framework"); }},
        {"the game-wide restore", true, [&] { hub::restore_game_restore_points(g()); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        const auto world = [&] {
            fresh_world(false);
            install(g(), "GAME-Framework", framework_);
            if (way.two) install(g(), "GAME-Other", {{"other/o.dll", "OTHER"}});
            write_file(game() / "dinput8.dll", "THE GAME'S UPDATE");
            write_file(game() / "mods" / "fw" / "plugin.dll", "MY PLUGIN");
            if (way.two) write_file(game() / "other" / "o.dll", "MY OTHER");
        };
        struct Kept {
            fs::path file;
            const char* bytes;
            const char* component;
        };
        std::vector<Kept> kept = {{game() / "dinput8.dll", "THE GAME'S UPDATE", "GAME-Framework"},
                                  {game() / "mods" / "fw" / "plugin.dll", "MY PLUGIN", "GAME-Framework"}};
        if (way.two) kept.push_back({game() / "other" / "o.dll", "MY OTHER", "GAME-Other"});
        world();
        int named_by_the_start = 0;
        const int steps = hub::test::kill_at_every_step(way.restore, [&](int) {
            g_settings = docs();
            hub::register_written_folders(&game_settings_folder);
            hub::DetectedPaths detected;
            detected.set("GAME", g());
            const hub::test::StartReport report = hub::test::next_start_report(detected);
            EXPECT_EQ(hub::test::named_twice(report), std::vector<std::string>{}) << report.lines;
            for (const Kept& k : kept) {
                EXPECT_EQ(read_file(k.file), k.bytes);
                if (hub::test::report_names(report, k.file.string()))
                    ++named_by_the_start;
                else
                    EXPECT_TRUE(hub::manifest_exists(g(), k.component)) << k.file << " is named nowhere:\n" << report.lines;
            }
            // The game's file from before the install is held, named, or still in its restore point.
            if (!hub::manifest_exists(g(), "GAME-Framework")) {
                EXPECT_TRUE(std::any_of(report.named.begin(), report.named.end(), [](const std::string& p) {
                    return fs::is_regular_file(p) && read_file(p) == "GAME-LOADER";
                })) << report.lines;
            }
            EXPECT_EQ(work_leftovers(), std::vector<std::string>{});
            world();
        });
        EXPECT_GT(steps, 3);
        EXPECT_GT(named_by_the_start, 0);
    }
}

// Every record of the hub's is saved through a temporary file renamed over it; a kill between
// the two leaves that temporary. The next start removes each such cut-off save: the journal's
// entries, a restore point's and its held copies' records, the restore's note of what it put
// back, the state file.
TEST_F(InterruptedWorkTest, AKillAtAnyStepLeavesNoCutOffSaveOfTheHubsRecordsAfterTheNextStart) {
    using Names = std::set<std::string>;
    const struct {
        const char* label;
        std::function<void()> before;  // done in full
        std::function<void()> killed;  // cut off at each step in turn
        Names records;                 // whose saves some kill cuts off
    } scenarios[] = {
        {"an install", [] {}, [&] { install(g(), "GAME-Framework", framework_); }, {"a journal entry", "manifest.json"}},
        {"a reinstall over a changed file",
         [&] {
             install(g(), "GAME-Framework", framework_);
             write_file(game() / "dinput8.dll", "THE GAME'S UPDATE");
         },
         [&] { install(g(), "GAME-Framework", framework_); }, {"a journal entry", "held.json", "manifest.json"}},
        {"a restore that puts the game's file back", [&] { install(g(), "GAME-Framework", framework_); },
         [&] { undo_all(g()); }, {"a journal entry", "put_back_originals.json"}},
        {"a save of the state", [] {},
         [] {
             hub::HubState state = hub::load_state();
             state.set("guided_mode_enabled", false);
             hub::save_state(state);
         },
         {"dunmere_hub_state.json"}},
    };
    // Each temporary file a save left, by the record it was for.
    const auto cut_off_saves = [&](Names* records = nullptr) {
        std::vector<std::string> out;
        for (const auto& [name, dir] : {std::pair{"data/", hub_data_dir()}, std::pair{"game/", game()}})
            for (const auto& [rel, bytes] : hub::test::snapshot_tree(dir)) {
                const std::string file = fs::path(rel).filename().string();
                if (!hub::is_save_temp_name(file)) continue;
                out.push_back(name + rel);
                if (records)
                    records->insert(rel.rfind("journal/", 0) == 0 ? "a journal entry" : file.substr(0, file.find(".tmp-")));
            }
        return out;
    };
    for (const auto& s : scenarios) {
        SCOPED_TRACE(s.label);
        fresh_world(false);
        s.before();
        Names cut_off;
        const int steps = hub::test::kill_at_every_step(s.killed, [&](int) {
            cut_off_saves(&cut_off);
            hub::load_state_at_startup();  // the start reads the state, then finishes what was cut off
            next_start();
            EXPECT_EQ(cut_off_saves(), std::vector<std::string>{});
            fresh_world(false);
            s.before();
        });
        EXPECT_GT(steps, 0);
        EXPECT_EQ(cut_off, s.records);
    }
}

// A kill at any step of an install, then a game update of a file the package replaces: no record
// the kill left is without its word of what the hub put there, so neither the restore nor the
// full uninstall puts the earlier file over the update.
TEST_F(InterruptedWorkTest, AKillAtAnyStepOfAnInstallThenAGameUpdateKeepsTheUpdate) {
    const std::function<void()> ways[] = {
        [&] {
            if (hub::manifest_exists(g(), "GAME-Framework")) hub::restore_component(g(), "GAME-Framework");
        },
        [&] { hub::restore_game_restore_points(g()); },
    };
    for (const auto& way_back : ways) {
        fresh_world(false);
        const int steps = hub::test::kill_at_every_step([&] { install(g(), "GAME-Framework", framework_); }, [&](int n) {
            SCOPED_TRACE("killed at step " + std::to_string(n));
            next_start();
            write_file(game() / "dinput8.dll", "GAME-UPDATE");
            way_back();
            EXPECT_EQ(read_file(game() / "dinput8.dll"), "GAME-UPDATE");
            EXPECT_FALSE(fs::exists(game() / "dinput8.dll.orvandel-partial"));
            fresh_world(false);
        });
        EXPECT_GT(steps, 3);
    }
}

// A kill while a copy beside its target is being filled, the likeliest moment for a large
// file: the copy was noted as the hub's before its first byte, so the next start removes it
// half filled. A file someone else puts at that name after a kill just before the copy stays.
TEST_F(InterruptedWorkTest, AKillWhileACopyIsFilledLeavesNoPartialCopyAfterTheNextStart) {
    std::string big;  // more than one part of a copy, on one line so a failure prints short
    while (big.size() < (3u << 19)) big += "block " + std::to_string(big.size()) + ";";
    const fs::path partial = game() / "dinput8.dll.orvandel-partial";
    struct Form {
        const char* label;
        std::function<void()> before;  // done in full, after the world is read
        std::function<void()> killed;
    };
    const Form forms[] = {
        {"the install's copy", [] {}, [&] { install(g(), "GAME-Framework", {{"dinput8.dll", big}}); }},
        {"the restore's copy", [&] { install(g(), "GAME-Framework", framework_); }, [&] { undo_all(g()); }},
    };
    const struct {
        const char* label;
        const char* step;
        const char* planted;  // put at the name after the kill; nullptr: the hub's copy is left
    } moments[] = {
        {"cut off mid-write", "copy: fill", nullptr},
        {"cut off before the create, a file put at the name since", "copy", "THE USER'S COPY"},
    };
    for (const Form& f : forms) {
        for (const auto& m : moments) {
            SCOPED_TRACE(std::string(f.label) + ", " + m.label);
            fresh_world(false);
            write_file(game() / "dinput8.dll", big);
            const Tree original = tree();
            f.before();
            ASSERT_EQ(hub::test::run_killed_at_named_step(m.step, partial.filename().string(), f.killed),
                      hub::test::KillOutcome::Killed);
            if (m.planted) {
                EXPECT_FALSE(fs::exists(partial));
                write_file(partial, m.planted);
            } else {
                ASSERT_TRUE(fs::exists(partial));
                EXPECT_GT(fs::file_size(partial), 0u);
                EXPECT_LT(fs::file_size(partial), big.size());
            }
            const auto reports = next_start();
            if (m.planted) {
                EXPECT_EQ(read_file(partial), m.planted);
                fs::remove(partial);
            } else {
                EXPECT_FALSE(fs::exists(partial));
                ASSERT_EQ(reports.size(), 1u);
                EXPECT_NE(std::find(reports[0].removed.begin(), reports[0].removed.end(), partial.string()),
                          reports[0].removed.end());
            }
            EXPECT_EQ(work_leftovers(), std::vector<std::string>{});
            undo_all(g());
            EXPECT_EQ(tree(), original);
        }
    }
}

// A file system that keeps no birth times (ext2, FAT): a made file is proved the hub's only by
// the journal's note of what the copy holds.
void no_birth_time(const std::string&, hub::platform::FileIdentity& id) {
    id.birth = 0;
    id.stable = false;
}

// The restore's copy beside its file, complete and killed just before its rename, on such a file
// system: the next start removes it by the journal's note and its digest.
TEST_F(InterruptedWorkTest, ARestoresCompleteCopyIsRemovedByItsDigestWithoutBirthTimes) {
    fresh_world(false);
    const Tree original = tree();
    install(g(), "GAME-Framework", framework_);
    const fs::path partial = game() / "dinput8.dll.orvandel-partial";
    hub::platform::set_file_identity_hook_for_testing(&no_birth_time);
    ASSERT_EQ(hub::test::run_killed_at_named_step("rename", "dinput8.dll", [&] { undo_all(g()); }),
              hub::test::KillOutcome::Killed);
    ASSERT_EQ(read_file(partial), "GAME-LOADER");
    next_start();
    hub::platform::set_file_identity_hook_for_testing(nullptr);
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_EQ(work_leftovers(), std::vector<std::string>{});
    undo_all(g());
    EXPECT_EQ(tree(), original);
}

// Kills on a file system that keeps no birth times (ext2, FAT): every copy an install or restore
// made is proved the hub's by the journal's note of what it holds or copies, and goes at the next start.
TEST_F(InterruptedWorkTest, AKillAtAnyStepOfAnInstallWithoutBirthTimesLeavesNothingAfterTheNextStart) {
    const auto failed_install = [&] {
        hub::test::error_of([&] {
            install(g(), "GAME-Framework", framework_, [] { throw hub::HubError("the package is damaged"); });
        });
    };
    const struct {
        const char* label;
        std::function<void()> before, killed;
    } scenarios[] = {
        {"the first install", [] {}, [&] { install(g(), "GAME-Framework", framework_); }},
        {"a layer over it", [&] { install(g(), "GAME-Framework", framework_); },
         [&] { install(g(), "GAME-Layer", layer_); }},
        {"an install rolled back", [] {}, failed_install},
        {"the restore", [&] { install(g(), "GAME-Framework", framework_); }, [&] { undo_all(g()); }},
    };
    for (const auto& s : scenarios) {
        SCOPED_TRACE(s.label);
        Tree original = fresh_world(false);
        s.before();
        const int steps = hub::test::kill_at_every_step(
            [&] {
                hub::platform::set_file_identity_hook_for_testing(&no_birth_time);
                s.killed();
            },
            [&](int n) {
                SCOPED_TRACE("killed at step " + std::to_string(n));
                hub::platform::set_file_identity_hook_for_testing(&no_birth_time);
                const auto reports = next_start();
                hub::platform::set_file_identity_hook_for_testing(nullptr);
                // What the start says it left as it is, it left.
                for (const hub::InterruptedWorkReport& r : reports)
                    for (const std::string& kept : r.kept)
                        EXPECT_TRUE(fs::exists(kept.substr(0, kept.find(" (")))) << kept;
                EXPECT_EQ(work_leftovers(), std::vector<std::string>{});
                undo_all(g());
                EXPECT_EQ(tree(), original);
                original = fresh_world(false);
                s.before();
            });
        EXPECT_GT(steps, 3);
    }
}

// What a kill leaves in the restore point's own folder is the hub's and goes at the next
// start; a file or folder outside it that only looks like the hub's by its name stays.
TEST_F(InterruptedWorkTest, TheNextStartRemovesOnlyTheHubsOwnLeftovers) {
    fresh_world(false);
    install(g(), "GAME-Framework", framework_);
    const fs::path base = game() / "Backup" / "Dunmere-Hub" / "GAME-Framework";
    write_file(base / "staging" / "extracted" / "big.pak", "the whole archive");
    const fs::path temp = base / "manifest.json.tmp-4242-7";
    write_file(temp, "{");
    fs::last_write_time(temp, fs::file_time_type::clock::now() - std::chrono::hours(1));
    write_file(game() / "mods" / "fw" / "plugin.dll.orvandel-partial", "no record names it");
    // A second component whose restore was cut off after it was marked done.
    install(g(), "GAME-Layer", {{"extra.dll", "E"}});
    const fs::path done = game() / "Backup" / "Dunmere-Hub" / "GAME-Layer";
    fs::remove(game() / "extra.dll");
    Json m = hub::load_json_file((done / "manifest.json").string(), Json());
    m["restore_available"] = false;
    hub::save_json_file((done / "manifest.json").string(), m);

    next_start();
    EXPECT_FALSE(fs::exists(base / "staging"));
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_FALSE(fs::exists(done));
    EXPECT_EQ(read_file(game() / "mods" / "fw" / "plugin.dll.orvandel-partial"), "no record names it");
    EXPECT_EQ(read_file(game() / "grand.ini.orvandel-partial"), "MY OWN COPY");
    EXPECT_EQ(read_file(game() / "Backup.orvandel-removing" / "my notes.txt"), "MY NOTES");
    EXPECT_TRUE(hub::manifest_exists(g(), "GAME-Framework"));
    EXPECT_EQ(read_file(game() / "mods" / "fw" / "plugin.dll"), "FW-PLUGIN");
}

// "Backup" goes only when what is in it is provably the hub's: its own empty folder. A
// folder no record names stays, whatever its name.
TEST_F(InterruptedWorkTest, TheNextStartTidiesOnlyABackupFolderThatIsProvablyTheHubs) {
    struct Case {
        const char* label;
        std::vector<std::string> dirs;  // made empty, before the files
        Files files;
        Tree expected;  // the game folder after the next start, beside game.exe
    };
    const Case cases[] = {
        {"the game's own empty Backup", {"Backup"}, {}, {{"Backup", "<dir>"}}},
        {"the hub's empty folder beside the user's file", {"Backup/Dunmere-Hub"}, {{"Backup/notes.txt", "USER"}},
         {{"Backup", "<dir>"}, {"Backup/notes.txt", "USER"}}},
        {"the hub's empty folder alone", {"Backup/Dunmere-Hub"}, {}, {}},
        {"the user's folder named as the hub once named Backup while it removed it",
         {"Backup.orvandel-removing/Dunmere-Hub"},
         {{"Backup.orvandel-removing/my notes.txt", "MINE"}},
         {{"Backup.orvandel-removing", "<dir>"},
          {"Backup.orvandel-removing/Dunmere-Hub", "<dir>"},
          {"Backup.orvandel-removing/my notes.txt", "MINE"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(game());
        write_file(game() / "game.exe", "GAME");
        for (const std::string& dir : c.dirs) fs::create_directories(game() / dir);
        for (const auto& [rel, bytes] : c.files) write_file(game() / rel, bytes);
        next_start();
        Tree expected;
        for (const auto& [rel, bytes] : c.expected) expected["game/" + rel] = bytes;
        expected["game/game.exe"] = "GAME";
        EXPECT_EQ(tree(), expected);
    }

    // A link under such a name is neither followed nor removed.
    fs::remove_all(game());
    write_file(game() / "game.exe", "GAME");
    write_file(root() / "elsewhere" / "keep.txt", "ELSEWHERE");
    fs::create_directory_symlink(root() / "elsewhere", game() / "Backup.orvandel-removing");
    next_start();
    EXPECT_TRUE(fs::is_symlink(game() / "Backup.orvandel-removing"));
    EXPECT_EQ(read_file(root() / "elsewhere" / "keep.txt"), "ELSEWHERE");
}

fs::path g_profile;

// A lane whose profile folder is swapped in whole.
std::vector<std::string> game_profile_folder(const std::string& key) {
    if (key != "GAME") return {};
    return {g_profile.string()};
}

// A profile swap killed at any step, then the next start: the earlier profile or the new one
// is there whole (the folder above it made by the swap goes again when the first copy did
// not get in), and nothing else of the swap is left. A folder named like the swap's own but
// named by no record stays.
TEST_F(InterruptedWorkTest, TheNextStartFinishesOrUndoesAFolderSwap) {
    const fs::path mods = roaming_app_data() / "UnrealVRMod";
    const fs::path profile = mods / "Game-Win64-Shipping";
    g_profile = profile;
    hub::register_swapped_folders(&game_profile_folder);
    const hub::HubOwnedFolder folder{profile.string(), ".orvandel_profile", "the hub's\n", false,
                                     roaming_app_data().string(), "GAME"};
    const auto swap = [&] {
        hub::swap_in_hub_owned_folder(folder, [](const std::string& staging) {
            write_file(fs::path(staging) / "config.txt", "NEW");
        });
    };
    struct Case {
        const char* label;
        bool earlier;  // an earlier copy of the hub's is there
    };
    for (const Case c : {Case{"over an earlier copy", true}, Case{"the first copy", false}}) {
        SCOPED_TRACE(c.label);
        const auto arrange = [&] {
            fs::remove_all(mods);
            if (!c.earlier) return;
            write_file(profile / "config.txt", "EARLIER");
            write_file(profile / ".orvandel_profile", "the hub's\n");
            // The user's own folders of the swap's usual names.
            write_file(fs::path(profile.string() + ".orvandel-old") / "config.txt", "MY OLD PROFILE");
            write_file(fs::path(profile.string() + ".orvandel-staging") / "config.txt", "MY TRY");
        };
        const auto users_folders_whole = [&] {
            if (!c.earlier) return;
            EXPECT_EQ(read_file(fs::path(profile.string() + ".orvandel-old") / "config.txt"), "MY OLD PROFILE");
            EXPECT_EQ(read_file(fs::path(profile.string() + ".orvandel-staging") / "config.txt"), "MY TRY");
        };
        arrange();
        const int steps = hub::test::kill_at_every_step(swap, [&](int) {
            hub::DetectedPaths detected;
            detected.set("GAME", std::nullopt);
            hub::finish_interrupted_hub_work(detected);
            if (fs::exists(profile)) {
                const std::string now = read_file(profile / "config.txt");
                EXPECT_TRUE(now == "NEW" || (c.earlier && now == "EARLIER")) << now;
                EXPECT_TRUE(fs::exists(profile / ".orvandel_profile"));
            } else {
                EXPECT_FALSE(c.earlier);
                EXPECT_FALSE(fs::exists(mods));
            }
            std::vector<std::string> beside;
            if (fs::exists(mods))
                for (const auto& e : fs::directory_iterator(mods)) beside.push_back(e.path().filename().string());
            std::sort(beside.begin(), beside.end());
            std::vector<std::string> expected = {profile.filename().string()};
            if (c.earlier) expected = {"Game-Win64-Shipping", "Game-Win64-Shipping.orvandel-old",
                                       "Game-Win64-Shipping.orvandel-staging"};
            if (fs::exists(mods)) {
                EXPECT_EQ(beside, expected);
            }
            users_folders_whole();
            EXPECT_EQ(hub::test::journal_entries_left(), std::vector<std::string>{});
            arrange();
        });
        EXPECT_GE(steps, 3);
    }
    hub::forget_swapped_folders(&game_profile_folder);

    // A link where the copy aside would be is neither followed nor moved.
    fs::remove_all(mods);
    write_file(root() / "elsewhere" / "config.txt", "ELSEWHERE");
    fs::create_directories(mods);
    fs::create_directory_symlink(root() / "elsewhere", profile.string() + ".orvandel-old");
    hub::finish_interrupted_folder_swap(profile.string());
    EXPECT_FALSE(fs::exists(profile));
    EXPECT_EQ(read_file(root() / "elsewhere" / "config.txt"), "ELSEWHERE");
}

// The start-up pass says per game what it finished: the journal's work under the game it
// was recorded for, or the game whose folder it lies in.
TEST_F(InterruptedWorkTest, TheNextStartReportsWhatItFinishedPerGame) {
    fresh_world(false);
    const fs::path partial = game() / "dinput8.dll.orvandel-partial";
    {
        // A kill runs no destructor.
        hub::WorkJournal* killed = new hub::WorkJournal("install", "GAME", {g()});
        killed->note_created(partial.string());
        write_file(partial, "HALF");
        killed->note_made(partial.string());
        hub::WorkJournal* no_game = new hub::WorkJournal("swap", "", {g()});
        const fs::path aside = game() / "UEVR.orvandel-old";
        write_file(game() / "UEVR" / "UEVRInjector.exe", "OLD");
        no_game->note_moved_aside((game() / "UEVR").string(), aside.string());
        fs::rename(game() / "UEVR", aside);
    }
    const std::vector<hub::InterruptedWorkReport> reports = next_start();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].game_key, "GAME");
    EXPECT_EQ(reports[0].removed, std::vector<std::string>{partial.string()});
    EXPECT_EQ(reports[0].restored, std::vector<std::string>{(game() / "UEVR").string()});
    EXPECT_EQ(read_file(game() / "UEVR" / "UEVRInjector.exe"), "OLD");
    EXPECT_TRUE(next_start().empty());
}

// The one removal of the hub's emptied folder in "Backup" fails once, as a folder held open
// by the file explorer or a virus scanner does.
std::atomic<int> g_hub_folder_busy{0};
std::error_code hub_folder_busy_once(const std::string& path) {
    if (fs::path(path).filename() == hub::HUB_BACKUP_DIR_NAME && g_hub_folder_busy.exchange(0) > 0)
        return std::make_error_code(std::errc::device_or_resource_busy);
    return {};
}

std::string log_lines(const std::vector<hub::InterruptedWorkReport>& reports) {
    std::string out;
    for (const hub::InterruptedWorkReport& r : reports) out += hub::interrupted_work_log_line(r) + "\n";
    return out;
}

// A clean-up the hub itself left for the next start (its folder was in use) is said as one,
// not as work a crash cut off.
TEST_F(InterruptedWorkTest, ACleanUpLeftForTheNextStartIsNotSaidAsACrash) {
    fresh_world(false);
    const fs::path staging = game() / "mod.orvandel-staging";
    {
        hub::WorkJournal j("install", "GAME", {g()});
        j.note_created(staging.string());
        fs::create_directories(staging);
        j.note_made(staging.string());
    }  // ends with the folder still there
    const std::string said = log_lines(next_start());
    EXPECT_EQ(said.rfind("Finished a clean-up left from an earlier run of the hub", 0), 0u) << said;
    EXPECT_FALSE(fs::exists(staging));
}

// A restore whose emptied folder could not go says so, and the clean-up left for later never
// takes a restore point made since: in the game folder and in a settings folder in Documents.
TEST_F(InterruptedWorkTest, ACleanUpLeftForLaterKeepsARestorePointMadeSince) {
    struct Case {
        bool in_game;    // else the settings folder in Documents
        bool game_wide;  // every restore point of the place, as a full removal does
    };
    for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}}) {
        const std::string place = c.in_game ? g() : d();
        SCOPED_TRACE(place + (c.game_wide ? ", every restore point" : ", one restore point"));
        fresh_world(false);
        write_file(fs::path(place) / "dxgi.dll", "THE GAME'S DXGI");
        install(place, "GRAND", {{"grand/grand.dll", "GRAND"}});
        g_hub_folder_busy = 1;
        hub::set_removal_fault_for_testing(&hub_folder_busy_once);
        std::string said;
        if (c.game_wide) {
            const hub::GameRestoreResult r = hub::restore_game_restore_points(place);
            EXPECT_TRUE(r.all_restored);
            for (const std::string& f : r.failed) said += f;
        } else {
            said = hub::restore_component(place, "GRAND").value("cleanup_left", Json::array()).dump();
        }
        hub::set_removal_fault_for_testing(nullptr);
        EXPECT_NE(said.find(hub::HUB_BACKUP_DIR_NAME), std::string::npos) << "the restore said a plain success";
        EXPECT_FALSE(fs::exists(fs::path(place) / "grand"));

        install(place, "MotherVR", {{"dxgi.dll", "MOTHERVR"}});
        next_start();
        EXPECT_EQ(read_file(fs::path(place) / "dxgi.dll"), "MOTHERVR");
        ASSERT_TRUE(hub::manifest_exists(place, "MotherVR"));
        hub::restore_component(place, "MotherVR");
        EXPECT_EQ(read_file(fs::path(place) / "dxgi.dll"), "THE GAME'S DXGI");
        EXPECT_EQ(hub::test::journal_entries_left(), std::vector<std::string>{});
    }
}

// The earlier profile a swap set aside goes only when the hub's new copy took its place. A
// swap cut off between its renames, then the profile folder made again by the game's mod:
// the next start keeps both and says where the earlier one is, once.
TEST_F(InterruptedWorkTest, ACopySetAsideStaysWhenSomethingElseTookItsPlace) {
    const fs::path mods = roaming_app_data() / "UnrealVRMod";
    const fs::path profile = mods / "Returnal";
    g_profile = profile;
    hub::register_swapped_folders(&game_profile_folder);
    const hub::HubOwnedFolder folder{profile.string(), ".orvandel_profile", "the hub's\n", false,
                                     roaming_app_data().string(), "GAME"};
    const auto arrange = [&] {
        fs::remove_all(mods);
        write_file(profile / "config.txt", "EARLIER");
        write_file(profile / "my_tuned_settings.txt", "MINE");
        write_file(profile / ".orvandel_profile", "the hub's\n");
    };
    arrange();
    int between_renames = 0;
    hub::test::kill_at_every_step(
        [&] {
            hub::swap_in_hub_owned_folder(folder, [](const std::string& staging) {
                write_file(fs::path(staging) / "config.txt", "NEW");
            });
        },
        [&](int) {
            const bool cut_between = !fs::exists(profile) && fs::exists(profile.string() + ".orvandel-old");
            if (cut_between) {
                ++between_renames;
                write_file(profile / "config.txt", "MADE BY THE MOD");
            }
            const std::string said = log_lines(next_start());
            if (cut_between) {
                EXPECT_EQ(read_file(profile / "config.txt"), "MADE BY THE MOD");
                std::string earlier;
                for (const auto& e : fs::directory_iterator(mods))
                    if (fs::exists(e.path() / "my_tuned_settings.txt")) earlier = e.path().string();
                ASSERT_FALSE(earlier.empty()) << "the earlier profile was lost";
                EXPECT_EQ(read_file(fs::path(earlier) / "my_tuned_settings.txt"), "MINE");
                EXPECT_EQ(read_file(fs::path(earlier) / "config.txt"), "EARLIER");
                EXPECT_NE(said.find(earlier), std::string::npos) << said;
                EXPECT_TRUE(next_start().empty()) << "said again";
            } else {
                EXPECT_TRUE(read_file(profile / "config.txt") == "NEW" || read_file(profile / "config.txt") == "EARLIER");
            }
            EXPECT_EQ(hub::test::journal_entries_left(), std::vector<std::string>{});
            arrange();
        });
    EXPECT_EQ(between_renames, 1);
    hub::forget_swapped_folders(&game_profile_folder);
}

// Entries no run of the hub wrote (an old record, a restored backup, a sync tool, a disk
// error) naming paths outside the places the hub writes, or a restore point: nothing
// changes, each is said once and the entry goes. A place is the hub's only when it knows it
// now (a detected game), and an item counts only inside its entry's place.
TEST_F(InterruptedWorkTest, AnEntryNamingAPathOutsideTheHubsPlacesChangesNothing) {
    const fs::path library = root() / "library" / "common";
    const fs::path game_folder = library / "Game";
    const fs::path docs_dir = home() / "Documents";
    write_file(game_folder / "game.exe", "GAME");
    write_file(docs_dir / "notes.txt", "NOTES");
    write_file(docs_dir / "Project" / "main.cpp", "CODE");
    write_file(home() / "Pictures" / "cat.png", "CAT");
    write_file(roaming_app_data() / "OtherApp" / "settings.ini", "OTHER");
    write_file(root() / "library" / "outside.txt", "OUTSIDE");
    write_file(docs_dir / "Project" / "src" / "x", "SOURCE");
    write_file(home() / "Pictures" / "Album" / "photo.jpg", "PHOTO");
    // A game the hub did not detect, and a folder of the detected one's.
    const fs::path other_game = library / "OtherGame";
    write_file(other_game / "dxgi.dll", "OTHER GAME'S DXGI");
    write_file(other_game / "mod.dll.orvandel-partial", "OTHER GAME'S FILE");
    write_file(game_folder / "Mods" / "keep.txt", "MODS");
    const fs::path hub_backup = game_folder / "Backup" / hub::HUB_BACKUP_DIR_NAME;
    write_file(hub_backup / "MotherVR" / hub::RESTORE_MANIFEST_FILE, "{}");
    write_file(hub_backup / "MotherVR" / "latest" / "dxgi.dll", "THE GAME'S DXGI");
    struct Case {
        const char* what;
        const char* kind;
        std::string path, original;
        std::vector<std::string> places = {};  // none: an entry of an earlier version
    };
    const Case cases[] = {
        {"a file in Documents", "remove", (docs_dir / "notes.txt").string(), ""},
        {"a project folder in Documents", "remove", (docs_dir / "Project").string(), ""},
        {"Pictures", "remove", (home() / "Pictures").string(), ""},
        {"AppData/Roaming", "remove", roaming_app_data().string(), ""},
        {"a games library", "remove", library.string(), ""},
        {"a game folder", "remove", game_folder.string(), ""},
        {"a way out of the game folder", "remove", (game_folder / ".." / ".." / "outside.txt").string(), ""},
        {"a file moved out of Documents", "moved_aside", (docs_dir / "notes.txt").string(),
         (game_folder / "notes.txt").string()},
        {"restore points in Documents", "restore_points", docs_dir.string(), ""},
        {"the hub's folder of restore points, whole", "remove", hub_backup.string(), ""},
        {"a file deep in a project in Documents", "remove", (docs_dir / "Project" / "src" / "x").string(), ""},
        {"a photo in an album", "remove", (home() / "Pictures" / "Album" / "photo.jpg").string(), ""},
        {"a file of a game the hub did not detect", "remove", (other_game / "dxgi.dll").string(), ""},
        {"an item outside its entry's place", "remove", (game_folder / "game.exe").string(), "",
         {(game_folder / "Mods").string()}},
    };
    // A link in the game folder into Documents: nothing is reached through it.
    const fs::path docs_link = game_folder / "DocsLink";
    fs::create_directory_symlink(docs_dir, docs_link);
    fs::create_directories(docs_dir / "Empty");
    const std::vector<Case> through_link = {
        {"a file through a link in the game", "remove", (docs_link / "notes.txt").string(), "", {game_folder.string()}},
        {"a folder through a link in the game", "remove", (docs_link / "Project").string(), "", {game_folder.string()}},
        {"a file moved aside through a link", "moved_aside", (docs_link / "notes.txt").string(),
         (game_folder / "notes.txt").string(), {game_folder.string()}},
        {"an empty folder through a link", "once_empty", (docs_link / "Empty").string(), "", {game_folder.string()}},
    };
    const Tree before_docs = hub::test::snapshot_tree(home());
    const Tree before_roaming = hub::test::snapshot_tree(roaming_app_data());
    const Tree before_library = hub::test::snapshot_tree(root() / "library");
    int n = 0;
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), through_link.begin(), through_link.end());
    for (const Case& c : all) {
        Json item = {{"kind", c.kind}, {"path", c.path}};
        if (!c.original.empty()) item["original"] = c.original;
        Json entry{{"operation", "install"}, {"game", "GAME"}, {"paths", Json::array({item})}};
        if (!c.places.empty()) entry["places"] = c.places;
        hub::save_json_file(
            (fs::path(hub::work_journal_dir()) / ("by-hand-" + std::to_string(n++) + ".json")).string(), entry);
    }
    hub::DetectedPaths detected;
    detected.set("GAME", game_folder.string());
    const std::string said = log_lines(hub::finish_interrupted_hub_work(detected));
    EXPECT_EQ(hub::test::snapshot_tree(home()), before_docs);
    EXPECT_EQ(hub::test::snapshot_tree(roaming_app_data()), before_roaming);
    EXPECT_EQ(hub::test::snapshot_tree(root() / "library"), before_library);
    for (const Case& c : all) EXPECT_NE(said.find(c.path), std::string::npos) << c.what << "\n" << said;
    EXPECT_EQ(hub::test::journal_entries_left(), std::vector<std::string>{});
    EXPECT_TRUE(hub::finish_interrupted_hub_work(detected).empty()) << "said again";
}

// The hub's own control files and a folder of restore points are never an item, even one
// recorded with its identity: the running hub's lock, its state and its journal stay.
TEST_F(InterruptedWorkTest, AnEntryNamingTheHubsOwnFilesOrARestorePointChangesNothing) {
    fresh_world(false);
    const fs::path data = hub_data_dir();
    write_file(data / hub::STATE_FILE, "{\"state\": 1}");
    write_file(data / hub::EVENT_LOG_FILE, "events\n");
    const fs::path hub_backup = game() / "Backup" / hub::HUB_BACKUP_DIR_NAME / "MotherVR";
    write_file(hub_backup / "latest" / "dxgi.dll", "THE GAME'S DXGI");  // its manifest is missing
    const struct {
        const char* what;
        fs::path path, place;
    } cases[] = {
        {"the lock", data / hub::HUB_LOCK_FILE, data},
        {"the state file", data / hub::STATE_FILE, data},
        {"the event log", data / hub::EVENT_LOG_FILE, data},
        {"the journal", fs::path(hub::work_journal_dir()), data},
        {"a restore point without its manifest", hub_backup, game()},
    };
    ASSERT_TRUE(hub::hub_lock_held());
    ASSERT_TRUE(fs::exists(data / hub::HUB_LOCK_FILE));
    const Tree before_data = hub::test::snapshot_tree(data);
    const Tree before_game = hub::test::snapshot_tree(game());
    for (const auto& c : cases) {
        auto* killed = new hub::WorkJournal("remove", "GAME", {c.place.string()});  // a kill runs no destructor
        killed->note_removing(c.path.string());
    }
    const Tree with_entries = hub::test::snapshot_tree(data);
    const std::string said = log_lines(next_start());
    for (const auto& c : cases) EXPECT_NE(said.find(c.path.string()), std::string::npos) << c.what << "\n" << said;
    EXPECT_EQ(hub::test::snapshot_tree(game()), before_game);
    EXPECT_EQ(hub::test::journal_entries_left(), std::vector<std::string>{});
    Tree after_data = hub::test::snapshot_tree(data);
    for (const auto& [path, bytes] : before_data) EXPECT_EQ(after_data[path], bytes) << path;
    EXPECT_TRUE(hub::hub_lock_held());
    (void)with_entries;
}

// A killed install whose game is not detected at one start (its folder there, Steam's record
// unreadable) waits, said once, and is finished at the next start that knows the game.
TEST_F(InterruptedWorkTest, WorkInAFolderNotKnownAtOneStartWaitsForIt) {
    fresh_world(false);
    const fs::path partial = game() / "AIWin11Fix.reg.orvandel-partial";
    auto* killed = new hub::WorkJournal("install", "GAME", {g()});  // a kill runs no destructor
    killed->note_created(partial.string());
    write_file(partial, "HALF");
    killed->note_made(partial.string());

    hub::DetectedPaths undetected;
    undetected.set("GAME", std::nullopt);
    const std::vector<hub::InterruptedWorkReport> first = hub::finish_interrupted_hub_work(undetected);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(first[0].waiting, std::vector<std::string>{g()});
    EXPECT_TRUE(fs::exists(partial));
    EXPECT_TRUE(hub::finish_interrupted_hub_work(undetected).empty()) << "said again";
    EXPECT_EQ(hub::test::journal_entries_left().size(), 1u);

    EXPECT_EQ(next_start().size(), 1u);
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_EQ(hub::test::journal_entries_left(), std::vector<std::string>{});
}

// Work on a drive that is not plugged in waits for it, said once; once the drive is back the
// next start finishes it.
TEST_F(InterruptedWorkTest, WorkWhosePlaceIsMissingWaitsForIt) {
    const fs::path drive = root() / "drive";
    const fs::path unplugged = root() / "drive-unplugged";
    const fs::path game_folder = drive / "Game";
    const fs::path partial = game_folder / "dinput8.dll.orvandel-partial";
    write_file(game_folder / "game.exe", "GAME");
    auto* killed = new hub::WorkJournal("install", "GAME", {game_folder.string()});  // a kill runs no destructor
    killed->note_restore_points(game_folder.string());
    killed->note_created(partial.string());
    write_file(partial, "HALF");
    killed->note_made(partial.string());
    fs::rename(drive, unplugged);

    hub::DetectedPaths detected;
    detected.set("GAME", std::nullopt);
    const std::string said = log_lines(hub::finish_interrupted_hub_work(detected));
    EXPECT_NE(said.find(game_folder.string()), std::string::npos) << said;
    EXPECT_EQ(hub::test::journal_entries_left().size(), 1u);
    EXPECT_TRUE(hub::finish_interrupted_hub_work(detected).empty()) << "said at every start";
    EXPECT_EQ(hub::test::journal_entries_left().size(), 1u);

    fs::rename(unplugged, drive);
    detected.set("GAME", game_folder.string());
    hub::finish_interrupted_hub_work(detected);
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_EQ(read_file(game_folder / "game.exe"), "GAME");
    EXPECT_EQ(hub::test::journal_entries_left(), std::vector<std::string>{});
}

// An operation on a game first finishes what the journal names anywhere inside its folder,
// not only work recorded for the folder itself.
TEST_F(InterruptedWorkTest, AnOperationFirstFinishesEveryEntryInsideItsFolder) {
    fresh_world(false);
    const fs::path partial = game() / "Content" / "Paks" / "vr.pak.orvandel-partial";
    // As an earlier run left it (an entry of this run's own would be live work).
    hub::save_json_file((fs::path(hub::work_journal_dir()) / "install-1-2-3.json").string(),
                        Json{{"operation", "install"},
                             {"game", "GAME"},
                             {"paths", Json::array({Json{{"kind", "remove"}, {"path", partial.string()}}})}});
    write_file(partial, "HALF");
    install(g(), "GRAND", {{"grand/grand.dll", "GRAND"}});
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_EQ(hub::test::journal_entries_left(), std::vector<std::string>{});
}

TEST(InterruptedWorkLogLine, SaysWhatWasFinishedInPlainWords) {
    struct Case {
        hub::InterruptedWorkReport report;
        const char* line;
    };
    const std::vector<std::string> one = {"a"}, two = {"a", "b"};
    const Case cases[] = {
        {{"RE2", two, one, {}, {}, {}},
         "Finished work an earlier run of the hub could not end for Resident Evil 2 Remake: removed 2 leftover items, put "
         "back 1."},
        {{"RE2", one, {}, {}, {}, {}}, "Finished work an earlier run of the hub could not end for Resident Evil 2 Remake: removed 1 "
                               "leftover item."},
        {{"", {}, one, one, {}, {}},
         "Finished work an earlier run of the hub could not end: put back 1. 1 item is still there; the hub tries "
         "again at the next start."},
        {{"RE2", {}, {}, two, {}, {}},
         "Work an earlier run of the hub could not end for Resident Evil 2 Remake is not finished: 2 items are still there; "
         "the hub tries again at the next start."},
        {{"", {}, {}, {}, {"D:\\notes.txt (why)"}, {}},
         "Work an earlier run of the hub could not end was left as it is: D:\\notes.txt (why)."},
        {{"RE2", one, {}, {}, {"k (why)"}, {"D:\\Games\\RE2"}},
         "Finished work an earlier run of the hub could not end for Resident Evil 2 Remake: removed 1 leftover item. "
         "Left as it is: k (why). Waits until this folder is back: D:\\Games\\RE2."},
        {{"RE2", one, {}, {}, {}, {}, true},
         "Finished a clean-up left from an earlier run of the hub for Resident Evil 2 Remake: removed 1 leftover item."},
        {{"RE2", {}, {}, {}, {}, {}, false, {"c (why)"}},
         "The Hub keeps these copies of your files for Resident Evil 2 Remake: c (why)."},
        {{"RE2", one, {}, {}, {}, {}, false, {"c (why)"}},
         "Finished work an earlier run of the hub could not end for Resident Evil 2 Remake: removed 1 leftover item. "
         "The Hub keeps these copies of your files: c (why)."},
        {{"RE2", {}, {}, {}, {}, {"D:\\Games\\RE2"}},
         "Work an earlier run of the hub could not end for Resident Evil 2 Remake waits until this folder is back: "
         "D:\\Games\\RE2."},
    };
    for (const Case& c : cases) EXPECT_EQ(hub::interrupted_work_log_line(c.report), c.line);
}

}  // namespace
