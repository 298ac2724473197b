/*
 * Pins the table of in-game settings that the hub shows for each game. The tests read it through
 * get_in_game_settings, in_game_settings_keys and IN_GAME_SETTINGS, and compare counts, key order,
 * headings and selected lines with values written out here. A change to the table's content
 * therefore usually needs a matching change in these expectations.
 */
#include "core/in_game_settings.h"

#include "support/temp_env.h"

namespace hub {
namespace {

class InGameSettingsTest : public test::HubTest {};

// Headings are not counted, only the lines below them.
std::size_t line_count(const std::vector<SettingsSection>& sections) {
    std::size_t n = 0;
    for (const SettingsSection& s : sections) n += s.lines.size();
    return n;
}

TEST_F(InGameSettingsTest, TenGamesWithTheirSectionAndLineCounts) {
    struct Case {
        const char* key;
        std::size_t sections;
        std::size_t lines;
    };
    // The rows stand in the order in_game_settings_keys must return, so a new game has to go in at
    // the right position. The section and line columns must also add up to the totals below, 25
    // and 101.
    const Case cases[] = {{"RE2", 1, 13}, {"RE3", 1, 13}, {"RE4", 3, 9}, {"RE7", 1, 10}, {"RE8", 1, 11},
                          {"RE9", 7, 22}, {"RON", 3, 6},  {"GTASA", 3, 5}, {"HL", 1, 3},  {"ATOMIC", 4, 9}};
    std::vector<std::string> order;
    std::size_t sections = 0, lines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        order.push_back(c.key);
        const auto& entry = get_in_game_settings(c.key);
        EXPECT_EQ(entry.size(), c.sections);
        EXPECT_EQ(line_count(entry), c.lines);
        for (const SettingsSection& s : entry) {
            EXPECT_FALSE(s.heading.empty());
            EXPECT_FALSE(s.lines.empty()) << s.heading;
        }
        sections += entry.size();
        lines += line_count(entry);
    }
    EXPECT_EQ(sections, 25u);
    EXPECT_EQ(lines, 101u);
    EXPECT_EQ(in_game_settings_keys(), order);
    // Compares the table's own size as well, which would expose an entry that the key list leaves
    // out.
    EXPECT_EQ(IN_GAME_SETTINGS().size(), 10u);
}

TEST_F(InGameSettingsTest, GamesWithoutAnEntryGetAnEmptyList) {
    // The last two keys, an empty one and an unknown one, must behave like games that simply have
    // no entry.
    for (const char* key : {"CRYSIS", "ALIEN", "ALIENSFE", "PRIMEDGUN", "VOIDBREAKER", "RETURNAL", "BLOODLINES2",
                            "SUB2", "ROBOCOP", "SWJO", "SYSSHOCK", "BL3", "TREPANG2", "SH2", "DI2", "", "NOPE"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(IN_GAME_SETTINGS().count(key), 0u);
        EXPECT_TRUE(get_in_game_settings(key).empty());
    }
}

TEST_F(InGameSettingsTest, SharedAndDerivedSections) {
    const auto& re2 = get_in_game_settings("RE2");
    const auto& re3 = get_in_game_settings("RE3");
    ASSERT_EQ(re2.size(), 1u);
    ASSERT_EQ(re3.size(), 1u);
    EXPECT_EQ(re2[0].heading, "In-Game Settings");
    EXPECT_EQ(re2[0].lines, re3[0].lines);
    EXPECT_EQ(re2[0].lines.front(), "Raytracing: Off");
    EXPECT_EQ(re2[0].lines.back(), "Film Noise: Off");

    // Refers to the lines inside the returned list, so the getter has to hand out storage that
    // outlives this statement.
    const auto& re7 = get_in_game_settings("RE7")[0].lines;
    // A copy, because its last line is removed below before the two lists are compared.
    std::vector<std::string> re8 = get_in_game_settings("RE8")[0].lines;
    // With 10 lines for RE7 this asks for 11, and it also guarantees that back() has an element to
    // read.
    ASSERT_EQ(re8.size(), re7.size() + 1);
    EXPECT_EQ(re8.back(), "Aim Assist / Sighting Assist: Disable");
    re8.pop_back();
    EXPECT_EQ(re8, re7);

    const auto& re9 = get_in_game_settings("RE9");
    ASSERT_EQ(re9.size(), 7u);
    const std::vector<std::string> headings = {"Under Controls",        "Under Camera",
                                               "Under Camera Inversion", "Under Camera Work",
                                               "Under Graphics",        "Under Graphics > Image",
                                               "Under Graphics > Image > Advanced Settings"};
    // The size check above keeps the index within re9; headings must match in order as well.
    for (std::size_t i = 0; i < headings.size(); ++i) EXPECT_EQ(re9[i].heading, headings[i]);
}

TEST_F(InGameSettingsTest, ReadyOrNotWarningWritesTheDowngradeCommandOut) {
    const auto& ron = get_in_game_settings("RON");
    ASSERT_FALSE(ron.empty());
    // Stops the test before lines[1] is read from a list that is too short.
    ASSERT_GE(ron[0].lines.size(), 2u);
    EXPECT_EQ(ron[0].heading, "Ready or Not Version Warning");
    EXPECT_EQ(ron[0].lines[1],
              "If you previously downgraded Ready or Not through Steam Console using download_depot 1144200 1144201 "
              "4564013974300697587, restore/update the game through Steam before continuing.");
}

}  // namespace
}  // namespace hub
