/*
 * Handles colours as texts: a role is looked up in one of two static tables, a text is parsed into
 * three channels, channels are mixed as doubles and written back as text. In the colour-blind
 * scheme its own table is asked first and the normal one covers the roles it lacks. Unreadable
 * colours and unknown roles turn white instead of failing, while a NaN blend amount throws.
 */
#include "ui/colors.h"
#include "core/fs_util.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace hub {

const ColorTable& SITE_COLORS() {
    static const ColorTable table = {
        {"bg", "#050505"},        {"panel", "#111111"},    {"panel2", "#171717"},
        {"line", "#3a3a3a"},      {"line_soft", "#2a2a2a"}, {"text", "#f5f5f5"},
        {"muted", "#d0d0d0"},     {"soft", "#9a9a9a"},     {"accent", "#d61f26"},
        {"accent2", "#ff3b30"},   {"btn", "#b51218"},      {"btn_hover", "#d61f26"},
        {"warn", "#ffcc66"},      {"success", "#1f6f36"},  {"success_text", "#57c768"},
        {"guide_mid", "#b97824"}, {"guide_done", "#1f6f36"},
    };
    return table;
}

const ColorTable& COLOR_BLIND_COLORS() {
    static const ColorTable table = {
        {"accent", "#2d7ff9"},       {"accent2", "#5aa2ff"},     {"btn", "#1f5fbf"},
        {"btn_hover", "#2d7ff9"},    {"btn_disabled", "#102035"}, {"btn_disabled_text", "#6f8fbf"},
        {"disabled_bg", "#151515"},  {"disabled_text", "#6f8fbf"}, {"success", "#b88700"},
        {"success_text", "#ffd45a"}, {"guide_mid", "#9f6b18"},   {"warn", "#d08a1f"},
    };
    return table;
}

namespace {
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

const std::string* lookup(const ColorTable& table, std::string_view key) {
    // The table's transparent comparator lets find take the view without building a string. The
    // answered pointer stays valid because both tables are static and const.
    auto it = table.find(key);
    return it == table.end() ? nullptr : &it->second;
}
}  // namespace

std::array<int, 3> hex_to_rgb(std::string_view color) {
    std::string_view s = trim_whitespace(color);
    if (!s.empty() && s.front() == '#') s.remove_prefix(1);
    // Three-digit short forms are not expanded: "#fff" leaves three characters and gives white
    // like any other wrong length.
    if (s.size() != 6) return {255, 255, 255};
    std::array<int, 3> rgb{};
    for (int i = 0; i < 3; ++i) {
        const int hi = hex_digit(s[2 * i]);
        const int lo = hex_digit(s[2 * i + 1]);
        if (hi < 0 || lo < 0) return {255, 255, 255};
        rgb[i] = hi * 16 + lo;
    }
    return rgb;
}

std::string rgb_to_hex(double r, double g, double b) {
    if (!std::isfinite(r) || !std::isfinite(g) || !std::isfinite(b)) return "#ffffff";
    // The limit comes before the cast, because converting an out-of-range double to int is
    // undefined. It also keeps each channel to two hex digits, so the text and its terminator fill
    // the 8 bytes exactly.
    const auto channel = [](double v) { return static_cast<int>(std::clamp(std::trunc(v), 0.0, 255.0)); };
    char out[8];
    std::snprintf(out, sizeof out, "#%02x%02x%02x", channel(r), channel(g), channel(b));
    return out;
}

std::string rgb_to_hex(const std::array<int, 3>& rgb) { return rgb_to_hex(rgb[0], rgb[1], rgb[2]); }

std::string blend_colors(std::string_view color_a, std::string_view color_b, double amount) {
    // Tested before the clamp, which would let a NaN through since all its comparisons are false.
    if (std::isnan(amount)) throw std::invalid_argument("blend amount is not a number");
    amount = std::clamp(amount, 0.0, 1.0);
    const auto a = hex_to_rgb(color_a);
    const auto b = hex_to_rgb(color_b);
    // Halfway from "#000000" to "#ffffff" each channel is 127.5, which rgb_to_hex truncates to
    // 127, giving "#7f7f7f".
    const auto mix = [&](int i) { return a[i] + (b[i] - a[i]) * amount; };
    return rgb_to_hex(mix(0), mix(1), mix(2));
}

std::string get_guided_pulse_color(std::string_view base_color) {
    try {
        // For "#d61f26" the red channel goes from 214 to 214 + 41 * 0.18 = 221.38, so 221, and the
        // result is "#dd474d".
        return blend_colors(base_color, "#ffffff", 0.18);
    } catch (...) {
        return std::string(base_color);
    }
}

std::string visual_color(std::string_view key, bool color_blind) {
    if (color_blind) {
        if (const auto* c = lookup(COLOR_BLIND_COLORS(), key)) return *c;
    }
    if (const auto* c = lookup(SITE_COLORS(), key)) return *c;
    return "#ffffff";
}

std::string map_semantic_color(std::string_view color, bool color_blind) {
    if (!color_blind) return std::string(color);
    const auto is_site = [&](std::initializer_list<const char*> roles) {
        // The lookup is dereferenced unchecked, so every role listed below must exist in
        // SITE_COLORS.
        return std::any_of(roles.begin(), roles.end(),
                           [&](const char* role) { return *lookup(SITE_COLORS(), role) == color; });
    };
    // A whole group maps to one colour: the "btn" red "#b51218" becomes the accent blue "#2d7ff9",
    // not the scheme's own "btn" blue. None of the three results is itself a site colour, so
    // mapping a colour twice changes nothing more.
    if (is_site({"accent", "accent2", "btn", "btn_hover"})) return visual_color("accent", true);
    if (is_site({"success", "success_text", "guide_done"})) return visual_color("success", true);
    if (is_site({"guide_mid", "warn"})) return visual_color("guide_mid", true);
    return std::string(color);
}

ButtonStateColors get_button_state_colors(bool color_blind) {
    if (color_blind)
        return {visual_color("btn_disabled", true), visual_color("btn_disabled_text", true),
                visual_color("disabled_bg", true), visual_color("disabled_text", true)};
    // Written out here because SITE_COLORS has no disabled roles; visual_color would answer white
    // for them.
    return {"#431316", "#8e8e8e", "#151515", "#777777"};
}

QColor to_qcolor(std::string_view color) {
    const auto rgb = hex_to_rgb(color);
    return QColor(rgb[0], rgb[1], rgb[2]);
}

}  // namespace hub
