// Silent Hill 2's part of the Unreal-engine setup frame: the Immersion Enhancer box, whose
// status line the lane rewrites and which Subnautica 2 borrows for its restore point.
#pragma once

namespace hub {

class SelectedGamePanel;
class UevrSetupFrame;

// The key of Silent Hill 2's box in the frame, and the box's own title.
inline constexpr const char* SH2_BOX = "SH2";
inline constexpr const char* SH2_IMMERSION_ENHANCER_TITLE = "Silent Hill 2 Immersion Enhancer Add-on";

// Builds the box into the frame (once, while the panel is built).
void build_sh2_section(SelectedGamePanel& panel, UevrSetupFrame& frame);

}  // namespace hub
