// The panel's flow buttons: one table of every button with its guided button key,
// the row it stands in, its first text, style and build-time command.
#pragma once
#include <span>
#include <string>
#include <string_view>


namespace hub {

// The rows the flow buttons are made in, in building order.
enum class FlowRow {
    Renderer,
    WebAction,
    Action,
    Upscaler,
    ReloadedAddon,
    ReMod,
    Re4ModManager,
    ReLast,
    Crysis,
    AlienMotherVr,
    AlienGrand,
    AlienFix,
    ReadyOrNot,
    UevrPrimary,
    Delay,
    Sh2Addon,
    SwjoAddon,
    Di2Addons,
    Trepang2Addon,
    Afw,
    PrimedGun,
};

inline constexpr const char* STYLE_ACCENT = "Accent.TButton";
inline constexpr const char* STYLE_ALT = "Alt.TButton";
inline constexpr const char* STYLE_GHOST = "Ghost.TButton";

// What a press does: the window's own actions, or the selected game's lane handler.
enum class FlowAction {
    Lane,
    OpenGameFolder,
    FullUninstall,
    CancelSetup,
};

struct FlowButtonSpec {
    const char* key;        // guided button key
    const char* attribute;  // the button's attribute name
    FlowRow row;
    const char* text;       // first text
    const char* style;
    FlowAction action;
    bool hidden_at_build = false;
};

// All 79, in building order.
std::span<const FlowButtonSpec> flow_button_specs();
const FlowButtonSpec* find_flow_button(std::string_view key);
const FlowButtonSpec* find_flow_button_by_attribute(std::string_view attribute);

// The gap left of a button in its row: 8 pixels for all but the first of a row,
// none for the launch button, 8 for the driver button although it stands alone.
int flow_button_left_gap(std::string_view key);
}  // namespace hub
