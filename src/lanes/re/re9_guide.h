// The RE9 setup's guide step, its completion list and the deferred completion message.
// Pure; no widgets.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "lanes/re/re_framework.h"

namespace hub {

struct Re9GuideInput {
    bool release_known = false;
    bool framework_present = false;
    bool runtime_active = false;
    bool mod_installed = false;
    bool mod_page_opened = false;
    bool mod_zip_chosen = false;
    bool renderer_installed = false;
    bool renderer_release_known = false;
    std::optional<std::string> driver_choice;    // get_re9_vigembus_choice
    std::optional<std::string> renderer_choice;  // get_re9_morlith_choice
};

struct Re9GuideStep {
    // 1..11 of the step table; 6 (the driver answer "installed") is left to the caller,
    // which asks the detected-driver popup and falls through to the next row when it does nothing.
    int row = 0;
    GuideStepView view;
    bool ask_driver = false;    // 150 ms later: the driver question
    bool ask_renderer = false;  // 150 ms later: the renderer question
};

// `detected_popup_acts`: whether the one-time detected-driver popup acts now (row 6).
Re9GuideStep re9_guided_step(const Re9GuideInput& in, bool detected_popup_acts);

// "A", "A and B", "A, B, and C"; blank items dropped.
std::string format_human_list(const std::vector<std::string>& items);
// Appends the trimmed item unless it is empty or already listed.
void add_completion_item(std::vector<std::string>& items, const std::string& item);

struct Re9CompletionInput {
    bool root_known = false;
    bool mod_installed = false;
    std::optional<std::string> driver_choice;
    std::optional<std::string> renderer_choice;
    bool renderer_installed = false;
};
// The message once every answer is in and something waits; nothing otherwise.
std::optional<std::string> re9_completion_message(const std::vector<std::string>& pending,
                                                  const Re9CompletionInput& in);

}  // namespace hub
