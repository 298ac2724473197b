// Colour roles of the two schemes and the helpers that pick, translate and blend them.
// Colour texts are "#rrggbb", written in lower case.
#pragma once
#include <QColor>
#include <array>
#include <map>
#include <string>
#include <string_view>

namespace hub {

using ColorTable = std::map<std::string, std::string, std::less<>>;

// The normal scheme: dark with red accents.
const ColorTable& SITE_COLORS();
// The colour-blind scheme: only the roles that change; the rest fall back to SITE_COLORS.
const ColorTable& COLOR_BLIND_COLORS();

// Three channels 0..255; anything but six hex digits (after one optional "#") gives white.
std::array<int, 3> hex_to_rgb(std::string_view color);
// Channels truncated toward zero and limited to 0..255; a NaN or infinite channel gives "#ffffff".
std::string rgb_to_hex(double r, double g, double b);
std::string rgb_to_hex(const std::array<int, 3>& rgb);
// a + (b - a) * amount per channel, amount limited to 0..1. Throws std::invalid_argument for a NaN amount.
std::string blend_colors(std::string_view color_a, std::string_view color_b, double amount = 0.5);
// The base lightened 18 % toward white: the bright end of the guide pulse.
std::string get_guided_pulse_color(std::string_view base_color);

// The colour of a role in a scheme; unknown roles give "#ffffff".
std::string visual_color(std::string_view key, bool color_blind);
// The colour to show for a value taken from SITE_COLORS (exact text match): in the
// colour-blind scheme red accents turn blue, greens amber, warnings dark amber.
std::string map_semantic_color(std::string_view color, bool color_blind);

struct ButtonStateColors {
    std::string accent_disabled_bg;
    std::string accent_disabled_fg;
    std::string disabled_bg;
    std::string disabled_fg;
};
ButtonStateColors get_button_state_colors(bool color_blind);

// A colour text as a QColor (white when unreadable, like hex_to_rgb).
QColor to_qcolor(std::string_view color);

}  // namespace hub
