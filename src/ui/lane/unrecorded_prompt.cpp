#include "ui/lane/unrecorded_prompt.h"

#include "ui/popups.h"

namespace hub {

std::optional<UnrecordedConsent> confirm_removal(PopupToolkit& popups, const std::string& question,
                                                 const std::string& heading,
                                                 const std::vector<std::string>& unrecorded) {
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
