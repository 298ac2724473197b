// RE4's removals of the Fluffy Mod Manager the hub installed: Full Mod Uninstall (Keep Listed
// Files, Remove All) and Cancel Setup take the hub's files out of it (the manager's own, the VR
// mod it staged and the manager's unchanged unpack of that) and keep the player's mods, the
// manager's settings and a manager file the player changed, counted in the question and named
// in the result, also after a kill at any step.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/detection.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/interrupted_work.h"
#include "core/json_file.h"
#include "core/removal_report.h"
#include "core/restore_point.h"
#include "core/unrecorded_removal.h"
#include "lanes/re/fluffy.h"
#include "lanes/re/re_backend.h"
#include "lanes/re/re_removal.h"
#include "support/kill_at_step.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

// A file of the player's in the hub's Fluffy, relative to the folder, with its bytes.
struct PlayersFile {
    const char* what;
    const char* rel;
    const char* bytes;
};
const PlayersFile PLAYERS_FILES[] = {
    {"a mod of the player's", "Games/RE4R/Mods/My Mod/modinfo.ini", "name=My Mod"},
    {"the manager's settings", "Games/RE4R/fluffy_config.ini", "[Settings]\nGame=RE4R"},
    {"a manager file the player changed", "Languages/en.xml", "MY EN"},
};

enum class WayOut { KeepListedFiles, RemoveAll, CancelSetup };

class ReFluffyRemovalTest : public test::HubTest {
protected:
    fs::path fluffy() const { return game / "Fluffy"; }
    fs::path mods() const { return fluffy() / "Games" / "RE4R" / "Mods"; }
    std::string root_str() const { return path_utf8(game); }

    // The manager installed by the hub, RE4 picked in it, the VR mod staged and unpacked by the
    // manager as the zip holds it, then `players` put there by the player.
    void installed(const fs::path& at, const std::vector<PlayersFile>& players) {
        game = at;
        fs::remove_all(game);
        test::write_file(game / "re4.exe", "GAME");
        const fs::path zips = root() / "zips";
        test::ZipBuilder()
            .file("Fluffy Mod Manager/ModManager.exe", "EXE")
            .file("Fluffy Mod Manager/Languages/en.xml", "EN")
            .file("Fluffy Mod Manager/Games/readme.txt", "R")
            .write(zips / "Fluffy Mod Manager 3.zip");
        install_re4_fluffy(root_str(), path_utf8(zips / "Fluffy Mod Manager 3.zip"));
        fs::create_directories(fluffy() / "Games" / "RE4R");
        test::ZipBuilder().file("RE4VR/modinfo.ini", "name=RE4 VR").file("RE4VR/autorun.lua", "L").write(
            zips / "RE4VR_1.0.zip");
        copy_re4_brannic_zip_to_fluffy(root_str(), path_utf8(zips / "RE4VR_1.0.zip"));
        const Json record = load_json_file(get_restore_manifest_path(root_str(), RE4_FLUFFY_MOD_COMPONENT_KEY), Json());
        unpack = game / to_path(record[RE4_STAGED_ZIPS_FIELD][0]["unpack_folders"][0].get<std::string>());
        test::write_file(unpack / "modinfo.ini", "name=RE4 VR");
        test::write_file(unpack / "autorun.lua", "L");
        for (const PlayersFile& p : players) test::write_file(fluffy() / p.rel, p.bytes);
    }
    // The hub's files in the folder: none of them stands after the removal.
    std::vector<fs::path> hubs_files() const {
        return {fluffy() / "ModManager.exe", fluffy() / "Games" / "readme.txt", fluffy() / FLUFFY_HUB_MARKER,
                mods() / "RE4VR_1.0.zip", unpack / "modinfo.ini", unpack / "autorun.lua"};
    }

    // The way out as its button runs it, the question answered as `way` says.
    RemovalOutcome run(WayOut way) {
        const std::vector<std::string> unrecorded = re_unrecorded_files(root_str());
        const UnrecordedConsent consent =
            way == WayOut::KeepListedFiles ? UnrecordedConsent() : UnrecordedConsent(unrecorded);
        if (way != WayOut::CancelSetup) return full_uninstall_game_mods("RE4", root_str(), consent);
        // The cancelled setup: the restores, then the lane's removal sparing what was declined.
        GameRestoreResult undone = restore_game_restore_points(root_str());
        const RemovalOutcome lane = ReBackend().remove_hub_files("RE4", root_str(), undone.all_restored,
                                                                 undone.originals, {});
        RemovalOutcome o = lane;
        o.kept = with_kept_once(std::move(undone.kept), lane.kept);
        o.failed.insert(o.failed.begin(), undone.failed.begin(), undone.failed.end());
        return o;
    }

    fs::path game;
    fs::path unpack;
};

bool names(const RemovalOutcome& r, const fs::path& file) {
    return std::any_of(r.kept.begin(), r.kept.end(), [&](const KeptFile& k) { return same_path(k.path, path_utf8(file)); }) ||
           std::any_of(r.put_back.begin(), r.put_back.end(), [&](const std::string& p) { return same_path(p, path_utf8(file)); }) ||
           std::any_of(r.left_unrecorded.begin(), r.left_unrecorded.end(),
                       [&](const std::string& p) { return same_path(p, path_utf8(file)); });
}

// Every way out over each kind of the player's files: the question lists the file as staying
// (not among those Remove All deletes), the removal keeps it in place and names it, and the
// hub's files go, its staged VR mod among them.
TEST_F(ReFluffyRemovalTest, EveryWayOutKeepsThePlayersFilesAndTakesTheHubs) {
    const struct {
        const char* name;
        WayOut way;
    } ways[] = {{"Keep Listed Files", WayOut::KeepListedFiles},
                {"Remove All", WayOut::RemoveAll},
                {"Cancel Setup", WayOut::CancelSetup}};
    int row = 0;
    for (const auto& w : ways)
        for (const PlayersFile& p : PLAYERS_FILES) {
            SCOPED_TRACE(std::string(w.name) + ", " + p.what);
            installed(root() / ("RE4 " + std::to_string(row++)), {p});
            const fs::path mine = fluffy() / p.rel;

            const std::string note = re_removal_keeps_note(root_str());
            EXPECT_NE(note.find("\n\n1 file you changed or added stays: the Hub removes only its own files from the "
                                "Fluffy Mod Manager folder and keeps yours where they are, in " +
                                path_utf8(fluffy()) + ":\n" + path_utf8(mine)),
                      std::string::npos)
                << note;
            for (const fs::path& hubs : hubs_files()) EXPECT_EQ(note.find(path_utf8(hubs)), std::string::npos) << note;
            const std::vector<std::string> unrecorded = re_unrecorded_files(root_str());
            EXPECT_TRUE(std::none_of(unrecorded.begin(), unrecorded.end(),
                                     [&](const std::string& u) { return u.find("Fluffy") != std::string::npos; }))
                << testing::PrintToString(unrecorded);

            const RemovalOutcome r = run(w.way);
            EXPECT_EQ(r.failed, std::vector<std::string>{});
            ASSERT_TRUE(fs::exists(mine));
            EXPECT_EQ(test::read_file(mine), p.bytes);
            EXPECT_TRUE(names(r, mine)) << testing::PrintToString(r.kept.size());
            EXPECT_EQ(std::count_if(r.kept.begin(), r.kept.end(), [&](const KeptFile& k) { return same_path(k.path, path_utf8(mine)); }), 1);
            EXPECT_EQ(removal_event_details(r).value("kept", 0), 1) << removal_event_details(r).dump();
            for (const fs::path& hubs : hubs_files()) EXPECT_FALSE(fs::exists(hubs)) << hubs;
            EXPECT_TRUE(std::none_of(r.removed.begin(), r.removed.end(),
                                     [&](const std::string& gone) { return same_path(gone, path_utf8(fluffy())); }))
                << testing::PrintToString(r.removed);
            const std::string stays = removal_stays_note(r);
            EXPECT_NE(stays.find(path_utf8(mine)), std::string::npos) << stays;
        }
}

// With no file of the player's in it, the hub's Fluffy goes whole and the question says nothing of it.
TEST_F(ReFluffyRemovalTest, AFluffyWithNothingOfThePlayersGoesWhole) {
    installed(root() / "RE4", {});
    EXPECT_EQ(re_removal_keeps_note(root_str()), "");
    const RemovalOutcome r = run(WayOut::KeepListedFiles);
    EXPECT_EQ(r.failed, std::vector<std::string>{});
    EXPECT_EQ(r.kept.size(), 0u);
    EXPECT_FALSE(fs::exists(fluffy()));
}

// The removal leaves the player's mod in the folder without the marker: the next "Install
// Fluffy" takes that folder over kept whole instead of refusing it, and the next Full Mod
// Uninstall gives it back as the first one left it. A folder it did not leave is still refused.
TEST_F(ReFluffyRemovalTest, AFolderTheHubsRemovalLeftIsTakenBackWithThePlayersFilesInIt) {
    installed(root() / "RE4", {PLAYERS_FILES[0]});
    EXPECT_EQ(run(WayOut::KeepListedFiles).failed, std::vector<std::string>{});
    const auto left = test::snapshot_tree(fluffy());
    ASSERT_EQ(left.at(PLAYERS_FILES[0].rel), PLAYERS_FILES[0].bytes);
    ASSERT_TRUE(re4_fluffy_left_by_removal(root_str()));

    // The manager installed again lists the player's mod where it was.
    const std::string zip = path_utf8(root() / "zips" / "Fluffy Mod Manager 3.zip");
    install_re4_fluffy(root_str(), zip);
    EXPECT_EQ(test::read_file(fluffy() / "ModManager.exe"), "EXE");
    EXPECT_EQ(test::read_file(fluffy() / PLAYERS_FILES[0].rel), PLAYERS_FILES[0].bytes);
    EXPECT_EQ(kept_folder_copy(re4_fluffy_folder(root_str())), "");
    const RemovalOutcome second = run(WayOut::KeepListedFiles);
    EXPECT_EQ(second.failed, std::vector<std::string>{});
    EXPECT_TRUE(names(second, fluffy() / PLAYERS_FILES[0].rel));
    EXPECT_EQ(test::snapshot_tree(fluffy()), left);

    // Whatever stands there once the removal's record says it left the folder, every file in it
    // counts as the player's: the install carries it and the removal keeps it, so none is lost.
    fs::remove_all(fluffy());
    test::write_file(fluffy() / "theirs.txt", "SOMEONE ELSE'S");
    install_re4_fluffy(root_str(), zip);
    EXPECT_EQ(test::read_file(fluffy() / "theirs.txt"), "SOMEONE ELSE'S");
    EXPECT_EQ(run(WayOut::KeepListedFiles).failed, std::vector<std::string>{});
    EXPECT_EQ(test::snapshot_tree(fluffy()), (std::map<std::string, std::string>{{"theirs.txt", "SOMEONE ELSE'S"}}));
}

// A kill at every step of Remove All, then the next start and Full Mod Uninstall again: every
// file of the player's is somewhere, byte for byte, and named by the start or the result; none
// of the hub's manager files is left.
TEST_F(ReFluffyRemovalTest, AKillAtEveryStepLeavesEveryPlayersFileSomewhereNamed) {
    const std::vector<PlayersFile> players(std::begin(PLAYERS_FILES), std::end(PLAYERS_FILES));
    installed(root() / "RE4", players);
    const int steps = test::kill_at_every_step([&] { run(WayOut::RemoveAll); }, [&](int step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        DetectedPaths detected;
        detected.set("RE4", root_str());
        std::vector<std::string> said;
        for (const InterruptedWorkReport& report : finish_interrupted_hub_work(detected))
            for (const auto* list : {&report.kept, &report.removed, &report.restored, &report.held})
                said.insert(said.end(), list->begin(), list->end());
        const RemovalOutcome again = run(WayOut::KeepListedFiles);
        EXPECT_EQ(again.failed, std::vector<std::string>{});
        for (const PlayersFile& p : players) {
            const fs::path in_place = fluffy() / p.rel;
            const fs::path beside = game / "Fluffy (your changes)" / p.rel;
            const fs::path at = fs::exists(in_place) ? in_place : beside;
            ASSERT_TRUE(fs::exists(at)) << p.what;
            EXPECT_EQ(test::read_file(at), p.bytes) << p.what;
            const bool by_start = std::any_of(said.begin(), said.end(), [&](const std::string& s) {
                return s.find(path_utf8(at)) != std::string::npos;
            });
            EXPECT_TRUE(by_start || names(again, at)) << p.what;
        }
        for (const fs::path& hubs : {fluffy() / "ModManager.exe", fluffy() / "Games" / "readme.txt", mods() / "RE4VR_1.0.zip"})
            EXPECT_FALSE(fs::exists(hubs)) << hubs;
        EXPECT_EQ(test::journal_entries_left(), std::vector<std::string>{});
        installed(root() / "RE4", players);
    });
    EXPECT_GE(steps, 8);
}

}  // namespace
}  // namespace hub
