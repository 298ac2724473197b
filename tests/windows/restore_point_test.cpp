// Restore points, backups and removals on Windows paths: drive letters, backslashes,
// letter case that differs between a manifest and the disk, and names Windows treats
// specially.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/digest.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/install_transaction.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/placed_record.h"
#include "core/restore_point.h"
#include "platform/platform.h"
#include "core/writers/json_file.h"
#include "core/writers/mod_files.h"
#include "win_test_env.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using wintest::exists;
using wintest::read_file;
using wintest::write_file;
using wintest::Tree;

class WinRestorePointTest : public wintest::WinTest {
protected:
    static constexpr const char* KEY = "RE2-Tarnvik";

    void SetUp() override {
        WinTest::SetUp();
        game_ = at(std::string(wintest::NON_ASCII_NAME) + "\\Steam\\steamapps\\common\\RESIDENT EVIL 2  BIOHAZARD RE2");
        for (const auto& [rel, data] : Tree{{"re2.exe", "game exe"},
                                            {"dinput8.dll", "original dinput8"},
                                            {"natives\\STM\\base.pak", "base pak"},
                                            {"natives\\STM\\patch.pak", "patch pak"}})
            write_file(game_ + "\\" + rel, data);
        originals_ = snapshot();
    }

    // Windows names carry no case: a deleted file comes back under the manifest's spelling.
    Tree snapshot() const { return wintest::snapshot(game_); }

    // Backs up what the package will write (and what it deletes), then writes it.
    RestorePoint install(const Tree& package, const std::vector<std::string>& deletions = {}) {
        RestorePoint rp = RestorePoint::open(game_, KEY, {"Tarnvik REFramework", "RE2"});
        std::vector<std::string> rels;
        for (const auto& [rel, data] : package) rels.push_back(rel);
        rp.backup_before_write(rels);
        for (const auto& rel : deletions) {
            rp.backup_before_delete(rel);
            fs::remove(to_path(game_ + "\\" + rel));
        }
        for (const auto& [rel, data] : package) {
            write_file(game_ + "\\" + rel, data);
            rp.note_placed(rel, RestorePoint::placed_entry(sha256_hex(data.data(), data.size()), data.size()));
        }
        for (const auto& rel : deletions) rp.note_placed(rel, RestorePoint::removed_entry());
        rp.save();
        return rp;
    }

    std::string game_;
    Tree originals_;
};

TEST_F(WinRestorePointTest, InstallUpdateRestoreBringsBackTheExactOriginals) {
    // The package names differ from the disk in letter case and separators, as archives do.
    install({{"DInput8.DLL", "framework v1"}, {"reframework/plugins/vr.dll", "vr v1"}});
    RestorePoint second = install({{"dinput8.dll", "framework v2"},
                                   {"REFramework\\Plugins\\VR.dll", "vr v2"},
                                   {"NATIVES/stm/BASE.pak", "modded pak"},
                                   {"natives\\mod\\x\\y.pak", "new pak"}},
                                  {"Natives\\stm\\PATCH.PAK"});
    EXPECT_TRUE(second.extended());
    // Each file is listed once, under the name first recorded; the first backup is the original.
    EXPECT_EQ(second.overwritten_files(), (std::vector<std::string>{"DInput8.DLL", "NATIVES/stm/BASE.pak"}));
    EXPECT_EQ(second.new_files(), (std::vector<std::string>{"reframework/plugins/vr.dll", "natives\\mod\\x\\y.pak"}));
    EXPECT_EQ(second.removed_files(), (std::vector<std::string>{"Natives\\stm\\PATCH.PAK"}));
    EXPECT_EQ(read_file(second.latest_dir() + "\\dinput8.dll"), "original dinput8");

    // Restored through another spelling of the same folder.
    std::string other = game_;
    std::transform(other.begin(), other.end(), other.begin(), [](char c) { return c == '\\' ? '/' : c; });
    other[0] = char(tolower(static_cast<unsigned char>(other[0])));
    const Json restored = restore_component(other, KEY);
    EXPECT_EQ(restored["restore_available"], false);
    EXPECT_EQ(snapshot(), originals_);
    EXPECT_FALSE(exists(game_ + "\\reframework"));
    EXPECT_FALSE(exists(game_ + "\\natives\\mod"));
    EXPECT_FALSE(exists(game_ + "\\Backup"));
    EXPECT_FALSE(manifest_exists(game_, KEY));
}

TEST_F(WinRestorePointTest, AManifestWhoseNamesDifferFromTheDiskInCaseRestores) {
    install({{"dinput8.dll", "framework"}, {"reframework\\vr.dll", "vr"}});
    // Written by an earlier version, or edited: other letter case, forward slashes.
    const std::string manifest_path = game_ + "\\Backup\\Dunmere-Hub\\" + KEY + "\\manifest.json";
    Json m = load_json_file(manifest_path, Json());
    m["overwritten_files"] = Json::array({"DINPUT8.DLL"});
    m["new_files"] = Json::array({"REFRAMEWORK/VR.DLL"});
    save_json_file(manifest_path, m);
    restore_component(game_, KEY);
    EXPECT_EQ(snapshot(), originals_);
    EXPECT_FALSE(exists(game_ + "\\reframework"));
}

TEST_F(WinRestorePointTest, NamesWindowsTreatsSpeciallyAreRefusedBeforeAnythingIsWritten) {
    for (const std::string name : {"CON", "nul.txt", "reframework\\AUX.dll", "COM1.log", "lpt9", "x\\CONIN$",
                                   "C:evil.dll", "D:\\abs.dll", "\\\\server\\share\\x.dll", "..\\up.dll",
                                   "stream.dll:hidden"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(safe_join_relative(game_, name), "");
        EXPECT_THROW(install({{"dinput8.dll", "framework"}, {name, "x"}}), HubError);
        EXPECT_EQ(snapshot(), originals_);  // the game is not touched
    }
}

TEST_F(WinRestorePointTest, TrailingDotsAndSpacesCannotReplaceTheOriginalBackup) {
    // Windows drops trailing dots and spaces: "dinput8.dll." is dinput8.dll.
    install({{"dinput8.dll", "framework v1"}});
    for (const std::string name : {"dinput8.dll.", "dinput8.dll ", "natives.\\STM\\base.pak", "natives \\STM\\base.pak"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(safe_join_relative(game_, name), "");
        EXPECT_THROW(install({{name, "framework v2"}}), HubError);
        const std::string latest = game_ + "\\Backup\\Dunmere-Hub\\" + KEY + "\\latest";
        EXPECT_EQ(read_file(latest + "\\dinput8.dll"), "original dinput8");
        if (exists(latest + "\\natives\\STM\\base.pak")) {
            EXPECT_EQ(read_file(latest + "\\natives\\STM\\base.pak"), "base pak");
        }
    }
    restore_component(game_, KEY);
    EXPECT_EQ(snapshot(), originals_);
}

TEST_F(WinRestorePointTest, RemovalsOnDriveLetterPaths) {
    const std::string uevr = game_ + "\\UEVR";
    write_file(uevr + "\\UEVRInjector.exe", "injector");
    write_file(uevr + "\\profiles\\x.json", "{}");
    std::vector<std::string> removed, failed;
    std::string spelled = uevr;
    std::transform(spelled.begin(), spelled.end(), spelled.begin(), [](char c) { return c == '\\' ? '/' : c; });
    remove_file_or_dir(spelled, removed, failed);
    remove_file_or_dir(game_ + "\\missing.dll", removed, failed);
    EXPECT_EQ(removed, std::vector<std::string>{spelled});
    EXPECT_TRUE(failed.empty());
    EXPECT_FALSE(exists(uevr));

    // A file another program holds open without sharing: one failure text, nothing raised.
    HANDLE held = CreateFileW(to_path(game_ + "\\dinput8.dll").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    remove_file_or_dir(game_ + "\\dinput8.dll", removed, failed);
    CloseHandle(held);
    EXPECT_EQ(removed.size(), 1u);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].rfind(game_ + "\\dinput8.dll (", 0), 0u) << failed[0];
    EXPECT_EQ(read_file(game_ + "\\dinput8.dll"), "original dinput8");
}

// tools/windows_tests.sh made, for each folder the kit keeps its own files in, a game folder
// D:\kit-links\<that folder, "\\" as "-">\Game with a link there to the folder "elsewhere" beside it.
// A failed install whose roll-back could not delete its copy of the plugin leaves a record of it;
// the player then puts in their newer plugin. Neither the game-wide restore nor the next install's
// restore puts the stale copy over it.
std::error_code refuse_removing_the_plugin_copy(const std::string& path) {
    if (path.find("Dunmere-Hub") != std::string::npos && iends_with(path, "VR.dll"))
        return std::make_error_code(std::errc::permission_denied);
    return {};
}

TEST_F(WinRestorePointTest, AFailedInstallsCopyIsNeverPutOverTheNewerFileThePlayerPutIn) {
    const std::string plugin = game_ + "\\reframework\\plugins\\VR.dll";
    write_file(plugin, "VR 1.0");
    write_file(game_ + ".pkg\\VR.dll", "VR 2.0 from the package");
    const auto install = [&](bool fail) {
        InstallTransaction tx(game_, KEY, {"Tarnvik REFramework", "RE2"});
        tx.copy_file(game_ + ".pkg\\VR.dll", "reframework\\plugins\\VR.dll");
        InstallTransaction::CommitOptions options;
        if (fail) options.then = [] { throw HubError("stopped"); };
        tx.commit(options);
    };
    set_removal_fault_for_testing(&refuse_removing_the_plugin_copy);
    EXPECT_THROW(install(true), HubError);
    set_removal_fault_for_testing(nullptr);
    EXPECT_EQ(read_file(plugin), "VR 1.0");
    EXPECT_FALSE(manifest_exists(game_, KEY));
    write_file(plugin, "VR 1.1, the player's");

    const GameRestoreResult all = restore_game_restore_points(game_);
    EXPECT_EQ(read_file(plugin), "VR 1.1, the player's");
    EXPECT_FALSE(all.all_restored);
    EXPECT_TRUE(all.failed.empty()) << all.failed.front();
    ASSERT_EQ(all.kept.size(), 1u);
    EXPECT_NE(kept_file_text(all.kept[0]).find("changed since the Hub installed it: kept."), std::string::npos)
        << kept_file_text(all.kept[0]);

    install(false);
    EXPECT_EQ(read_file(plugin), "VR 2.0 from the package");
    restore_component(game_, KEY);
    EXPECT_EQ(read_file(plugin), "VR 1.1, the player's");
    // What stood before the failed install stays held for the player, and nothing else of the hub's.
    std::vector<std::string> backup;
    for (const auto& e : fs::recursive_directory_iterator(to_path(game_ + "\\Backup")))
        if (e.is_regular_file() && e.path().filename() != "held.json") backup.push_back(read_file(path_utf8(e.path())));
    EXPECT_EQ(backup, std::vector<std::string>{"VR 1.0"});
}

// A same-size change in the same second as the copy: the write time is read in 100 ns ticks from
// the file itself, and noted only where the volume's clock proves it, so the change is kept.
TEST_F(WinRestorePointTest, ASameSizeChangeInTheSameSecondIsKept) {
    const std::string pkg = at("pkg\\dinput8.dll");
    for (const bool coarse : {false, true}) {
        SCOPED_TRACE(coarse ? "a volume of 2 s" : "the volume's own resolution");
        if (coarse) set_write_time_resolution_for_testing(20'000'000);
        write_file(pkg, "framework v1");
        {
            InstallTransaction tx(game_, KEY, {"Tarnvik REFramework", "RE2"});
            tx.copy_file(pkg, "dinput8.dll");
            tx.commit();
        }
        const std::string file = game_ + "\\dinput8.dll";
        const std::optional<std::int64_t> written = platform::file_write_ticks(file);
        ASSERT_TRUE(written.has_value());
        write_file(file, "framework v2");  // the same size
        if (coarse) {
            // As a 2 s volume shows it: the same time as the copy left.
            const HANDLE h = CreateFileW(to_path(file).wstring().c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
            FILETIME t{DWORD(std::uint64_t(*written) & 0xFFFFFFFFu), DWORD(std::uint64_t(*written) >> 32)};
            SetFileTime(h, nullptr, nullptr, &t);
            CloseHandle(h);
        }
        EXPECT_EQ(game_files_changed_since_install(game_).size(), 1u);
        restore_component(game_, KEY);
        EXPECT_EQ(read_file(file), "framework v2");
        set_write_time_resolution_for_testing(std::nullopt);
        write_file(file, "original dinput8");
        finish_restore_point_leftovers(game_);
    }
}

TEST(WinKitLinksTest, ALinkOnEachOfTheKitsOwnFoldersIsRefusedBeforeAnythingIsWritten) {
    const std::string key = "RE2-Tarnvik", component = "Backup\\Dunmere-Hub\\" + key;
    const RestorePointInfo info{"Tarnvik REFramework", "RE2"};
    for (const std::string& place :
         {std::string("Backup"), std::string("Backup\\Dunmere-Hub"), component, component + "\\staging",
          component + "\\latest"}) {
        SCOPED_TRACE(place);
        std::string name = place;
        std::replace(name.begin(), name.end(), '\\', '-');
        const std::string game = "D:\\kit-links\\" + name + "\\Game", elsewhere = "D:\\kit-links\\" + name + "\\elsewhere";
        ASSERT_TRUE(platform::is_link_path(game + "\\" + place)) << "the link fixture is missing";
        write_file(game + "\\dinput8.dll", "original dinput8");
        write_file(game + ".pkg\\dinput8.dll", "framework");
        const Tree before = wintest::snapshot(game, true);
        try {
            InstallTransaction tx(game, key, info);
            tx.copy_file(game + ".pkg\\dinput8.dll", "dinput8.dll");
            tx.commit();
            ADD_FAILURE() << "installed through the link";
        } catch (const HubError& e) {
            EXPECT_NE(std::string(e.what()).find("link at"), std::string::npos) << e.what();
        }
        EXPECT_THROW(RestorePoint::open(game, key, info), HubError);
        try {
            restore_component(game, key);
            ADD_FAILURE() << "restored through the link";
        } catch (const HubError& e) {
            EXPECT_NE(std::string(e.what()).find("link at"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(fs::is_empty(to_path(elsewhere))) << "written through the link";
        EXPECT_EQ(wintest::snapshot(game, true), before);
    }
}

}  // namespace
}  // namespace hub
