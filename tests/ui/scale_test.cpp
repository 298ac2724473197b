/*
 * Checks how the UI scale is derived from screen density and how sizes are multiplied by it and
 * rounded. The scale is process-wide state that sx, sy and pad read, so each case sets it before
 * measuring.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "ui/scale.h"

namespace hub {
namespace {

// Restores the process-wide scale after each case.
class ScaleTest : public ::testing::Test {
protected:
    void TearDown() override { set_ui_scale(1.0); }
};

TEST_F(ScaleTest, ScaleFollowsTheDensityWithinOneToTwo) {
    struct Case {
        std::optional<double> dpi;
        std::optional<double> pixels_per_point;
        double expected;
    };
    // The scale is the larger of dpi / 96 and pixels per point / (96 / 72), held between 1 and 2.
    // For 96 dpi and 2.0 that is max(1.0, 1.5) = 1.5. A missing value is left out.
    const Case cases[] = {
        {96.0, 4.0 / 3.0, 1.0},
        {144.0, 2.0, 1.5},
        {120.0, 120.0 / 72.0, 1.25},
        {288.0, 4.0, 2.0},            // clamped, not 3.0
        {72.0, 1.0, 1.0},             // both below 1
        {std::nullopt, std::nullopt, 1.0},
        {144.0, std::nullopt, 1.5},   // toolkit unknown: density ratio
        {96.0, 2.0, 1.5},             // the larger ratio wins
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(compute_ui_scale(c.dpi, c.pixels_per_point), c.expected)
            << "dpi " << c.dpi.value_or(-1) << " ppp " << c.pixels_per_point.value_or(-1);
    }
    EXPECT_DOUBLE_EQ(clamp_ui_scale(std::numeric_limits<double>::quiet_NaN()), 1.0);
    EXPECT_DOUBLE_EQ(clamp_ui_scale(std::numeric_limits<double>::infinity()), 2.0);
}

TEST_F(ScaleTest, SizesRoundHalvesToEvenAndNeverReachZero) {
    struct Case {
        double scale;
        double value;
        int expected;
    };
    // Halves go to the even neighbour: 1.25 * 10 = 12.5 gives 12, while 1.25 * 22 = 27.5 gives 28.
    // Zero and negative sizes become 1.
    const Case cases[] = {
        {1.0, 1280, 1280}, {1.5, 1280, 1920}, {1.5, 22, 33}, {1.25, 2, 2},  {1.25, 10, 12},
        {1.25, 22, 28},    {1.0, 0.2, 1},     {1.0, 0, 1},   {1.0, -5, 1},  {1.0, 2.5, 2},
        {1.0, 3.5, 4},
    };
    for (const auto& c : cases) {
        set_ui_scale(c.scale);
        EXPECT_EQ(sx(c.value), c.expected) << c.scale << " x " << c.value;
        EXPECT_EQ(sy(c.value), c.expected);
    }
    set_ui_scale(1.5);
    EXPECT_EQ(pad({18, 11}), std::make_pair(27, 16));
    set_ui_scale(1.25);
    // 22.5 rounds to 22 and 13.75 to 14.
    EXPECT_EQ(pad({18, 11}), std::make_pair(22, 14));
    EXPECT_THROW(scaled_px(std::numeric_limits<double>::quiet_NaN()), std::invalid_argument);
}

TEST_F(ScaleTest, InitScalingReadsTheScreen) {
    // The offscreen screen is 96 dpi and Qt scales nothing there.
    set_ui_scale(2.0);
    // Starting from 2.0 proves that the 1.0 below was set by this call.
    init_scaling();
    EXPECT_DOUBLE_EQ(ui_scale(), 1.0);
}

}  // namespace
}  // namespace hub
