// One lane of each family installs, reinstalls and restores in a game folder on drive D:
// through the real Windows file calls: the originals come back byte for byte, also a
// read-only one (one the package replaces too, with Windows' refusal to replace it switched on
// and off) and one whose name the package spells in another letter case; a link inside the
// game folder is refused; a file the game holds (a read-only DLL mapped as a loaded image too)
// stops an install, an update and a restore before anything changes, named as it stands on
// disk; one it takes between the check and the write is named as in use; game folders of 165
// to 273 characters, whose restore points and staging folders lie past 260, work as short ones do.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "core/errors.h"
#include "core/app_paths.h"
#include "core/fs_util.h"
#include "core/kit_step.h"
#include "lanes/dedicated/alien_mods.h"
#include "lanes/re/re_removal.h"
#include "lanes/re/reloaded_addon.h"
#include "lanes/unreal/swjo_performance.h"
#include "platform/platform.h"
#include "platform/platform_native.h"
#include "win_test_env.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using wintest::exists;
using wintest::read_file;
using wintest::write_file;
using wintest::write_stored_zip;
using wintest::snapshot;
using wintest::Tree;
using Members = std::vector<std::pair<std::string, std::string>>;

// The wide name a file call takes at any length.
std::wstring lane_file_wide_name(const std::string& path) {
    return platform::native::widen(platform::extended_length_path(path));
}

bool read_only(const std::string& path) {
    const DWORD a = GetFileAttributesW(lane_file_wide_name(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
}

// One lane: the game it needs, two releases of its package, and its install and restore.
struct Lane {
    const char* name;
    Tree game;            // the game's own files; the first is made read-only
    Members v1, v2;       // the package's members
    std::string written;  // a file the package writes over an original, as the disk spells it
    std::function<void(const std::string& zip, const std::string& root)> install;
    std::function<void(const std::string& root)> restore;
};

std::vector<Lane> lanes() {
    return {
        {"RE2 Reloaded add-on",
         {{"reframework\\plugins\\VR.dll", "original vr plugin"},
          {"re2.exe", "game"},
          {"dinput8.dll", "framework"},
          {"reframework\\autorun\\user.lua", "the player's script"}},
         {{"RE2VR-Reloaded/reframework/Plugins/vr.DLL", "reloaded v1"},
          {"RE2VR-Reloaded/reframework/autorun/reloaded.lua", "script v1"}},
         {{"RE2VR-Reloaded/reframework/plugins/VR.dll", "reloaded v2"},
          {"RE2VR-Reloaded/reframework/autorun/reloaded.lua", "script v2"},
          {"RE2VR-Reloaded/reframework/data/new.json", "{}"}},
         "reframework\\plugins\\VR.dll",
         [](const std::string& zip, const std::string& root) { install_reloaded_addon_from_zip("RE2", root, zip); },
         [](const std::string& root) { uninstall_reloaded_addon("RE2", root); }},
        {"Jedi performance mod",
         {{"SwGame\\Content\\Paks\\pakchunk99-Mods.pak", "original pak"},
          {"SwGame\\Binaries\\Win64\\starwarsjedifallenorder.exe", "game"},
          {"SwGame\\Binaries\\Win64\\SwGame-Win64-Shipping.exe", "shipping"},
          {"SwGame\\Content\\Paks\\SwGame-WindowsNoEditor.pak", "base pak"}},
         {{"Performance/PAKCHUNK99-MODS.pak", "mod v1"}, {"Performance/pakchunk99-Mods.utoc", "toc v1"}},
         {{"Performance v2/pakchunk99-mods.PAK", "mod v2"},
          {"Performance v2/pakchunk99-Mods.utoc", "toc v2"},
          {"Performance v2/pakchunk99-Mods.ucas", "cas v2"}},
         "SwGame\\Content\\Paks\\pakchunk99-Mods.pak",
         [](const std::string& zip, const std::string& root) { install_swjo_performance_mod_from_archive(root, zip); },
         [](const std::string& root) { uninstall_swjo_performance_mod(root); }},
        {"Alien: Isolation MotherVR",
         {{"DXGI.dll", "the player's own dxgi"}, {"AI.exe", "game"}, {"DATA\\ENGINE.PAK", "engine"}},
         {{"MotherVR.0.8.1/dxgi.dll", "mothervr v1"}},
         {{"MotherVR.0.8.1/dxgi.dll", "mothervr v2"}},
         "DXGI.dll",
         [](const std::string& zip, const std::string& root) { install_alien_mothervr_zip(zip, root); },
         [](const std::string& root) {
             const AlienRemoval r = remove_alien_vr_files(root, UnrecordedConsent());
             if (!r.failed.empty()) throw HubError(r.failed.front());
         }},
    };
}

class WinLaneFilesTest : public wintest::WinDriveTest {
protected:
    // Writes the game, its first file read-only (and the one the package writes over, with
    // `written_read_only`); answers the snapshot of its originals.
    static Tree make_game(const std::string& root, const Lane& lane, bool written_read_only = false) {
        for (const auto& [rel, data] : lane.game) write_file(root + "\\" + rel, data);
        const std::string first = root + "\\" + lane.game.begin()->first;
        SetFileAttributesW(lane_file_wide_name(first).c_str(), FILE_ATTRIBUTE_READONLY);
        if (written_read_only)
            SetFileAttributesW(lane_file_wide_name(root + "\\" + lane.written).c_str(), FILE_ATTRIBUTE_READONLY);
        return snapshot(root);
    }

    // Installs the first release, the second over it, and restores: each writes what it
    // should, and the restore gives back the originals with nothing of the hub's left.
    void install_reinstall_restore(const Lane& lane, const std::string& game, const Tree& originals) {
        const std::string v1 = at(std::string(lane.name) + " v1.zip"), v2 = at(std::string(lane.name) + " v2.zip");
        write_stored_zip(v1, lane.v1);
        write_stored_zip(v2, lane.v2);

        ASSERT_NO_THROW(lane.install(v1, game));
        EXPECT_EQ(read_file(game + "\\" + lane.written), lane.v1.front().second);
        ASSERT_NO_THROW(lane.install(v2, game));
        EXPECT_EQ(read_file(game + "\\" + lane.written), lane.v2.front().second);
        // The package's spelling did not become a second file beside the game's.
        const fs::path written = to_path(game + "\\" + lane.written);
        std::size_t same_name = 0;
        for (const auto& e : fs::directory_iterator(written.parent_path()))
            same_name += iequals(path_utf8(e.path().filename()), path_utf8(written.filename()));
        EXPECT_EQ(same_name, 1u);

        ASSERT_NO_THROW(lane.restore(game));
        EXPECT_EQ(snapshot(game), originals);
        EXPECT_TRUE(read_only(game + "\\" + lane.game.begin()->first));
        EXPECT_FALSE(exists(game + "\\Backup"));
    }
};

TEST_F(WinLaneFilesTest, InstallReinstallAndRestoreOnDriveD) {
    for (const Lane& lane : lanes()) {
        SCOPED_TRACE(lane.name);
        const std::string game = on_drive('D') + "\\SteamLibrary\\steamapps\\common\\" + lane.name;
        install_reinstall_restore(lane, game, make_game(game, lane));
    }
}

// A read-only game file the package replaces (set by the player, copied from a disc, left by
// another launcher): the install, the reinstall and the restore work as over any other and give
// it back with its mark, under Wine's rule and under Windows', which refuses to replace it.
TEST_F(WinLaneFilesTest, AReadOnlyFileThePackageReplacesComesBackWithAndWithoutWindowsRule) {
    for (const bool windows_rule : {false, true}) {
        for (const Lane& lane : lanes()) {
            SCOPED_TRACE(std::string(lane.name) + (windows_rule ? ", Windows' rule" : ", Wine's rule"));
            const std::string game =
                on_drive('D') + "\\read-only\\" + (windows_rule ? "windows\\" : "wine\\") + lane.name;
            const Tree originals = make_game(game, lane, true);
            const wintest::WindowsReadOnlyRule rule(windows_rule);
            install_reinstall_restore(lane, game, originals);
            EXPECT_TRUE(read_only(game + "\\" + lane.written));
        }
    }
}

TEST_F(WinLaneFilesTest, ALinkInsideTheGameFolderIsRefusedBeforeAnythingIsWritten) {
    // tools/windows_tests.sh made D:\link-fixture\Game\reframework a link to D:\link-fixture\elsewhere.
    const std::string game = "D:\\link-fixture\\Game", elsewhere = "D:\\link-fixture\\elsewhere";
    ASSERT_TRUE(exists(game + "\\reframework")) << "the link fixture is missing";
    EXPECT_TRUE(iequals(platform::link_final_path(game + "\\reframework"), elsewhere))
        << platform::link_final_path(game + "\\reframework");
    write_file(game + "\\re2.exe", "game");
    write_file(game + "\\dinput8.dll", "framework");
    const std::string zip = at("reloaded.zip");
    write_stored_zip(zip, {{"RE2VR-Reloaded/reframework/plugins/vr.dll", "reloaded"}});
    try {
        install_reloaded_addon_from_zip("RE2", game, zip);
        ADD_FAILURE() << "the install wrote through the link";
    } catch (const HubError& e) {
        EXPECT_NE(std::string(e.what()).find("link"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_empty(to_path(elsewhere)));
    for (const char* f : {"\\re2.exe", "\\dinput8.dll"}) fs::remove(to_path(game + f));
    std::error_code ec;
    fs::remove_all(to_path(game + "\\Backup"), ec);
}

// A file opened as the game has its loaded DLLs and paks open: reading, sharing only reading.
class FileTheGameHolds {
public:
    explicit FileTheGameHolds(const std::string& path)
        : h_(CreateFileW(lane_file_wide_name(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {
        EXPECT_NE(h_, INVALID_HANDLE_VALUE) << "could not hold " << path;
    }
    ~FileTheGameHolds() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    FileTheGameHolds(const FileTheGameHolds&) = delete;
    FileTheGameHolds& operator=(const FileTheGameHolds&) = delete;

private:
    HANDLE h_;
};

// The refusal names the held file and asks to close the game; the game folder, its "Backup"
// included, is as it was.
void expect_refused_unchanged(const std::function<void()>& step, const std::string& game, const std::string& held) {
    const Tree before = snapshot(game, true);
    try {
        step();
        ADD_FAILURE() << "went ahead although " << held << " is held";
    } catch (const HubError& e) {
        const std::string text = e.what();
        // Named as it stands on disk, not as the package or a record spells it.
        EXPECT_NE(text.find(held), std::string::npos) << text;
        EXPECT_NE(text.find("Close the game"), std::string::npos) << text;
        EXPECT_EQ(text.find("restoring"), std::string::npos) << text;
    }
    EXPECT_EQ(snapshot(game, true), before);
}

TEST_F(WinLaneFilesTest, AFileTheGameHoldsStopsAnInstallAnUpdateAndARestoreBeforeAnyChange) {
    for (const Lane& lane : lanes()) {
        SCOPED_TRACE(lane.name);
        const std::string game = on_drive('D') + "\\held\\" + lane.name, held = game + "\\" + lane.written;
        const Tree originals = make_game(game, lane);
        const std::string v1 = at(std::string(lane.name) + " v1.zip"), v2 = at(std::string(lane.name) + " v2.zip");
        write_stored_zip(v1, lane.v1);
        write_stored_zip(v2, lane.v2);
        {
            const FileTheGameHolds running(held);
            expect_refused_unchanged([&] { lane.install(v1, game); }, game, held);
        }
        EXPECT_FALSE(exists(game + "\\Backup"));
        ASSERT_NO_THROW(lane.install(v1, game));
        {
            const FileTheGameHolds running(held);
            expect_refused_unchanged([&] { lane.install(v2, game); }, game, held);
            expect_refused_unchanged([&] { lane.restore(game); }, game, held);
        }
        EXPECT_EQ(read_file(held), lane.v1.front().second);
        ASSERT_NO_THROW(lane.restore(game));
        EXPECT_EQ(snapshot(game), originals);
    }
}

// A DLL as the loader holds it: an image section of the file, mapped, the file's handle closed.
class MappedImage {
public:
    explicit MappedImage(const std::string& path) {
        const HANDLE file = CreateFileW(lane_file_wide_name(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE) << "could not open " << path;
        if (file == INVALID_HANDLE_VALUE) return;
        section_ = CreateFileMappingW(file, nullptr, PAGE_READONLY | SEC_IMAGE, 0, 0, nullptr);
        CloseHandle(file);
        EXPECT_NE(section_, nullptr) << "could not map " << path;
        if (section_) view_ = MapViewOfFile(section_, FILE_MAP_READ, 0, 0, 0);
        EXPECT_NE(view_, nullptr);
    }
    ~MappedImage() {
        if (view_) UnmapViewOfFile(view_);
        if (section_) CloseHandle(section_);
    }
    MappedImage(const MappedImage&) = delete;
    MappedImage& operator=(const MappedImage&) = delete;

private:
    HANDLE section_ = nullptr;
    void* view_ = nullptr;
};

TEST_F(WinLaneFilesTest, AReadOnlyDllTheGameHasLoadedIsRefusedBeforeAnyChange) {
    const Lane lane = lanes().front();  // RE2's Reloaded add-on replaces a plugin DLL
    const std::string game = on_drive('D') + "\\mapped\\" + lane.name, dll = game + "\\" + lane.written;
    make_game(game, lane);
    ASSERT_TRUE(CopyFileW(platform::native::widen(wintest::echo_child()).c_str(), lane_file_wide_name(dll).c_str(), FALSE));
    ASSERT_TRUE(platform::set_file_read_only(dll, true));
    const std::string v1 = at("mapped v1.zip");
    write_stored_zip(v1, lane.v1);
    {
        const MappedImage loaded(dll);
        expect_refused_unchanged([&] { lane.install(v1, game); }, game, dll);
    }
    EXPECT_FALSE(exists(game + "\\Backup"));
    EXPECT_TRUE(read_only(dll));
}

// The game takes the file between the check and the change: the install is rolled back and
// says what the check says, that the file is in use and to close the game.
std::string g_race_target;
HANDLE g_race_holder = INVALID_HANDLE_VALUE;
void hold_at_the_rename(const char* step, const std::string& path) {
    if (std::string(step) != "rename" || g_race_holder != INVALID_HANDLE_VALUE || !iequals(normalize_path(path), g_race_target))
        return;
    g_race_holder = CreateFileW(lane_file_wide_name(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                nullptr);
}

TEST_F(WinLaneFilesTest, AFileTheGameTakesAtTheWriteIsNamedAsInUse) {
    for (const Lane& lane : lanes()) {
        SCOPED_TRACE(lane.name);
        const std::string game = on_drive('D') + "\\race\\" + lane.name;
        const Tree originals = make_game(game, lane);
        const std::string v1 = at(std::string(lane.name) + " race.zip");
        write_stored_zip(v1, lane.v1);
        g_race_target = normalize_path(game + "\\" + lane.written);
        set_kit_step_hook_for_testing(&hold_at_the_rename);
        try {
            lane.install(v1, game);
            ADD_FAILURE() << "replaced a file the game took";
        } catch (const HubError& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("The file " + game + "\\" + lane.written + " is in use"), std::string::npos) << text;
            EXPECT_NE(text.find("Close the game"), std::string::npos) << text;
        }
        set_kit_step_hook_for_testing(nullptr);
        EXPECT_NE(g_race_holder, INVALID_HANDLE_VALUE) << "the rename was never reached";
        if (g_race_holder != INVALID_HANDLE_VALUE) CloseHandle(g_race_holder);
        g_race_holder = INVALID_HANDLE_VALUE;
        EXPECT_EQ(snapshot(game), originals);
        EXPECT_FALSE(exists(game + "\\Backup"));
    }
}

// The same at the restore: the file the game takes as the original goes back is named as the
// disk spells it (each package spells it otherwise) with "close the game", and stays the hub's.
TEST_F(WinLaneFilesTest, AFileTheGameTakesAtTheRestoreIsNamedAsTheDiskSpellsIt) {
    for (const Lane& lane : lanes()) {
        SCOPED_TRACE(lane.name);
        const std::string game = on_drive('D') + "\\race-restore\\" + lane.name;
        make_game(game, lane);
        const std::string v1 = at(std::string(lane.name) + " race-restore.zip");
        write_stored_zip(v1, lane.v1);
        ASSERT_NO_THROW(lane.install(v1, game));
        const std::string hubs = read_file(game + "\\" + lane.written);
        g_race_target = normalize_path(game + "\\" + lane.written);
        set_kit_step_hook_for_testing(&hold_at_the_rename);
        try {
            lane.restore(game);
            ADD_FAILURE() << "put back a file the game took";
        } catch (const HubError& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find(game + "\\" + lane.written + " is in use"), std::string::npos) << text;
            EXPECT_NE(text.find("lose the game"), std::string::npos) << text;
        }
        set_kit_step_hook_for_testing(nullptr);
        EXPECT_NE(g_race_holder, INVALID_HANDLE_VALUE) << "the rename was never reached";
        if (g_race_holder != INVALID_HANDLE_VALUE) CloseHandle(g_race_holder);
        g_race_holder = INVALID_HANDLE_VALUE;
        EXPECT_EQ(read_file(game + "\\" + lane.written), hubs) << "the hub's file stays in";
    }
}

TEST_F(WinLaneFilesTest, GameFoldersFromOneHundredSixtyFiveToTwoHundredSeventyThreeCharacters) {
    // From about 165 characters a restore point's or staging folder's deeper paths pass 260.
    for (const std::size_t length : {165, 185, 200, 230, 273}) {
        const std::vector<Lane> all = lanes();
        for (std::size_t i = 0; i < all.size(); ++i) {
            const Lane& lane = all[i];
            SCOPED_TRACE(std::string(lane.name) + " at " + std::to_string(length) + " characters");
            std::string game = on_drive('D') + "\\" + std::to_string(length) + "-" + std::to_string(i);
            while (length - game.size() > 54) game += "\\" + std::string(40, 'x');
            game += "\\Game Folder " + std::string(length - game.size() - 13, 'x');
            ASSERT_EQ(game.size(), length);
            const Tree originals = make_game(game, lane);
            install_reinstall_restore(lane, game, originals);
            // The restore left no restore point behind, so the next install starts afresh.
            install_reinstall_restore(lane, game, originals);
        }
    }
}

// At 240 characters the player's own scripts in a folder the hub wrote into lie past 260: the
// full uninstall's search for them lists them, and Keep Listed Files keeps them.
TEST_F(WinLaneFilesTest, GameFoldersOf240CharactersListThePlayersOwnScriptsAtTheFullUninstall) {
    std::string game = on_drive('D') + "\\240";
    while (240 - game.size() > 54) game += "\\" + std::string(40, 'x');
    game += "\\Game Folder " + std::string(240 - game.size() - 13, 'x');
    ASSERT_EQ(game.size(), 240u);
    write_file(game + "\\re2.exe", "game");
    const std::vector<std::string> scripts = {game + "\\reframework\\autorun\\my first script.lua",
                                              game + "\\reframework\\autorun\\my second script.lua"};
    for (const std::string& s : scripts) write_file(s, "the player's");
    const std::string zip = at("reloaded-240.zip");
    write_stored_zip(zip, {{"RE2VR-Reloaded/reframework/plugins/VR.dll", "reloaded"}});
    ASSERT_NO_THROW(install_reloaded_addon_from_zip("RE2", game, zip));

    const std::vector<std::string> listed = re_unrecorded_files(game);
    for (const std::string& s : scripts)
        EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [&](const std::string& p) { return same_path(p, s); }))
            << s << " is not listed";
    const FullUninstallResult r = full_uninstall_game_mods("RE2", game, UnrecordedConsent());
    EXPECT_TRUE(r.failed.empty()) << r.failed.front();
    for (const std::string& s : scripts) EXPECT_EQ(read_file(s), "the player's");
    EXPECT_EQ(r.left_unrecorded.size(), scripts.size());
    EXPECT_FALSE(exists(game + "\\reframework\\plugins\\VR.dll"));
}

}  // namespace
}  // namespace hub
