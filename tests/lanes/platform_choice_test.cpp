// The Steam-or-Epic games' platform choice: the getter's pick and what it stores, the
// label, the switch's target, and the platform button in the engine's flow rules.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/app_paths.h"
#include "lane_world.h"
#include "lanes/unreal/platform_choice.h"
#include "lanes/unreal/ui/unreal_flow_rules.h"
#include "lanes/unreal/unreal_flow.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

// Gives each test two copies of one game on disk and lets it decide which of them count as
// detected.
class PlatformChoiceTest : public test::LaneWorldTest {
protected:
    // The base set-up must come first because the copies are made in its world. Both paths depend
    // on key_ and are normalised here, so that later comparisons are between texts in one form.
    void SetUp() override {
        LaneWorldTest::SetUp();
        steam_ = normalize_path(make_game(key_, "Steam copy").string());
        epic_ = normalize_path(make_game(key_, "Epic copy").string());
    }
    // Says which copies are found, independent of the disk, where both always exist. For example,
    // roots(true, false) holds a Steam path and no Epic entry.
    PlatformRoots roots(bool steam, bool epic) const {
        PlatformRoots r;
        if (steam) r.set(PLATFORM_STEAM, steam_);
        if (epic) r.set(PLATFORM_EPIC, epic_);
        return r;
    }
    std::string key_ = "SWJO";
    std::string steam_, epic_;
};

// One call of the getter: the copies found, the choice saved earlier, and the expected pick, write
// and label.
struct PickCase {
    const char* name;
    const char* key;
    bool steam, epic;
    PlatformChoiceState saved;
    const char* picked;  // "Steam", "Epic" or "" for the detected path
    // What the getter wants saved. No value means the stored choice is to be left alone, which is
    // different from storing an empty one.
    std::optional<PlatformChoiceState> stored;
    const char* label;
};

TEST_F(PlatformChoiceTest, GetterPicksAndStoresItsFallback) {
    using S = PlatformChoiceState;
    // A saved {"Epic"} leaves the switch flag at its default. With both copies found, SWJO keeps a
    // saved Epic, while HL keeps it only if the flag is true; {"Epic", false} there gives Steam
    // and asks for that to be stored.
    const std::vector<PickCase> cases = {
        {"fresh, both", "SWJO", true, true, {}, "Steam", S{"Steam", false}, "Steam"},
        {"only Epic", "SWJO", false, true, {}, "Epic", S{"Epic", false}, "Epic"},
        {"a stored choice stays while found", "SWJO", true, true, {"Epic"}, "Epic", std::nullopt, "Epic"},
        {"a stored choice that is gone falls back", "SWJO", true, false, {"Epic"}, "Steam", S{"Steam", false},
         "Steam"},
        {"nothing found keeps the detected path", "SWJO", false, false, {"Steam"}, "", std::nullopt, "Not detected"},
        {"an unknown platform is ignored", "DI2", true, true, {"GOG"}, "Steam", S{"Steam", false}, "Steam"},
        {"Hogwarts: Epic without the user's switch gives way to Steam", "HL", true, true, {"Epic", false}, "Steam",
         S{"Steam", false}, "Steam"},
        {"Hogwarts: the user's switch counts", "HL", true, true, {"Epic", true}, "Epic", std::nullopt, "Epic"},
        {"Hogwarts: the switched copy is gone", "HL", true, false, {"Epic", true}, "Steam", S{"Steam", false},
         "Steam"},
        {"Hogwarts: a remembered Epic with Steam gone", "HL", false, true, {"Epic", false}, "Epic", std::nullopt,
         "Epic"},
        {"Hogwarts: fresh, only Epic", "HL", false, true, {}, "Epic", S{"Epic", false}, "Epic"},
        {"Hogwarts: Steam already stored", "HL", true, true, {"Steam", false}, "Steam", std::nullopt, "Steam"},
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.name);
        key_ = c.key;
        // Run again by hand because the paths made before the test belong to the default key.
        // Without it a row for HL would be checked against SWJO folders.
        SetUp();
        const UevrLaneValues& lane = *find_uevr_lane(c.key);
        const PlatformRoots r = roots(c.steam, c.epic);
        const PlatformPick pick = pick_platform_root(lane, r, c.saved, std::string("detected"));
        // A named pick must be one of the copies the row turns on, since its path is read straight
        // from the roots. An empty name expects the detected path handed to the getter above.
        const std::string want = *c.picked ? *r.get(c.picked) : "detected";
        EXPECT_EQ(pick.root, want);
        EXPECT_EQ(pick.store, c.stored);
        // The label is worked out from the old saved state, not from the new pick, so it has to
        // reach the same platform by itself.
        EXPECT_EQ(selected_platform_label(lane, r, c.saved), c.label);
    }
}

TEST_F(PlatformChoiceTest, SwitchGoesToTheOtherCopyAndTextsFollow) {
    EXPECT_EQ(next_platform(roots(true, true), "Steam"), "Epic");
    EXPECT_EQ(next_platform(roots(true, true), "Epic"), "Steam");
    // With no second copy the switch stays where it is instead of naming a platform that was not
    // found.
    EXPECT_EQ(next_platform(roots(true, false), "Steam"), "Steam");
    EXPECT_EQ(platform_button_text("Steam"), "Use Epic Version");
    EXPECT_EQ(platform_button_text("Epic"), "Use Steam Version");
    EXPECT_EQ(platform_status_item("Steam", roots(true, true)), "Platform: Steam (both Steam and Epic detected)");
    EXPECT_EQ(platform_status_item("Epic", roots(false, true)), "Platform: Epic");
    const PopupText popup = one_platform_popup(*find_platform_member("SWJO"));
    EXPECT_EQ(popup.heading, "Jedi Fallen Order Platform");
    EXPECT_EQ(popup.message, "Star Wars Jedi: Fallen Order is only detected on one platform right now.");
    EXPECT_EQ(platform_switch_status(*find_platform_member("DI2"), "Epic"), "Dead Island 2 platform set to Epic");
    // A game can have an Unreal lane and still offer no platform choice; the lookup then gives
    // null.
    EXPECT_EQ(find_platform_member("RETURNAL"), nullptr);
}

// Stored values may have stray spaces or the wrong type. The text is trimmed, and the number 7 is
// read as no choice at all.
TEST_F(PlatformChoiceTest, StoredChoiceIsReadTrimmedAndTheOverrideOnlyForHogwarts) {
    HubState state;
    state.set("hl_platform_choice", "  Epic \n");
    state.set("hl_platform_choice_user_override", true);
    state.set("swjo_platform_choice", 7);
    EXPECT_EQ(read_platform_choice(*find_uevr_lane("HL"), state), (PlatformChoiceState{"Epic", true}));
    EXPECT_EQ(read_platform_choice(*find_uevr_lane("SWJO"), state), PlatformChoiceState{});
    // The flag is passed as true on purpose: for SWJO only the platform may be written, and the
    // override key must not appear.
    store_platform_choice(*find_uevr_lane("SWJO"), {"Epic", true}, state);
    EXPECT_EQ(state.get_string("swjo_platform_choice"), "Epic");
    EXPECT_FALSE(state.has("swjo_platform_choice_user_override"));
}

// The inputs stay the same except for the number of detected copies, so the change from one to two
// is what brings the button up.
TEST(UnrealFlowRules, PlatformButtonOnlyWithBothCopies) {
    const UnrealLaneSpec& hl = *find_unreal_lane("HL");
    UnrealFlowInputs in{.has_root = true, .ready = true, .step = STEP_READY};
    in.detected_root_count = 1;
    EXPECT_FALSE(unreal_flow_visibility(hl, in).shows("di2_platform_switch"));
    in.detected_root_count = 2;
    const FlowVisibility both = unreal_flow_visibility(hl, in);
    EXPECT_TRUE(both.shows("di2_platform_switch"));
    // The lane here is HL, yet keys beginning with sh2 and di2 are shown. The prefix of a key
    // therefore does not say which lane uses it.
    for (const char* key : {"sh2_profile_update", "sh2_delay_10", "di2_delay_45"}) EXPECT_TRUE(both.shows(key)) << key;
    EXPECT_FALSE(both.shows("gta_sa_de_delay_60"));
}

}  // namespace
}  // namespace hub
