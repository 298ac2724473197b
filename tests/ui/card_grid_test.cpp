/*
 * Checks how the game cards are laid out, filtered, labelled and ordered, first through the free
 * functions and then through a whole window. The window tests write a state file if they need one,
 * call start() and read the visible keys, the card widgets and the saved state. The filter travels
 * from the combo box to the state file as a mode name and comes back as a label at the next start.
 * The interface scale is shared by the whole process, so a test that changes it has to put it
 * back.
 */
#include <QComboBox>
#include <QLabel>
#include <gtest/gtest.h>

#include "core/registry.h"
#include "hub_app_fixture.h"
#include "ui/card_grid.h"
#include "ui/scale.h"

namespace hub {
namespace {

// Width counts in whole cells: 1030 holds five cards of 206, while 1029 gives four. When the cards
// need more than one row, a few spare pixels do not earn the last column: 1240 is six cells and 4
// pixels but gives 5, and 1862 is nine cells and 8 pixels but gives 8.
TEST(CardColumns, RuleOverCountsAndWidths) {
    const int cell = 206;  // sx(190) + sx(16) at scale 1
    struct Case {
        const char* name;
        std::optional<int> count;
        std::optional<int> width;
        int columns;
    } cases[] = {
        {"everything fits in one row", 5, 5 * cell, 5},
        {"one pixel short of one row", 5, 5 * cell - 1, 4},
        {"below one cell still one column", 5, 100, 1},
        {"no readable width: 1240", 25, std::nullopt, 5},
        {"a width of 80 or less does not count", 25, 80, 5},
        {"never more columns than cards", 2, 300, 1},
        {"a missing or empty count is one", std::nullopt, 2000, 1},
        {"a negative count is one", -3, 2000, 1},
        {"grid of a maximised 1920 window", 23, 1862, 8},
    };
    for (const Case& c : cases) EXPECT_EQ(calculate_card_columns(c.count, c.width), c.columns) << c.name;
}

// The same 150 pixels change meaning with the scale. At scale 1 they are above the limit of 80 and
// give one column; at scale 2 the limit is 160, so the default width is used instead.
TEST(CardColumns, FollowsTheInterfaceScale) {
    EXPECT_EQ(calculate_card_columns(25, 150), 1);
    set_ui_scale(2.0);
    EXPECT_EQ(calculate_card_columns(25, std::nullopt), 5);  // sx(1240) = 2480, cells of 412
    EXPECT_EQ(calculate_card_columns(25, 150), 5);           // 150 <= sx(80): unreadable
    EXPECT_EQ(calculate_card_columns(25, 1000), 2);
    // The checks above are EXPECT and not ASSERT, so a failed one still reaches this reset and
    // later tests keep scale 1.
    set_ui_scale(1.0);
}

// Both the mode names and the combo box labels are accepted, with outer spaces trimmed but case
// kept significant. Everything else, including values that are not strings, becomes all_supported.
TEST(CardFilter, SanitizedModes) {
    struct Case {
        Json value;
        const char* mode;
    } cases[] = {
        {"installed_only", "installed_only"},
        {"  all_supported ", "all_supported"},
        {"Installed Games Only", "installed_only"},
        {"All Supported Games", "all_supported"},
        {"INSTALLED_ONLY", "all_supported"},
        {"", "all_supported"},
        {nullptr, "all_supported"},
        {42, "all_supported"},
    };
    for (const Case& c : cases) EXPECT_EQ(sanitize_card_filter_mode(c.value), c.mode) << c.value.dump();
}

TEST(CardTexts, PlatformLabelsAndNotDetectedMessages) {
    struct Case {
        const char* key;
        const char* panel;
        const char* card;
        const char* second_paragraph_start;
    } cases[] = {
        {"RE2", "Steam", "Steam", "The Hub currently supports the Steam version only."},
        {"HL", "Steam or Epic Games", "Steam / Epic", "The Hub currently supports the Steam and Epic"},
        {"PRIMEDGUN", "Standalone / Manual Folder", "Manual", "The Hub currently supports the expected standalone"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(get_supported_game_platform_label(c.key), c.panel) << c.key;
        EXPECT_EQ(get_game_card_platform_label(c.key), c.card) << c.key;
        const std::string message = get_game_not_detected_message(c.key);
        const auto gap = message.find("\n\n");
        // Has to stop the test here: npos + 2 would wrap round to 1 and the comparison below would
        // read from the wrong place.
        ASSERT_NE(gap, std::string::npos) << c.key;
        EXPECT_EQ(message.compare(gap + 2, std::strlen(c.second_paragraph_start), c.second_paragraph_start), 0)
            << message;
    }
    EXPECT_EQ(get_undetected_game_card_status_text("HL"), "Steam / Epic \u2022 Click to detect");
    EXPECT_EQ(get_game_not_detected_message("RE2").substr(0, 40), "Resident Evil 2 Remake was not detected.");
    EXPECT_EQ(get_game_not_detected_heading("RE2"), "RE2 Not Detected");
}

// An empty lock check means no card is locked, so RON sorts by its real name. Once locked it sorts
// under its mystery title, which falls before PRIMEDGUN.
TEST(CardOrder, SortedByNameAndMysteryTitleWhileLocked) {
    const std::vector<std::string> keys = {"RON", "ALIEN", "CRYSIS", "PRIMEDGUN"};
    EXPECT_EQ(sort_game_card_keys(keys, {}), (std::vector<std::string>{"ALIEN", "CRYSIS", "PRIMEDGUN", "RON"}));
    const auto locked = [](const std::string& k) { return k == "RON"; };
    EXPECT_EQ(sort_game_card_keys(keys, locked),
              (std::vector<std::string>{"ALIEN", "CRYSIS", "RON", "PRIMEDGUN"}));  // "mystery game"
}

using CardGridWindow = test::HubAppTest;

// Taken from the registry, so enabling or adding a game needs no edit here. The order comes from
// the same sort function the CardOrder test checks against fixed lists.
std::vector<std::string> enabled_keys_by_name() {
    std::vector<std::string> keys;
    for (const GameProfile& g : GAMES())
        if (g.enabled) keys.push_back(g.key);
    return sort_game_card_keys(keys, {});
}

TEST_F(CardGridWindow, AllSupportedShowsEveryEnabledGameSortedByName) {
    HubApp& hub = start();
    const std::vector<std::string> expected = enabled_keys_by_name();
    EXPECT_EQ(hub.get_visible_game_card_keys(), expected);
    EXPECT_EQ(hub.cards->card_widgets().size(), expected.size());
    EXPECT_FALSE(hub.cards->card_widgets().count("VOIDBREAKER"));
    EXPECT_FALSE(hub.cards->card_widgets().count("BLOODLINES2"));
    EXPECT_EQ(hub.cards->card_filter_combo->currentText(), "All Supported Games");
}

TEST_F(CardGridWindow, InstalledOnlyWithNothingDetectedKeepsCrysisAndPrimedGunAndIsSaved) {
    HubApp& hub = start();
    hub.selected_game_key = "RE2";
    QComboBox* combo = hub.cards->card_filter_combo;
    combo->setCurrentIndex(1);
    // Setting the index from code does not make Qt emit activated, which stands for a choice by
    // the user, so the signal is sent by hand.
    emit combo->activated(1);

    EXPECT_EQ(hub.get_visible_game_card_keys(), (std::vector<std::string>{"CRYSIS", "PRIMEDGUN"}));
    EXPECT_EQ(hub.cards->card_widgets().size(), 2u);
    EXPECT_EQ(saved_state().at("game_card_filter_mode"), "installed_only");
    EXPECT_FALSE(hub.selected_game_key) << "the selected card is no longer shown";
    EXPECT_EQ(hub.status_var.str(), "Selected Game Status: Select a game");

    // The next start reads the saved filter back.
    app.reset();
    // The old window was destroyed first because start() builds the new one before it replaces the
    // pointer. The earlier hub reference is dangling from here on.
    HubApp& again = start();
    EXPECT_EQ(again.card_filter_mode_var.str(), "Installed Games Only");
    EXPECT_EQ(again.cards->card_widgets().size(), 2u);
}

TEST_F(CardGridWindow, SavedLabelIsRewrittenAsItsMode) {
    write_state({{"game_card_filter_mode", "Installed Games Only"}});
    HubApp& hub = start();
    EXPECT_EQ(hub.state.get_string("game_card_filter_mode"), "installed_only");
    EXPECT_EQ(hub.card_filter_mode_var.str(), "Installed Games Only");
}

TEST_F(CardGridWindow, DetectedGamesJoinTheInstalledView) {
    write_state({{"game_card_filter_mode", "installed_only"}});
    HubApp& hub = start();
    // Only the path text is set; the test creates no such folder, and the card still appears after
    // populate_cards().
    hub.detected_paths.set("RE4", (root() / "games" / "RE4").string());
    hub.detected_paths.set("SH2", std::string());  // empty counts as not found
    hub.populate_cards();
    EXPECT_EQ(hub.get_visible_game_card_keys(), (std::vector<std::string>{"CRYSIS", "PRIMEDGUN", "RE4"}));
}

TEST_F(CardGridWindow, ReflowOnlyWhenTheColumnCountChanges) {
    HubApp& hub = start();
    const int cell = sx(190) + sx(16);
    const int shown = hub.cards->columns();
    ASSERT_GT(shown, 0);
    // Leaves room for two more columns, since the number of cards would otherwise cap the count
    // and the second width might change nothing.
    ASSERT_LT(shown + 2, int(hub.get_visible_game_card_keys().size()));
    hub.on_cards_inner_configure(shown * cell + 52);  // still as many
    EXPECT_FALSE(hub.cards->reflow_timer());
    // With 5 columns of 206 the two widths are 1082 and 1454. Only the second starts the timer
    // that will lay the cards out again.
    hub.on_cards_inner_configure((shown + 2) * cell + 12);
    EXPECT_TRUE(hub.cards->reflow_timer());
}

}  // namespace
}  // namespace hub
