#include "ui/scale.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace hub {
namespace {
double UI_SCALE = 1.0;

// Nearest whole number, exact halves to the even neighbour, independent of the FPU mode.
double round_half_even(double x) {
    const double floor_x = std::floor(x);
    const double diff = x - floor_x;
    if (diff < 0.5) return floor_x;
    if (diff > 0.5) return floor_x + 1.0;
    return std::fmod(floor_x, 2.0) == 0.0 ? floor_x : floor_x + 1.0;
}
}  // namespace

double ui_scale() { return UI_SCALE; }

void set_ui_scale(double value) { UI_SCALE = clamp_ui_scale(value); }

double clamp_ui_scale(double value) {
    if (std::isnan(value)) return 1.0;
    return std::clamp(value, 1.0, 2.0);
}

double compute_ui_scale(std::optional<double> dots_per_inch, std::optional<double> pixels_per_point) {
    double density_ratio = 1.0;
    if (dots_per_inch && std::isfinite(*dots_per_inch) && *dots_per_inch > 0) density_ratio = *dots_per_inch / 96.0;
    double toolkit_ratio = density_ratio;
    if (pixels_per_point && std::isfinite(*pixels_per_point) && *pixels_per_point > 0)
        toolkit_ratio = *pixels_per_point / (4.0 / 3.0);
    return clamp_ui_scale(std::max(density_ratio, toolkit_ratio));
}

void init_scaling() {
    // Qt reports logical (device-independent) dots per inch: 96 wherever Qt scales the
    // screen itself, so only a density Qt left unscaled reaches UI_SCALE. Fonts given
    // in points already follow the logical density, so nothing is set back.
    std::optional<double> dpi;
    if (auto* screen = QGuiApplication::primaryScreen()) dpi = screen->logicalDotsPerInch();
    std::optional<double> pixels_per_point;
    if (dpi) pixels_per_point = *dpi / 72.0;
    set_ui_scale(compute_ui_scale(dpi, pixels_per_point));
}

int scaled_px(double value) {
    if (!std::isfinite(value)) throw std::invalid_argument("size is not a number");
    const double scaled = round_half_even(value * UI_SCALE);
    return static_cast<int>(std::max(1.0, std::min(scaled, 1.0e9)));
}

int scaled_pad(double padding) { return scaled_px(padding); }

std::pair<int, int> scaled_pad(std::pair<double, double> padding) {
    return {scaled_px(padding.first), scaled_px(padding.second)};
}

}  // namespace hub
