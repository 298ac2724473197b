/*
 * Checks how Steam's registry values, library list and app manifests are turned into folder paths.
 * The cases follow the order in which the data is used: the registry names the Steam folder, its
 * library list adds more folders, and a manifest in one of those leads to an app's folder. The two
 * parsers are tested on small files first, then the lookups on a whole made-up Steam tree.
 * Expected paths go through normalize_path, because the results are compared as plain strings.
 */
#include <gtest/gtest.h>

#include "core/app_paths.h"
#include "core/steam.h"
#include "support/fake_registry.h"
#include "support/steam_world.h"
#include "support/temp_env.h"

namespace hub {
namespace {

using test::FakeRegistry;
using test::SteamWorld;

class SteamTest : public test::HubTest {
protected:
    std::string n(const std::filesystem::path& p) const { return normalize_path(p.string()); }
    std::filesystem::path vdf() const { return root() / "libraryfolders.vdf"; }
};

TEST_F(SteamTest, LibraryListFileYieldsExistingPathValuesInFileOrder) {
    const auto a = root() / "LibA";
    const auto b = root() / "Lib B";
    const auto slashed = root() / "Lib\\C";  // a folder whose name holds a backslash
    for (const auto& d : {a, b, slashed}) std::filesystem::create_directories(d);
    const std::string A = a.string(), B = b.string();
    // The file text holds two backslashes between Lib and C, and the parser has to halve them to
    // reach the folder created as slashed.
    const std::string doubled = (root() / "Lib\\\\C").string();

    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> want;
    };
    // Most texts here are fragments without braces, so the parser is held to key and value pairs,
    // not to a well-formed file. The key must match whole: contentpath ends in path but yields
    // nothing. Repeats survive at this stage; get_library_paths is where a folder is listed once.
    const std::vector<Case> cases = {
        {"plain entries", "\"0\"{\"path\"\t\t\"" + A + "\"}\n\"1\"{\"path\" \"" + B + "\"}", {n(a), n(b)}},
        {"any letter case and line breaks", "\"PATH\"\n\t\"" + A + "\" \"Path\"\"" + B + "\"", {n(a), n(b)}},
        {"duplicates are kept", "\"path\" \"" + A + "\" \"path\" \"" + A + "\"", {n(a), n(a)}},
        {"missing folders are dropped", "\"path\" \"" + (root() / "gone").string() + "\" \"path\" \"" + B + "\"",
         {n(b)}},
        {"doubled backslashes read as one", "\"path\"\t\"" + doubled + "\"", {n(slashed)}},
        {"other keys are not paths", "\"label\" \"" + A + "\" \"contentpath\" \"" + B + "\"", {}},
        {"undecodable bytes are dropped",
         "\"pa\xff"
         "th\" \"" +
             A + "\" \"path\" \"" + B + "\xfe\"",
         {n(a), n(b)}},
        {"unterminated value", "\"path\" \"" + A, {}},
    };
    for (const Case& c : cases) {
        test::write_file(vdf(), c.text);
        EXPECT_EQ(parse_libraryfolders_vdf(vdf().string()), c.want) << c.name;
    }
    // A list that can't be read gives an empty result, not an exception.
    EXPECT_TRUE(parse_libraryfolders_vdf((root() / "none.vdf").string()).empty());
    EXPECT_TRUE(parse_libraryfolders_vdf(root().string()).empty()) << "a folder is not a list file";
}

TEST_F(SteamTest, ManifestGivesFirstInstallDirAsWritten) {
    struct Case {
        const char* name;
        std::string text;
        // An empty string and nullopt differ: the first means the key is there with an empty
        // value, the second that no quoted value was found.
        std::optional<std::string> want;
    };
    // Unlike the library list, a manifest value is not unescaped: the two backslashes in the file
    // between A and B both come back.
    const std::vector<Case> cases = {
        {"usual form", "\"AppState\"\n{\n\t\"appid\"\t\t\"883710\"\n\t\"installdir\"\t\t\"RE2 Game\"\n}", "RE2 Game"},
        {"letter case of the key", "\"InstallDir\" \"Foo\"", "Foo"},
        {"no unescaping", "\"installdir\" \"A\\\\B\"", "A\\\\B"},
        {"first occurrence wins", "\"installdir\" \"One\" \"installdir\" \"Two\"", "One"},
        {"empty value", "\"installdir\" \"\"", ""},
        {"no such key", "\"appid\" \"1\"", std::nullopt},
        {"key without a quoted value", "\"installdir\" 12", std::nullopt},
    };
    const auto file = root() / "appmanifest_1.acf";
    for (const Case& c : cases) {
        test::write_file(file, c.text);
        EXPECT_EQ(parse_installdir_from_manifest(file.string()), c.want) << c.name;
    }
    EXPECT_EQ(parse_installdir_from_manifest((root() / "missing.acf").string()), std::nullopt);
}

TEST_F(SteamTest, SteamFolderComesFromTheFirstRegistryValueNamingAFolder) {
    const auto steam_a = root() / "SteamA";
    const auto steam_b = root() / "SteamB";
    const auto steam_c = root() / "SteamC";
    // The folders must exist, since a registry value that names no folder is passed over for the
    // next one.
    for (const auto& d : {steam_a, steam_b, steam_c}) std::filesystem::create_directories(d);
    const std::string gone = (root() / "gone").string();

    struct Case {
        const char* name;
        std::string hkcu, hklm, wow;  // "" leaves the value out
        std::optional<std::string> want;
    };
    const std::vector<Case> cases = {
        {"user value first", steam_a.string(), steam_b.string(), steam_c.string(), n(steam_a)},
        {"user value names no folder", gone, steam_b.string(), steam_c.string(), n(steam_b)},
        {"only the 32-bit view key", "", "", steam_c.string(), n(steam_c)},
        {"nothing usable", gone, "", gone, std::nullopt},
    };
    for (const Case& c : cases) {
        // Each case needs a registry with its own values alone. If SteamB from the second case
        // were still there, the third would return it instead of SteamC.
        FakeRegistry reg(*this);
        if (!c.hkcu.empty()) reg.set("HKEY_CURRENT_USER\\Software\\Valve\\Steam", "SteamPath", c.hkcu);
        if (!c.hklm.empty()) reg.set("HKEY_LOCAL_MACHINE\\Software\\Valve\\Steam", "InstallPath", c.hklm);
        if (!c.wow.empty()) reg.set("HKLM\\SOFTWARE\\WOW6432Node\\Valve\\Steam", "InstallPath", c.wow);
        // The values have to be committed before get_steam_path reads them.
        reg.commit();
        EXPECT_EQ(get_steam_path(), c.want) << c.name;
    }
}

// A missing Steam folder is not an error for the library list, which is just empty.
TEST_F(SteamTest, NoRegistryMeansNoSteamAndNoLibraries) {
    EXPECT_EQ(get_steam_path(), std::nullopt);
    EXPECT_TRUE(get_library_paths().empty());
}

TEST_F(SteamTest, LibraryListHasEachFolderOnceSteamFirst) {
    SteamWorld world(root() / "world");
    const auto lib = world.add_library("Library2");
    const auto lib_other_case = world.add_library("LIBRARY2");  // one folder on Windows
    const auto lib3 = world.add_library("Library3");
    // Six entries go in and three come out: the Steam folder is not listed twice, LIBRARY2 counts
    // as Library2, Removed was never created, and the last entry repeats the second.
    world.write_library_list(std::vector<std::filesystem::path>{world.steam(), lib, lib_other_case,
                                                                world.base() / "Removed", lib3, lib});
    FakeRegistry(*this).set("HKCU\\Software\\Valve\\Steam", "SteamPath", world.steam().string()).commit();

    EXPECT_EQ(get_library_paths(), (std::vector<std::string>{n(world.steam()), n(lib), n(lib3)}));
}

TEST_F(SteamTest, AppScanTakesFirstLibraryWhoseFolderIsAccepted) {
    SteamWorld world(root() / "world");
    const auto lib2 = world.add_library("Lib2");
    const auto lib3 = world.add_library("Lib3");
    world.install(world.steam(), "42", "Game", {"readme.txt"});  // no executable
    const auto good = world.install(lib2, "42", "Game", {"game.exe"});
    // This copy would be accepted too, so the result below also proves that library order decides.
    world.install(lib3, "42", "Game", {"game.exe"});
    const std::vector<std::string> libs{n(world.steam()), n(lib2), n(lib3)};
    const auto has_exe = [](const std::string& dir) { return std::filesystem::is_regular_file(dir + "/game.exe"); };

    // The manifest in the Steam folder is found first, but has_exe turns its folder down, so the
    // search moves on to Lib2 and stops there.
    EXPECT_EQ(find_steam_app_root(libs, "42", has_exe), n(good));
    EXPECT_EQ(find_steam_app_root(libs, "43", has_exe), std::nullopt);
    EXPECT_EQ(find_steam_app_root(libs, "", has_exe), std::nullopt);

    // A usual folder name is tried after the manifest's folder, library by library.
    world.install(world.steam(), "44", "Other", {});
    // Lib2 has no manifest for 44, so this folder can be found by its name alone. The Steam
    // folder's manifest leads to Other, which has no game.exe.
    const auto usual = SteamWorld::common(lib2) / "Usual Name";
    test::write_file(usual / "game.exe", "x");
    EXPECT_EQ(find_steam_app_root(libs, "44", has_exe, {"Usual Name"}), n(usual));
}

TEST_F(SteamTest, InstallDirLeadingOutOfTheLibraryIsRefused) {
    SteamWorld world(root() / "world");
    // The executable is really there, so has_exe would accept this folder and the refusal must
    // come from the check on where the path leads.
    test::write_file(world.base() / "outside" / "game.exe", "x");
    const auto has_exe = [](const std::string& dir) { return std::filesystem::is_regular_file(dir + "/game.exe"); };
    const std::vector<std::string> libs{n(world.steam())};
    // One relative and one absolute way out. Three levels up from steamapps/common leaves the
    // library, and joining an absolute path with operator/ discards the library part altogether.
    for (const std::string& dir : {std::string("../../../outside"), (world.base() / "outside").string()}) {
        world.write_manifest(world.steam(), "7", dir);
        EXPECT_EQ(find_steam_app_root(libs, "7", has_exe), std::nullopt) << dir;
    }
}

}  // namespace
}  // namespace hub
