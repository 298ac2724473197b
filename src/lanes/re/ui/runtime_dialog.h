// The modal question which VR runtime library goes active in the game root, shared by the
// framework and the upscaler installs.
#pragma once
#include <optional>
#include <string>

namespace hub {

class PopupToolkit;

// "OpenVR" or "OpenXR", or nothing when cancelled or closed. `preset` is preselected when it
// is one of the two, else "OpenVR"; the radio buttons are named "<object_prefix><runtime>".
std::optional<std::string> ask_runtime_dialog(PopupToolkit& popups, const std::string& heading,
                                              const std::string& message, const std::string& preset,
                                              const std::string& object_prefix);

}  // namespace hub
