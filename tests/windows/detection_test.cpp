// Game detection as on Windows: Steam found through the registry, libraries on drives
// C:, D: and F: named in the library list with its escaped backslashes, manifests and
// folders whose letter case differs; Epic copies found from the launcher's ".item"
// manifests under ProgramData.
#include <windows.h>

#include <filesystem>

#include "core/detection.h"
#include "core/fs_util.h"
#include "core/steam.h"
#include "lanes/lane_backends.h"
#include "lanes/uevr/uevr_detect.h"
#include "platform/platform.h"
#include "platform/platform_native.h"
#include "win_test_env.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using platform::native::widen;
using wintest::write_file;

// The text a library list file holds for a path: every backslash doubled.
std::string vdf_escaped(std::string path) {
    std::string out;
    for (char c : path) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
}

std::string upper(std::string s) {
    for (char& c : s) c = char(toupper(static_cast<unsigned char>(c)));
    return s;
}

class WinDetectionTest : public wintest::WinDriveTest {
protected:
    void SetUp() override {
        WinDriveTest::SetUp();
        register_lane_backends();
        // The prefix belongs to this program: Steam's key is this test's own, put back afterwards.
        had_steam_ = read_steam_path(saved_steam_);
        epic_ = path_utf8(to_path(platform::known_folder(platform::KnownFolder::ProgramData)) / "Epic");
        ASSERT_FALSE(wintest::exists(epic_)) << epic_ << " was left by an earlier run";
    }
    void TearDown() override {
        if (had_steam_) set_steam_path(saved_steam_);
        else RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath");
        std::error_code ec;
        fs::remove_all(to_path(epic_), ec);
        WinDriveTest::TearDown();
    }

    static bool read_steam_path(std::wstring& out) {
        wchar_t buf[2048];
        DWORD size = sizeof(buf);
        if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath", RRF_RT_REG_SZ, nullptr, buf,
                         &size) != ERROR_SUCCESS)
            return false;
        out = buf;
        return true;
    }
    static void set_steam_path(const std::wstring& value) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath", REG_SZ, value.c_str(),
                                  DWORD((value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }

    // A game in a library: its manifest and the files of its folder.
    static void install(const std::string& library, const char* appid, const std::string& manifest_dir,
                        const std::string& disk_dir, const std::vector<std::string>& files) {
        write_file(library + "\\steamapps\\appmanifest_" + appid + ".acf",
                   "\"AppState\"\r\n{\r\n\t\"appid\"\t\t\"" + std::string(appid) + "\"\r\n\t\"installdir\"\t\t\"" +
                       manifest_dir + "\"\r\n}\r\n");
        for (const std::string& f : files) write_file(library + "\\steamapps\\common\\" + disk_dir + "\\" + f, "exe");
    }

    bool had_steam_ = false;
    std::wstring saved_steam_;
    std::string epic_;
};

TEST_F(WinDetectionTest, SteamLibrariesOnThreeDrivesAndFoldersInAnotherLetterCase) {
    const std::string steam = at("Program Files (x86)\\Steam");
    const std::string d_lib = on_drive('D') + "\\SteamLibrary";
    const std::string f_lib = on_drive('F') + "\\Games\\Steam Library";
    fs::create_directories(to_path(steam + "\\steamapps"));
    fs::create_directories(to_path(d_lib));
    fs::create_directories(to_path(f_lib));
    // Steam keeps its own folder with forward slashes in the registry, a lower-case drive letter.
    std::string steam_value = steam;
    for (char& c : steam_value) c = c == '\\' ? '/' : c;
    steam_value[0] = char(tolower(static_cast<unsigned char>(steam_value[0])));
    set_steam_path(widen(steam_value));

    // As Steam writes it: escaped backslashes, the Steam folder listed too, D: twice in another case.
    write_file(steam + "\\steamapps\\libraryfolders.vdf",
               "\"libraryfolders\"\r\n{\r\n"
               "\t\"0\"\r\n\t{\r\n\t\t\"path\"\t\t\"" + vdf_escaped(steam) + "\"\r\n\t}\r\n"
               "\t\"1\"\r\n\t{\r\n\t\t\"path\"\t\t\"" + vdf_escaped(d_lib) + "\"\r\n\t}\r\n"
               "\t\"2\"\r\n\t{\r\n\t\t\"PATH\"\t\t\"" + vdf_escaped(f_lib) + "\"\r\n\t}\r\n"
               "\t\"3\"\r\n\t{\r\n\t\t\"path\"\t\t\"" + vdf_escaped(upper(d_lib)) + "\"\r\n\t}\r\n"
               "\t\"4\"\r\n\t{\r\n\t\t\"path\"\t\t\"E:\\\\NoSuchDrive\"\r\n\t}\r\n}\r\n");

    const auto found_steam = get_steam_path();
    ASSERT_TRUE(found_steam);
    EXPECT_TRUE(same_path(*found_steam, steam)) << *found_steam;
    const auto libraries = get_library_paths();
    ASSERT_EQ(libraries.size(), 3u);
    EXPECT_EQ(libraries[0], *found_steam);
    EXPECT_EQ(libraries[1], d_lib);
    EXPECT_EQ(libraries[2], f_lib);

    // The manifests name the folders in another letter case than the disk has.
    install(steam, "883710", "RESIDENT EVIL 2  BIOHAZARD RE2", "Resident Evil 2  Biohazard RE2", {"RE2.EXE"});
    install(d_lib, "214490", "alien isolation", "Alien Isolation", {"AI.exe"});
    install(f_lib, "1962700", "SUBNAUTICA2", "Subnautica2", {"subnautica2.exe"});
    // In the first library the manifest names a folder without the game: the F: copy wins.
    install(steam, "952060", "RE3", "RE3", {"readme.txt"});
    install(f_lib, "952060", "RE3", "Re3", {"re3.exe"});

    const struct {
        const char* key;
        std::string root;
    } cases[] = {
        {"RE2", *found_steam + "\\steamapps\\common\\RESIDENT EVIL 2  BIOHAZARD RE2"},
        {"ALIEN", d_lib + "\\steamapps\\common\\alien isolation"},
        {"SUB2", f_lib + "\\steamapps\\common\\SUBNAUTICA2"},
        {"RE3", f_lib + "\\steamapps\\common\\RE3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto root = detect_game_path(c.key);
        ASSERT_TRUE(root);
        EXPECT_EQ(*root, c.root);
        EXPECT_TRUE(fs::is_directory(to_path(*root)));
    }
    EXPECT_FALSE(detect_game_path("RE7"));
}

TEST_F(WinDetectionTest, EpicCopiesFromItemManifestsUnderProgramData) {
    const std::string manifests = epic_ + "\\EpicGamesLauncher\\Data\\Manifests";
    const std::string swjo = on_drive('D') + "\\Epic Games\\JediFallenOrder";
    const std::string hl = on_drive('F') + "\\Epic\\HogwartsLegacy";
    const std::string di2 = on_drive('D') + "\\Epic Games\\DeadIsland2";
    for (const char* f : {"SwGame\\Binaries\\Win64\\starwarsjedifallenorder.exe",
                          "SwGame\\Binaries\\Win64\\SwGame-Win64-Shipping.exe"})
        write_file(swjo + "\\" + f, "exe");
    for (const char* f : {"HogwartsLegacy.exe", "Phoenix\\Binaries\\Win64\\HogwartsLegacy.exe"})
        write_file(hl + "\\" + f, "exe");
    for (const char* f : {"DeadIsland.exe", "DeadIsland\\Binaries\\Win64\\DeadIsland-Win64-Shipping.exe"})
        write_file(di2 + "\\" + f, "exe");
    fs::create_directories(to_path(di2 + "\\DeadIsland\\Content\\Paks"));

    // Read in name order: the broken one comes first and is passed over.
    write_file(manifests + "\\0000BROKEN.item", "{\"DisplayName\": \"Star Wars Jedi: Fallen Order\", ");
    write_file(manifests + "\\0001LIST.item", "[\"Hogwarts Legacy\"]");
    write_file(manifests + "\\1A2B.item",
               "{\r\n\t\"displayName\": \"Star Wars Jedi: Fallen Order\",\r\n\t\"appName\": \"Jackal\",\r\n"
               "\t\"installLocation\": \"" + vdf_escaped(swjo) + "\"\r\n}");
    write_file(manifests + "\\3C4D.ITEM",
               "{\"DisplayName\": \"Hogwarts Legacy\", \"AppName\": \"fa4240e57a3c46b39f169041b7811293\", "
               "\"InstallLocation\": \"" + vdf_escaped(hl) + "\"}");
    write_file(manifests + "\\5E6F.item",
               "{\"DisplayName\": \"\", \"AppName\": \"crow\", \"LaunchExecutable\": \"DeadIsland.exe\", "
               "\"InstallLocation\": \"" + vdf_escaped(di2) + "\"}");
    write_file(manifests + "\\7A8B.item.bak",
               "{\"DisplayName\": \"Dead Island 2\", \"InstallLocation\": \"C:\\\\Elsewhere\"}");

    const struct {
        const char* what;
        std::optional<std::string> (*detect)();
        std::string root;
    } cases[] = {
        {"lower-case keys", detect_swjo_epic_root, swjo},
        {"upper-case extension", detect_hl_epic_root, hl},
        {"store name only", detect_di2_epic_root, di2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto root = c.detect();
        ASSERT_TRUE(root);
        EXPECT_EQ(*root, c.root);
    }
    // Without a Steam copy the dispatcher takes the Epic one.
    EXPECT_EQ(detect_game_path("SWJO"), std::optional<std::string>(swjo));
}

}  // namespace
}  // namespace hub
