// One lane of each family installs, reinstalls and restores in a game folder on drive D:
// through the real Windows file calls: the originals come back byte for byte, also a
// read-only one and one whose name the package spells in another letter case; a link
// inside the game folder is refused; a file the game holds stops an install, an update and a
// restore before anything changes; game folders of 165 to 273 characters, whose restore
// points and staging folders lie past 260, work as short ones do.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "core/errors.h"
#include "core/fs_util.h"
#include "lanes/dedicated/alien_mods.h"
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
    // Writes the game, its first file read-only; answers the snapshot of its originals.
    static Tree make_game(const std::string& root, const Lane& lane) {
        for (const auto& [rel, data] : lane.game) write_file(root + "\\" + rel, data);
        const std::string first = root + "\\" + lane.game.begin()->first;
        SetFileAttributesW(lane_file_wide_name(first).c_str(), FILE_ATTRIBUTE_READONLY);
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
class HeldFile {
public:
    explicit HeldFile(const std::string& path)
        : h_(CreateFileW(lane_file_wide_name(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {
        EXPECT_NE(h_, INVALID_HANDLE_VALUE) << "could not hold " << path;
    }
    ~HeldFile() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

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
        // Named as the package spells it, which Windows takes for the same file.
        EXPECT_NE(ascii_lower(text).find(ascii_lower(held)), std::string::npos) << text;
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
            const HeldFile running(held);
            expect_refused_unchanged([&] { lane.install(v1, game); }, game, held);
        }
        EXPECT_FALSE(exists(game + "\\Backup"));
        ASSERT_NO_THROW(lane.install(v1, game));
        {
            const HeldFile running(held);
            expect_refused_unchanged([&] { lane.install(v2, game); }, game, held);
            expect_refused_unchanged([&] { lane.restore(game); }, game, held);
        }
        EXPECT_EQ(read_file(held), lane.v1.front().second);
        ASSERT_NO_THROW(lane.restore(game));
        EXPECT_EQ(snapshot(game), originals);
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

}  // namespace
}  // namespace hub
