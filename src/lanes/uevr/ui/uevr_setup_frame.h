// Operations on the panel's shared Unreal-engine setup frame that every Unreal-engine lane
// controller calls while it redraws: the next-step label, Silent Hill 2's add-on box, the
// selected look of a choice button (the delay buttons) and the prompt for a download the
// search did not find. They reach the frame through `host.selected_panel()`.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "core/validation_result.h"

class QWidget;

namespace hub {

class LaneHost;
class SelectedGamePanel;
class GuidedButton;

// Shows the next-step label directly above the primary row (which then stands 12 pixels
// below it), or takes it out (the row 8 pixels below the title). Never raises.
void set_sh2_next_step_visible(SelectedGamePanel& panel, bool visible);
// Shows Silent Hill 2's add-on box at the end of the frame (16 pixels above), or takes it out.
void set_sh2_immersion_enhancer_visible(SelectedGamePanel& panel, bool visible);
// The look of a choice button: its text, the Ghost style, and the ring of the holder
// registered under `key` in the success colour (2 scaled pixels, at least 2) while selected,
// the holder's own background (1 pixel) otherwise. A key without a registered holder changes
// only text and style. Never raises.
void set_choice_button_selected(LaneHost& host, const std::string& key, GuidedButton* button, bool selected,
                                const std::string& selected_text, const std::string& normal_text);

// The root an optional build of the frame works in: the selected root for the selected
// game, else the detected one.
std::optional<std::string> optional_build_root(LaneHost& host, const std::string& game_key);
// A failure text's prefix as a worker's failure context: the host writes "<context>: <error>",
// so a trailing ": " goes.
std::string failure_context(std::string prefix);

// The file-type filters of the manual file prompt, in the dialog's own notation.
extern const char* const MANUAL_FILE_FILTERS;
// The same for a prompt that takes only a ZIP archive.
inline constexpr const char* ZIP_FILE_FILTERS = "ZIP files (*.zip);;All files (*.*)";


// The prompt of a detect step: the chosen file's normalised path when `validator` accepts it.
// A refused file gets the error "That is not the correct <expected_description>." with the
// validator's reason and answers nothing; so does a cancelled dialog.
std::optional<std::string> prompt_for_sh2_manual_file(LaneHost& host, const std::string& title,
                                                      const std::function<ValidationResult(const std::string&)>& validator,
                                                      const std::string& expected_description);

}  // namespace hub
