// What a lane tells the panel about its flow buttons: which ones show and how the two rows of
// the standard action section are laid out. No widgets: the window applies the answer.
#pragma once
#include <optional>
#include <set>
#include <string>

namespace hub {

// The two rows of the standard action section.
struct ActionRowsLayout {
    bool web_row = false;
    int action_row_pad_top = 10;  // 4 when VR ready
};

struct FlowVisibility {
    std::set<std::string> visible;  // keys to show; every other flow button stays hidden
    bool hide_re_setup_frame = false;             // the RE-engine setup frame, for games other than RE4 and RE9
    std::optional<ActionRowsLayout> action_rows;  // set when the rules lay the rows out
    bool shows(const std::string& key) const { return visible.count(key) != 0; }
};

}  // namespace hub
