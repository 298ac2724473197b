/*
 * Tests how version texts become number lists, how two versions compare, and how a candidate is
 * judged against the running Hub. The last test derives its neighbours from APP_VERSION, so it
 * holds across version changes.
 */
#include "core/version_compare.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace hub {
namespace {

TEST(VersionCompare, NormalisesVersionTexts) {
    // Each run of digits becomes one part, so "beta3" adds a 3. Input without digits gives {0},
    // and a number too large for 64 bits is held at UINT64_MAX.
    const std::vector<std::pair<Json, std::vector<std::uint64_t>>> cases = {
        {"v0.9.65", {0, 9, 65}},
        {"  V1.2-beta3 ", {1, 2, 3}},
        {"1.02.003", {1, 2, 3}},
        {"abc", {0}},
        {"", {0}},
        {nullptr, {0}},
        {"vv2", {2}},
        {0.9, {0, 9}},
        {3, {3}},
        {"1.99999999999999999999999", {1, UINT64_MAX}},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(normalize_version_parts(in), out) << in.dump();
}

TEST(VersionCompare, ComparesPaddedNumberLists) {
    struct Case {
        const char* left;
        const char* right;
        int expected;
    };
    // Missing parts count as zero. The two huge numbers both exceed 64 bits yet must differ, so
    // comparing the capped parts would wrongly give a tie.
    const Case cases[] = {
        {"1.0", "1.0.0", 0},
        {"0.9.64", "0.9.7", 1},
        {"V1.0.1", "1.0", 1},
        {"", "0.1", -1},
        {"0.9.64-hotfix2", "0.9.64", 1},
        {"0.9.63", "v0.9.64", -1},
        {"2", "10", -1},
        {"1.100000000000000000000", "1.99999999999999999999", 1},
        {"1.0007", "1.7", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compare_versions(c.left, c.right), c.expected) << c.left << " vs " << c.right;
        EXPECT_EQ(compare_versions(c.right, c.left), -c.expected) << c.right << " vs " << c.left;
    }
}

std::string version_text(const std::vector<std::uint64_t>& parts) {
    std::string text;
    for (const std::uint64_t p : parts) text += (text.empty() ? "" : ".") + std::to_string(p);
    return text;
}

// The versions next to the running one, whatever it is: its last number plus one,
// and its last non-zero number minus one.
TEST(VersionCompare, NewerThanTheRunningHub) {
    std::vector<std::uint64_t> newer = normalize_version_parts(APP_VERSION);
    std::vector<std::uint64_t> older = newer;
    ++newer.back();
    auto last_non_zero = std::find_if(older.rbegin(), older.rend(), [](std::uint64_t p) { return p > 0; });
    // The decrement needs a part above zero: 0.9.0 gives 0.8.0 as the older version and 0.9.1 as
    // the newer.
    ASSERT_NE(last_non_zero, older.rend()) << APP_VERSION;
    --*last_non_zero;
    EXPECT_TRUE(is_newer_version(version_text(newer)));
    EXPECT_FALSE(is_newer_version(APP_VERSION));
    EXPECT_FALSE(is_newer_version(version_text(older)));
    EXPECT_FALSE(is_newer_version("", "0.1"));
    EXPECT_TRUE(is_newer_version("v1.0", "0.9.99"));
}

}  // namespace
}  // namespace hub
