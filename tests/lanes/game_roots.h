// What makes a folder each game's install root, for building fixture games.
#pragma once

#include <string>
#include <vector>

namespace hub::test {

// Ties a game key to the relative paths that make up that game's folder, so that fixtures share
// one table instead of repeating paths. game_root_layouts() owns the rows, and game_root_layout()
// scans them for a key and hands back a reference into that table. A key without a row gives an
// empty layout, not an error, so a mistyped key shows up as a fixture with no files.
struct GameRootLayout {
    std::string key;
    // Relative to the game folder, with backslashes as separators. Where a backslash is an
    // ordinary file name character, they must be converted before use as a path.
    std::vector<std::string> files;
    // Folders that creating the files would not bring along: RON's Content\Paks, for one, is no
    // parent of its listed exe.
    std::vector<std::string> dirs;
};

inline const std::vector<GameRootLayout>& game_root_layouts() {
    // Built on the first call and kept until the program ends, so references to its rows stay
    // valid.
    static const std::vector<GameRootLayout> layouts = {
        {"RE2", {"re2.exe"}, {}},
        {"RE3", {"re3.exe"}, {}},
        {"RE4", {"re4.exe"}, {}},
        {"RE7", {"re7.exe"}, {}},
        {"RE8", {"re8.exe"}, {}},
        {"RE9", {"re9.exe"}, {}},
        {"CRYSIS", {"Bin32\\Crysis.exe", "Game\\Scripts.pak"}, {}},
        {"ALIEN", {"AI.exe"}, {}},
        {"RON", {"ReadyOrNot\\Binaries\\Win64\\ReadyOrNot-Win64-Shipping.exe"}, {"ReadyOrNot\\Content\\Paks"}},
        {"ALIENSFE", {"Endeavor.exe", "Endeavor\\Binaries\\Win64\\Endeavor-Win64-Shipping.exe"}, {}},
        {"PRIMEDGUN", {"PrimedGun.exe"}, {}},
        {"VOIDBREAKER", {"VOIDBREAKER.exe", "VOIDBREAKER\\Binaries\\Win64\\VOIDBREAKER-Win64-Shipping.exe"}, {}},
        {"RETURNAL", {"Returnal.exe", "Returnal\\Binaries\\Win64\\Returnal-Win64-Shipping.exe"}, {}},
        {"BLOODLINES2", {"Bloodlines2.exe", "Bloodlines2\\Binaries\\Win64\\Bloodlines2-Win64-Shipping.exe"}, {}},
        {"SUB2", {"Subnautica2.exe", "Subnautica2\\Binaries\\Win64\\Subnautica2-Win64-Shipping.exe"}, {}},
        {"ROBOCOP", {"RoboCop.exe", "Game\\Binaries\\Win64\\RoboCop-Win64-Shipping.exe"}, {}},
        {"SWJO",
         {"SwGame\\Binaries\\Win64\\starwarsjedifallenorder.exe", "SwGame\\Binaries\\Win64\\SwGame-Win64-Shipping.exe"},
         {}},
        {"SYSSHOCK", {"SystemShock.exe", "SystemShock\\Binaries\\Win64\\SystemReShock-Win64-Shipping.exe"}, {}},
        {"HL", {"HogwartsLegacy.exe", "Phoenix\\Binaries\\Win64\\HogwartsLegacy.exe"}, {}},
        {"ATOMIC", {"AtomicHeart.exe", "AtomicHeart\\Binaries\\Win64\\AtomicHeart-Win64-Shipping.exe"}, {}},
        {"BL3", {"OakGame\\Binaries\\Win64\\Borderlands3.exe"}, {}},
        {"TREPANG2", {"CPPFPS.exe", "CPPFPS\\Binaries\\Win64\\CPPFPS-Win64-Shipping.exe"}, {}},
        {"SH2", {"SHProto.exe", "SHProto\\Binaries\\Win64\\SHProto-Win64-Shipping.exe"}, {}},
        {"GTASA", {"Gameface\\Binaries\\Win64\\SanAndreas.exe"}, {"Gameface\\Content\\Paks"}},
        {"DI2", {"DeadIsland.exe", "DeadIsland\\Binaries\\Win64\\DeadIsland-Win64-Shipping.exe"},
         {"DeadIsland\\Content\\Paks"}},
    };
    return layouts;
}

inline const GameRootLayout& game_root_layout(const std::string& key) {
    // The comparison is exact and minds letter case: "RE2" finds its row, "re2" falls through to
    // the empty layout.
    for (const auto& layout : game_root_layouts())
        if (layout.key == key) return layout;
    // Static because the function returns a reference; a plain local would be gone by the time the
    // caller read it.
    static const GameRootLayout none;
    return none;
}

}  // namespace hub::test
