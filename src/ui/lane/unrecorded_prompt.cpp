#include "ui/lane/unrecorded_prompt.h"

#include "core/restore_point.h"
#include "ui/popups.h"

namespace hub {

std::optional<UnrecordedConsent> confirm_removal(PopupToolkit& popups, const std::string& question_in,
                                                 const std::string& heading,
                                                 const std::vector<std::string>& unrecorded,
                                                 const std::vector<std::string>& changed) {
    std::string question = question_in;
    if (!changed.empty()) {
        // Said before the closing "Continue?", which stays the last line.
        const std::string continue_line = "\n\nContinue?";
        const bool ends_so = question.size() >= continue_line.size() &&
                             question.compare(question.size() - continue_line.size(), continue_line.size(), continue_line) == 0;
        if (ends_so) question.erase(question.size() - continue_line.size());
        question += changed_files_note(changed);
        if (ends_so) question += continue_line;
    }
    if (unrecorded.empty()) {
        if (!popups.ask_yes_no(question, heading)) return std::nullopt;
        return UnrecordedConsent{};
    }
    // Paths are long: a wide popup, and room for the list. Keeping them is the safe way on,
    // so it is the emphasised first button.
    const PopupValue answer = popups.show_hub_popup(
        heading, unrecorded_confirmation_text(question, unrecorded), "confirm",
        {{UNRECORDED_KEEP, "keep", "Accent.TButton"}, {UNRECORDED_REMOVE_ALL, true, "Ghost.TButton"},
         {"Cancel", false, "Ghost.TButton"}},
        {}, nullptr, 820, 30);
    if (answer == true) return UnrecordedConsent(unrecorded);
    if (answer == "keep") return UnrecordedConsent{};
    return std::nullopt;
}

}  // namespace hub
