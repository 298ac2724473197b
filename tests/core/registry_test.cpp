/*
 * Checks the game registry, its lane predicates, the reveal gate for Ready or Not and the
 * timestamp parser. The expected keys, counts and credit prefixes are written out by hand, so
 * adding, moving or renaming a profile needs matching edits in several tests here. The registry
 * tests walk GAMES() or look a profile up by key. The gate table passes its own constants and
 * time, so the clock does not decide its rows, and the parser tests compare with fixed epoch
 * seconds or, where the text has no offset, with mktime.
 */
#include "core/registry.h"

#include <ctime>
#include <map>
#include <set>

#include "support/temp_env.h"

namespace hub {
namespace {

class RegistryTest : public test::HubTest {};

// The order is checked, not just the set of keys: the first six belong to the Resident Evil table
// and the other nineteen to the second one.
const std::vector<std::string> kRegistryOrder = {
    "RE2",  "RE3",      "RE4",      "RE7",    "RE8",     "RE9",  "CRYSIS",      "ALIEN",   "RON",
    "ALIENSFE", "PRIMEDGUN", "VOIDBREAKER", "RETURNAL", "BLOODLINES2", "SUB2", "ROBOCOP", "SWJO",
    "SYSSHOCK", "HL",   "ATOMIC",   "BL3",    "TREPANG2", "SH2", "GTASA",       "DI2"};

TEST_F(RegistryTest, WalkYieldsTheTwentyFiveKeysInRegistryOrder) {
    const auto& games = GAMES();
    ASSERT_EQ(games.size(), 25u);
    EXPECT_EQ(games.front().key, "RE2");
    EXPECT_EQ(games[8].key, "RON");
    EXPECT_EQ(games.back().key, "DI2");

    std::vector<std::string> walked;
    for (const GameProfile& p : games) walked.push_back(p.key);
    EXPECT_EQ(walked, kRegistryOrder);
    EXPECT_EQ(game_keys(), kRegistryOrder);

    // The Resident Evil table comes first, the second table after it, sharing no key.
    ASSERT_EQ(RESIDENT_EVIL_GAME_PROFILES().size(), 6u);
    ASSERT_EQ(FUTURE_GAME_PROFILE_REGISTRY().size(), 19u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(RESIDENT_EVIL_GAME_PROFILES()[i].key, kRegistryOrder[i]);
    for (std::size_t i = 0; i < 19; ++i) EXPECT_EQ(FUTURE_GAME_PROFILE_REGISTRY()[i].key, kRegistryOrder[6 + i]);
    EXPECT_EQ(std::set<std::string>(walked.begin(), walked.end()).size(), 25u);

    // Lookups answer the registry's own profile, not a copy.
    for (const std::string& key : kRegistryOrder) {
        const GameProfile& p = get_game_profile(key);
        EXPECT_EQ(p.key, key);
        // An address inside the vector's storage proves the reference points at the registry's own
        // element; an equal copy kept elsewhere would pass the key check but fail here.
        EXPECT_TRUE(&p >= games.data() && &p < games.data() + games.size()) << key;
    }
}

TEST_F(RegistryTest, KeyOutsideTheRegistryGetsTheEmptyAnswers) {
    // Keys match exactly, so a different letter case or a leading space is as unknown as a made-up
    // key.
    for (const char* key : {"", "re2", "RE5", "NOT_A_GAME", " RE2"}) {
        SCOPED_TRACE(key);
        const GameProfile& p = get_game_profile(key);
        EXPECT_TRUE(p.empty());
        EXPECT_TRUE(p.name.empty());
        EXPECT_TRUE(p.credit_links.empty());
        EXPECT_FALSE(get_game_lane_type(key).has_value());
        EXPECT_FALSE(is_tarnvik_upscaler_lane(key));
        EXPECT_FALSE(is_fluffy_mod_manager_brannic_lane(key));
        EXPECT_FALSE(is_brannic_morlith_lane(key));
        EXPECT_FALSE(is_standard_tarnvik_upscaler_lane(key));
        EXPECT_FALSE(is_re4_fluffy_lane(key));
        EXPECT_FALSE(is_re9_brannic_morlith_lane(key));
        // Unknown keys count as enabled, so a true answer does not show that the game exists.
        EXPECT_TRUE(is_game_profile_enabled(key));
    }
}

TEST_F(RegistryTest, LanePredicatesFollowTheLaneType) {
    struct Case {
        const char* key;
        const char* lane;
        bool tarnvik, fluffy, brannic;
    };
    // CRYSIS and the rows like it have a lane type that none of the predicates tested here covers,
    // so all three flags are false.
    const Case cases[] = {
        {"RE2", "tarnvik_upscaler", true, false, false},
        {"RE3", "tarnvik_upscaler", true, false, false},
        {"RE4", "fluffy_mod_manager_brannic", false, true, false},
        {"RE7", "tarnvik_upscaler", true, false, false},
        {"RE8", "tarnvik_upscaler", true, false, false},
        {"RE9", "brannic_morlith", false, false, true},
        {"CRYSIS", "crysis_installer", false, false, false},
        {"ALIEN", "alien_isolation", false, false, false},
        {"RON", "ready_or_not_vro", false, false, false},
        {"PRIMEDGUN", "standalone_portable", false, false, false},
        {"SH2", "uevr_chihuahua", false, false, false},
        {"DI2", "uevr_chihuahua", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(get_game_lane_type(c.key).value_or(""), c.lane);
        EXPECT_EQ(is_tarnvik_upscaler_lane(c.key), c.tarnvik);
        // The narrower-sounding predicates share the column of the general one: for these keys
        // they must give the same answer.
        EXPECT_EQ(is_standard_tarnvik_upscaler_lane(c.key), c.tarnvik);
        EXPECT_EQ(is_fluffy_mod_manager_brannic_lane(c.key), c.fluffy);
        EXPECT_EQ(is_re4_fluffy_lane(c.key), c.fluffy);
        EXPECT_EQ(is_brannic_morlith_lane(c.key), c.brannic);
        EXPECT_EQ(is_re9_brannic_morlith_lane(c.key), c.brannic);
    }
    int uevr = 0;
    // Each comparison adds 0 or 1. Ten profiles use other lanes, the six Resident Evil ones and
    // CRYSIS, ALIEN, RON and PRIMEDGUN, which leaves 15 of 25.
    for (const GameProfile& p : GAMES()) uevr += p.lane_type == LANE_UEVR_CHIHUAHUA;
    EXPECT_EQ(uevr, 15);
}

TEST_F(RegistryTest, SwitchesCardsAndDetectionFields) {
    for (const GameProfile& p : GAMES()) {
        SCOPED_TRACE(p.key);
        const bool disabled = p.key == "VOIDBREAKER" || p.key == "BLOODLINES2";
        EXPECT_EQ(is_game_profile_enabled(p.key), !disabled);

        // Compares addresses to see whether p is among the first six profiles. The loop has to
        // take p by reference, since a copy would lie outside the vector.
        const bool resident_evil = &p < GAMES().data() + 6;
        EXPECT_EQ(p.has_always_show_card, !resident_evil);
        EXPECT_EQ(p.always_show_card, p.key == "CRYSIS" || p.key == "PRIMEDGUN");
        EXPECT_EQ(p.upscaler_supported, p.key == "RE2" || p.key == "RE3" || p.key == "RE7" || p.key == "RE8");
        EXPECT_EQ(p.extra.value("hub_category", ""), resident_evil ? "resident_evil" : "classic_pc");

        if (p.key == "BLOODLINES2") EXPECT_EQ(p.display_card_title(), "Bloodlines 2");
        else if (p.key == "GTASA") EXPECT_EQ(p.display_card_title(), "GTA San Andreas DE");
        else EXPECT_EQ(p.display_card_title(), p.name);

        // Both sides say empty: RON alone has a ready card and PRIMEDGUN alone has no appid.
        EXPECT_EQ(p.ready_card.empty(), p.key != "RON");
        EXPECT_EQ(p.appid.empty(), p.key == "PRIMEDGUN");
        EXPECT_FALSE(p.exe.empty());
        EXPECT_FALSE(p.card.empty());

        // GTASA is on the UEVR lane but has no shipping_exe, so 14 of the lane's 15 profiles carry
        // the field.
        const bool shipping = p.lane_type == LANE_UEVR_CHIHUAHUA && p.key != "GTASA";
        EXPECT_EQ(p.extra.contains("shipping_exe"), shipping);
    }
    EXPECT_EQ(get_game_profile("RON").card, "RoN-a.jpg");
    EXPECT_EQ(get_game_profile("RON").ready_card, "RoN-b.jpg");
    EXPECT_EQ(get_game_profile("CRYSIS").exe, "Bin32\\Crysis.exe");
    EXPECT_EQ(get_game_profile("DI2").extra.value("epic_app_name", ""), "Crow");
}

TEST_F(RegistryTest, CreditLinesCarryTheirPrefixesInOrder) {
    // The two lists differ only in the capital P of Profile. The comparison is exact, so merging
    // them would fail the games that use the other spelling.
    const std::vector<std::string> uevr3a = {"UEVR by ", "UEVR profile by ", "UEVR AFW by "};
    const std::vector<std::string> uevr3b = {"UEVR by ", "UEVR Profile by ", "UEVR AFW by "};
    const std::map<std::string, std::vector<std::string>> expected = {
        {"RE2", {"VR mod by ", "Reloaded mod by "}},
        {"RE3", {"VR mod by ", "Reloaded mod by "}},
        {"RE4", {"REFramework by ", "RE4VR by "}},
        {"RE7", {"VR mod by "}},
        {"RE8", {"VR mod by "}},
        {"RE9", {"REFramework by ", "RE9VR by "}},
        {"CRYSIS", {"Crysis VR by "}},
        {"ALIEN", {"MotherVR by ", "GRAND-Mother VR by "}},
        {"RON", {"Ready or Not VRO by "}},
        {"PRIMEDGUN", {"PrimedGun by "}},
        {"ALIENSFE", uevr3a},
        {"VOIDBREAKER", uevr3a},
        {"RETURNAL", uevr3a},
        {"BLOODLINES2", uevr3a},
        {"HL", uevr3a},
        {"SH2", uevr3a},
        {"ROBOCOP", uevr3b},
        {"SWJO", uevr3b},
        {"ATOMIC", uevr3b},
        {"GTASA", uevr3b},
        {"SYSSHOCK", {"UEVR by ", "UEVR profile/plugin by ", "UEVR AFW by "}},
        {"SUB2", {"UEVR by ", "UEVR profile by ", "Native fix by ", "UEVR AFW by "}},
        {"BL3", {"UEVR by ", "UEVR Profile by ", "Addon by ", "UEVR AFW by "}},
        {"TREPANG2", {"UEVR by ", "UEVR Profile by ", "Alternate Controls by ", "UEVR AFW by "}},
        {"DI2", {"UEVR by ", "UEVR profile by ", "DLSS Mod by ", "Enhancement Scripts by ", "UEVR AFW by "}},
    };
    ASSERT_EQ(expected.size(), 25u);
    for (const GameProfile& p : GAMES()) {
        SCOPED_TRACE(p.key);
        std::vector<std::string> prefixes;
        for (const CreditLink& c : p.credit_links) {
            prefixes.push_back(c.prefix);
            EXPECT_FALSE(c.name.empty());
            EXPECT_EQ(c.url.rfind("https://", 0), 0u) << c.url;
        }
        // at() throws for a key without a row, so a new profile cannot slip through, and the
        // vectors compare order as well as text.
        EXPECT_EQ(prefixes, expected.at(p.key));
    }
    // The framework author is also the UEVR author.
    EXPECT_EQ(get_game_profile("RE2").credit_links[0].name, get_game_profile("SH2").credit_links[0].name);
}

TEST_F(RegistryTest, RecommendedSettingsAreAttachedToEveryProfile) {
    EXPECT_EQ(get_game_profile("RE2").recommended_settings.size(), 1u);
    EXPECT_EQ(get_game_profile("RE2").recommended_settings[0].lines.size(), 13u);
    EXPECT_EQ(get_game_profile("RE9").recommended_settings.size(), 7u);
    EXPECT_TRUE(get_game_profile("SH2").recommended_settings.empty());
    // Fifteen of the 25 profiles have no settings, SH2 among them, so an empty list is a normal
    // answer and not a failed lookup.
    std::size_t with_settings = 0;
    for (const GameProfile& p : GAMES()) with_settings += !p.recommended_settings.empty();
    EXPECT_EQ(with_settings, 10u);
}

// ---- reveal gate -----------------------------------------------------------

constexpr double kReveal = 1781197200.0;

TEST_F(RegistryTest, RevealGateAcrossItsConstants) {
    // The revealed and locked answers are not opposites: with the lane off both are false.
    struct Case {
        const char* what;
        RevealConstants c;
        double now;
        bool revealed;
        bool locked;
    };
    RevealConstants build;  // this build's constants
    // This is the build's set without force_revealed, which opens the gate even a second before
    // the time. The other variants copy timed and change one field each, so a row shows the effect
    // of that field alone.
    RevealConstants timed = build;
    timed.force_revealed = false;
    RevealConstants lane_off = timed;
    lane_off.lane_enabled = false;
    RevealConstants card_off = timed;
    card_off.mystery_card_enabled = false;
    // This text cannot be read as a time, and the gate then opens instead of staying locked with
    // no moment to end it.
    RevealConstants broken = timed;
    broken.reveal_utc = "soon";
    RevealConstants before_epoch = timed;
    before_epoch.reveal_utc = "1969-12-31T00:00:00Z";

    // The boundary is inclusive: at kReveal - 1 the timed gate is still locked, at kReveal it is
    // open.
    const Case cases[] = {
        {"build, second before", build, kReveal - 1, true, false},
        {"build, long after", build, kReveal + 86400, true, false},
        {"timed, second before", timed, kReveal - 1, false, true},
        {"timed, exact second", timed, kReveal, true, false},
        {"timed, after", timed, kReveal + 0.5, true, false},
        {"lane off", lane_off, kReveal - 1, false, false},
        {"card off", card_off, kReveal - 1, true, false},
        {"unreadable reveal time", broken, kReveal - 1, true, false},
        {"reveal time not after the epoch", before_epoch, 0.0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(is_ready_or_not_publicly_revealed(c.now, c.c), c.revealed);
        EXPECT_EQ(is_ready_or_not_mystery_locked(c.now, c.c), c.locked);
    }
    // Without a time the gate reads the clock; this build's constants never lock.
    EXPECT_FALSE(is_ready_or_not_mystery_locked());
    EXPECT_TRUE(is_ready_or_not_publicly_revealed());
}

// ---- parse_utc_timestamp -------------------------------------------------

double local_midnight_oracle(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
    // std::tm counts years from 1900 and months from 0, so 2026-06-11 is stored as 126, 5 and 11.
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = hh;
    tm.tm_min = mm;
    tm.tm_sec = ss;
    // Lets mktime work out whether daylight saving applies on that date; a fixed 0 would put
    // summer dates an hour off in zones that use it.
    tm.tm_isdst = -1;
    return static_cast<double>(std::mktime(&tm));
}

TEST_F(RegistryTest, ParseUtcTimestampTable) {
    struct Case {
        const char* text;
        double expected;
    };
    // Offsets are taken off the clock time: 19:00 at +02:00 and 12:00 at -05:00 are both 17:00
    // UTC. Malformed or impossible input gives 0.0, the same value as the epoch itself, so a
    // caller cannot tell the two apart. The leap day is read in 2024 and refused in 2025.
    const Case cases[] = {
        {"2026-06-11T17:00:00Z", kReveal},
        {"2026-06-11T17:00:00+00:00", kReveal},
        {"  2026-06-11T17:00:00Z\t\n", kReveal},
        {"2026-06-11T19:00:00+02:00", kReveal},
        {"2026-06-11T12:00:00-05:00", kReveal},
        {"2026-06-11T17:00:00+0000", kReveal},
        {"2026-06-11 17:00:00Z", kReveal},
        {"2026-06-11T17:00Z", kReveal},
        {"20260611T170000Z", kReveal},
        {"2026-06-11T17:00:00.250Z", kReveal + 0.25},
        {"2026-06-11T17:00:00.1234567Z", kReveal + 0.123456},
        {"1970-01-01T00:00:00Z", 0.0},
        {"2024-02-29T00:00:00Z", 1709164800.0},
        {"", 0.0},
        {"   ", 0.0},
        {"Z", 0.0},
        {"not a date", 0.0},
        {"2026-13-01T00:00:00Z", 0.0},
        {"2026-02-30", 0.0},
        {"2025-02-29", 0.0},
        {"2026-06-11T24:00:00Z", 0.0},
        {"2026-06-11T17:60:00Z", 0.0},
        {"2026-06-11T17:00:00+24:00", 0.0},
        {"2026-06-11T17:00:00ZZ", 0.0},
        {"2026-06-11T17:00:00 +00:00", 0.0},
        {"2026-06-11T", 0.0},
        {"2026-6-11", 0.0},
        {"2026-06-11+00:00", 0.0},
        {"0000-01-01T00:00:00Z", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_NEAR(parse_utc_timestamp(std::string(c.text)), c.expected, 1e-6);
    }
}

TEST_F(RegistryTest, ParseUtcTimestampWithoutOffsetReadsLocalTime) {
    EXPECT_DOUBLE_EQ(parse_utc_timestamp(std::string("2026-06-11T17:00:00")),
                     local_midnight_oracle(2026, 6, 11, 17));
    EXPECT_DOUBLE_EQ(parse_utc_timestamp(std::string("2026-06-11")), local_midnight_oracle(2026, 6, 11));
    // std::tm has no fractions, so the half second is added to the oracle's result.
    EXPECT_DOUBLE_EQ(parse_utc_timestamp(std::string("2026-01-15T08:30:15.5")),
                     local_midnight_oracle(2026, 1, 15, 8, 30, 15) + 0.5);
}

TEST_F(RegistryTest, ParseUtcTimestampOfJsonValues) {
    EXPECT_EQ(parse_utc_timestamp(Json()), 0.0);
    EXPECT_EQ(parse_utc_timestamp(Json("")), 0.0);
    EXPECT_EQ(parse_utc_timestamp(Json(" 2026-06-11T17:00:00Z ")), kReveal);
    EXPECT_EQ(parse_utc_timestamp(Json(true)), 0.0);
    // A number is not taken as epoch seconds, and the array below is not searched for a readable
    // text: of the kinds tried here, only a JSON string is parsed.
    EXPECT_EQ(parse_utc_timestamp(Json(5)), 0.0);
    EXPECT_EQ(parse_utc_timestamp(Json::array({"2026-06-11T17:00:00Z"})), 0.0);
    EXPECT_EQ(parse_utc_timestamp(Json::object()), 0.0);
}

}  // namespace
}  // namespace hub
