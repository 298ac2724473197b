// The panel's flow buttons. Each lane declares its own in spec lists and has the panel
// build them into its rows; the panel keeps the ones every game shares (open folder,
// full uninstall, cancel setup). A button is found by its guided button key.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace hub {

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

// The gap left of a button: the first of its row has none, every later one 8 pixels.
inline constexpr int FLOW_GAP_AUTO = -1;

struct FlowButtonSpec {
    const char* key;        // guided button key
    const char* attribute;  // the button's attribute name (its objectName)
    const char* text;       // first text
    const char* style;
    FlowAction action = FlowAction::Lane;
    bool hidden_at_build = false;
    // Every redraw hides it before the lane's rule shows the ones that fit. A lane whose
    // frame hides the button for other games may keep it out of that sweep.
    bool hidden_by_redraw = true;
    int left_gap = FLOW_GAP_AUTO;
};

// The buttons every game shares, in the order they stand at the end of the action row.
std::span<const FlowButtonSpec> shared_flow_button_specs();

}  // namespace hub
