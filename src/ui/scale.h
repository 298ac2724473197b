// Interface scale: design sizes (pixels at 96 dots per inch) to screen sizes.
//
// Qt's own high-DPI scaling does the density scaling (see docs/ARCHITECTURE.md);
// UI_SCALE only covers what Qt leaves unscaled, so every size is scaled once.
#pragma once
#include <optional>
#include <utility>

namespace hub {

// UI_SCALE: one number for the whole run, within 1.0 .. 2.0; 1.0 until init_scaling.
double ui_scale();
// Sets UI_SCALE (clamped). init_scaling uses it; tests use it to try densities.
void set_ui_scale(double value);

// 1.0 .. 2.0; a value that is not a number gives 1.0.
double clamp_ui_scale(double value);

// The scale for a screen: the larger of dpi / 96 and pixels_per_point / (4/3), clamped.
// A missing density counts as 1.0; a missing toolkit scaling as the density ratio.
double compute_ui_scale(std::optional<double> dots_per_inch, std::optional<double> pixels_per_point);

// Reads the primary screen once and sets UI_SCALE. Needs a QGuiApplication.
void init_scaling();

// value * UI_SCALE rounded to the nearest whole number (halves to the even one), never below 1.
// Throws std::invalid_argument for NaN or infinity.
int scaled_px(double value);
int scaled_pad(double padding);
std::pair<int, int> scaled_pad(std::pair<double, double> padding);

// Horizontal sizes, vertical sizes, font sizes of drawn text, and style paddings.
inline int sx(double value) { return scaled_px(value); }
inline int sy(double value) { return scaled_px(value); }
inline int sf(double value) { return scaled_px(value); }
inline int pad(double padding) { return scaled_pad(padding); }
inline std::pair<int, int> pad(std::pair<double, double> padding) { return scaled_pad(padding); }

}  // namespace hub
