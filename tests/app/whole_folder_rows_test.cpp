// Every game the program ships has its row in a whole-folder table, switched on or off: a game
// added without one fails here instead of going green untried. The rows are read from the
// tests this program holds, so a row counts only while its case is built and not disabled.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/registry.h"

namespace hub {
namespace {

// The case every family's table runs for each of its rows.
constexpr const char* ROW_CASE = "InstallLaunchAndUninstallLeaveTheUsersFilesAsTheyWere";

// Game key -> the tables ("Rows/<Family>WholeFolder") that hold a row of it.
std::map<std::string, std::vector<std::string>> whole_folder_rows() {
    std::map<std::string, std::vector<std::string>> rows;
    const ::testing::UnitTest& all = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < all.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *all.GetTestSuite(i);
        const std::string table = suite.name();
        if (table.rfind("Rows/", 0) != 0 || !table.ends_with("WholeFolder")) continue;
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const std::string name = suite.GetTestInfo(j)->name();  // "<case>/<game key>"
            const auto slash = name.rfind('/');
            if (slash != std::string::npos && name.substr(0, slash) == ROW_CASE) rows[name.substr(slash + 1)].push_back(table);
        }
    }
    return rows;
}

// The shipped tables, not GAMES(): a window test may have added a game of its own by now.
std::vector<GameProfile> shipped_games() {
    std::vector<GameProfile> games = RESIDENT_EVIL_GAME_PROFILES();
    for (const GameProfile& p : FUTURE_GAME_PROFILE_REGISTRY()) games.push_back(p);
    return games;
}

TEST(WholeFolderRows, EveryGameOfTheRegistryHasOneRow) {
    const auto rows = whole_folder_rows();
    ASSERT_FALSE(rows.empty()) << "no table named Rows/<Family>WholeFolder with the case " << ROW_CASE;
    for (const GameProfile& game : shipped_games()) {
        const auto it = rows.find(game.key);
        if (it == rows.end()) {
            ADD_FAILURE() << game.key << " (" << game.name << ", switched " << (game.enabled ? "on" : "off")
                          << ") has no whole-folder row: add one to its lane family's table "
                             "(tests/app/whole_folder_*_test.cpp)";
        } else {
            EXPECT_EQ(it->second.size(), 1u) << game.key << " has a row in " << it->second.size() << " tables";
        }
    }
}

TEST(WholeFolderRows, EveryRowIsAGameOfTheRegistry) {
    std::map<std::string, bool> shipped;
    for (const GameProfile& game : shipped_games()) shipped[game.key] = true;
    for (const auto& [key, tables] : whole_folder_rows())
        EXPECT_TRUE(shipped.count(key)) << tables.front() << " has a row of " << key << ", which no registry profile has";
}

}  // namespace
}  // namespace hub
