/*
 * Checks the colour helpers: reading and writing hex text, blending, and the role and button
 * colours of the normal and colour-blind schemes. Text that cannot be read as a colour, and roles
 * a scheme lacks, come out white instead of failing.
 */
#include <gtest/gtest.h>

#include <limits>

#include "ui/colors.h"

namespace hub {
namespace {

TEST(ColorsTest, HexConversionFallsBackToWhite) {
    const std::pair<const char*, std::array<int, 3>> reads[] = {
        {"#D61F26", {214, 31, 38}}, {"  d61f26 ", {214, 31, 38}}, {"#fff", {255, 255, 255}},
        {"red", {255, 255, 255}},   {"#12345g", {255, 255, 255}}, {"", {255, 255, 255}},
        {"##d61f26", {255, 255, 255}},
    };
    for (const auto& [text, rgb] : reads) EXPECT_EQ(hex_to_rgb(text), rgb) << text;

    // Channels are clamped to 0..255 and fractions cut off, so 12.9 becomes 0c. One NaN channel
    // turns the whole colour white.
    EXPECT_EQ(rgb_to_hex(300, -5, 12.9), "#ff000c");
    EXPECT_EQ(rgb_to_hex(std::numeric_limits<double>::quiet_NaN(), 0, 0), "#ffffff");
    EXPECT_EQ(rgb_to_hex(std::array<int, 3>{214, 31, 38}), "#d61f26");
}

TEST(ColorsTest, BlendingAndPulse) {
    // The default blend is half way: 127.5 is cut to 127, which is 7f. Amounts outside 0..1 are
    // clamped, but NaN throws.
    EXPECT_EQ(blend_colors("#000000", "#ffffff"), "#7f7f7f");
    EXPECT_EQ(blend_colors("#000000", "#ffffff", 2), "#ffffff");
    EXPECT_EQ(blend_colors("#000000", "#ffffff", -1), "#000000");
    EXPECT_THROW(blend_colors("#000000", "#ffffff", std::numeric_limits<double>::quiet_NaN()),
                 std::invalid_argument);
    // The results agree with a blend of 0.18 towards white: green 31 + 224 * 0.18 = 71.3, cut to
    // 71, is 47 in hex.
    EXPECT_EQ(get_guided_pulse_color("#d61f26"), "#dd474d");
    EXPECT_EQ(get_guided_pulse_color("#2d7ff9"), "#5296fa");
    EXPECT_EQ(get_guided_pulse_color("red"), "#ffffff");
}

TEST(ColorsTest, RolesAndTranslationFollowTheScheme) {
    EXPECT_EQ(visual_color("accent", false), "#d61f26");
    EXPECT_EQ(visual_color("accent", true), "#2d7ff9");
    EXPECT_EQ(visual_color("line", true), "#3a3a3a");
    EXPECT_EQ(visual_color("btn_disabled", false), "#ffffff");  // only in the colour-blind table
    EXPECT_EQ(visual_color("no_such_role", true), "#ffffff");

    // Several reds share one blue and both greens share one amber, so the mapping cannot be
    // reversed. Matching is exact: upper-case #D61F26 passes through unchanged.
    const std::pair<const char*, const char*> blind[] = {
        {"#d61f26", "#2d7ff9"}, {"#ff3b30", "#2d7ff9"}, {"#b51218", "#2d7ff9"},
        {"#1f6f36", "#b88700"}, {"#57c768", "#b88700"}, {"#ffcc66", "#9f6b18"},
        {"#b97824", "#9f6b18"}, {"#D61F26", "#D61F26"}, {"#3a3a3a", "#3a3a3a"},
    };
    for (const auto& [in, out] : blind) {
        EXPECT_EQ(map_semantic_color(in, true), out) << in;
        EXPECT_EQ(map_semantic_color(in, false), in) << in;
    }
}

TEST(ColorsTest, DisabledButtonColours) {
    const auto normal = get_button_state_colors(false);
    EXPECT_EQ(normal.accent_disabled_bg, "#431316");
    EXPECT_EQ(normal.accent_disabled_fg, "#8e8e8e");
    EXPECT_EQ(normal.disabled_bg, "#151515");
    EXPECT_EQ(normal.disabled_fg, "#777777");
    // Only the accent background and the two text colours differ between the schemes; the plain
    // disabled background stays the same.
    const auto blind = get_button_state_colors(true);
    EXPECT_EQ(blind.accent_disabled_bg, "#102035");
    EXPECT_EQ(blind.accent_disabled_fg, "#6f8fbf");
    EXPECT_EQ(blind.disabled_bg, "#151515");
    EXPECT_EQ(blind.disabled_fg, "#6f8fbf");
}

}  // namespace
}  // namespace hub
