/*
 * Checks the limiter that holds back release checks once seven were made within an hour. The
 * helpers put a history, built relative to the fixed NOW, into a fresh HubState; the tests then
 * ask for the remaining wait, the cleaned list, or the state after recording. Histories live in
 * the state's JSON under one key per kind of check, so the tests read that JSON back to see what
 * was stored. The time is an argument of the calls, so no test has to wait.
 */
#include "core/release_limiter.h"

#include <gtest/gtest.h>

namespace hub {
namespace {

// NOW and the whole or half seconds taken from it are exact in a double, so histories can be
// compared with EXPECT_EQ.
constexpr double NOW = 1'750'000'000.5;
const std::string KEY = RELEASE_CHECK_HISTORY_KEY;

HubState with_history(Json history) {
    HubState s;
    s.json()[KEY] = std::move(history);
    return s;
}

// Entries `ages` seconds before NOW.
Json ages(std::initializer_list<double> list) {
    Json out = Json::array();
    for (double a : list) out.push_back(NOW - a);
    return out;
}

TEST(ReleaseLimiter, RemainingTimeFollowsTheSeventhNewestCheck) {
    struct Case {
        const char* name;
        Json history;
        std::int64_t remaining;
    };
    // The wait is the seventh newest counted entry plus 3600 s minus NOW, cut to whole seconds:
    // 3600 - 3000 gives 600, while 3600 - 3599.5 leaves 0.5 and gives 0.
    const Case cases[] = {
        {"six in the hour", ages({10, 20, 30, 40, 50, 60}), 0},
        {"seven, oldest 3000 s ago", ages({3000, 2500, 2000, 1500, 1000, 500, 1}), 600},
        {"eight: the second oldest decides", ages({3500, 3000, 2000, 1500, 1000, 500, 100, 1}), 600},
        {"under one second left", ages({3599.5, 50, 40, 30, 20, 10, 5}), 0},
        {"exactly an hour old no longer counts", ages({3600, 50, 40, 30, 20, 10, 5}), 0},
        {"30 s ahead counts", ages({-30, 3000, 50, 40, 30, 20, 10}), 600},
        {"two minutes ahead is dropped", ages({-120, 3000, 50, 40, 30, 20, 10}), 0},
    };
    for (const auto& c : cases) {
        HubState s = with_history(c.history);
        EXPECT_EQ(get_release_check_remaining_seconds(s, KEY, NOW), c.remaining) << c.name;
    }
}

TEST(ReleaseLimiter, CleansAndPrunesWhateverIsStored) {
    struct Case {
        const char* name;
        Json stored;
        Json pruned;
    };
    // In the last row the two numeric texts become NOW - 5 and NOW - 10 and come back in ascending
    // order; the other six entries drop out.
    const Case cases[] = {
        {"null", nullptr, Json::array()},
        {"text", "1750000000", Json::array()},
        {"object", Json{{"a", 1}}, Json::array()},
        {"numeric text and junk",
         Json::array({std::to_string(NOW - 5), " 1749999990.5 ", "soon", true, nullptr, 0, -3, NOW - 4000}),
         Json::array({NOW - 10, NOW - 5})},
    };
    for (const auto& c : cases) {
        HubState s = with_history(c.stored);
        s.json()["other"] = "kept";
        EXPECT_EQ(Json(prune_check_history(s, KEY, NOW)), c.pruned) << c.name;
        EXPECT_EQ(s.json()[KEY], c.pruned) << c.name;
        EXPECT_EQ(s.json()["other"], "kept");
    }
    HubState untouched = with_history(Json::array({"12", NOW - 4000}));
    EXPECT_EQ(get_check_history(untouched, KEY, NOW), (std::vector<double>{12, NOW - 4000}));
    EXPECT_EQ(untouched.json()[KEY], Json::array({"12", NOW - 4000})) << "reading does not store";
    EXPECT_TRUE(get_check_history(HubState(), KEY, NOW).empty());
}

TEST(ReleaseLimiter, RecordingFillsTheWindowPerKind) {
    HubState s;
    s.json()[HUB_UPDATE_CHECK_HISTORY_KEY] = ages({4000});
    for (int i = 0; i < RELEASE_CHECKS_PER_WINDOW; ++i) {
        EXPECT_EQ(get_release_check_remaining_seconds(s, HUB_UPDATE_CHECK_HISTORY_KEY, NOW + i), 0);
        record_release_check(s, HUB_UPDATE_CHECK_HISTORY_KEY, NOW + i);
    }
    EXPECT_EQ(s.json()[HUB_UPDATE_CHECK_HISTORY_KEY].size(), 7u) << "the old entry was pruned";
    // The oldest of the seven entries was recorded at NOW and expires at NOW + 3600, which is 3590
    // s after NOW + 10.
    EXPECT_EQ(get_release_check_remaining_seconds(s, HUB_UPDATE_CHECK_HISTORY_KEY, NOW + 10), 3590);
    EXPECT_EQ(get_release_check_remaining_seconds(s, MORLITH_RELEASE_CHECK_HISTORY_KEY, NOW + 10), 0);
    // Asking for the remaining time stores the pruned list: nothing was recorded for this kind,
    // yet its key now holds an empty array.
    EXPECT_EQ(s.json()[MORLITH_RELEASE_CHECK_HISTORY_KEY], Json::array());
}

TEST(ReleaseLimiter, FormatsWaitingTime) {
    // Seconds are left out when they are zero and there are minutes: 600 gives "10 minutes", while
    // 750 = 12 * 60 + 30 names both parts.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 seconds"},   {1, "1 seconds"},          {45, "45 seconds"},
        {59, "59 seconds"}, {60, "1 minute"},          {61, "1 minute 1 seconds"},
        {600, "10 minutes"}, {750, "12 minutes 30 seconds"}, {3599, "59 minutes 59 seconds"},
    };
    for (const auto& [s, text] : cases) EXPECT_EQ(format_remaining_time(s), text) << s;
}

}  // namespace
}  // namespace hub
