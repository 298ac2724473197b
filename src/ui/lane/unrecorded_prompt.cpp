/*
 * Asks the user to confirm a removal and turns the answer into a consent. confirm_removal first
 * works the changed files into the question, then shows a plain yes/no, or a three-way popup when
 * unrecorded paths exist. listed_game_paths shapes both lists for display only.
 */
#include "ui/lane/unrecorded_prompt.h"

#include <algorithm>

#include "core/app_paths.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/restore_point.h"
#include "ui/popups.h"

namespace hub {

std::vector<std::string> listed_game_paths(const std::string& game_root, const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    out.reserve(paths.size());
    // Stays empty without a game root or when normalizing it fails; the paths are then shown as
    // given.
    fs::path root;
    try {
        if (!game_root.empty()) root = to_path(normalize_path(game_root));
    } catch (...) {
        note_ignored_failure();
    }
    for (const std::string& path : paths) {
        // The fallback: a path that fails to resolve is still listed, in full.
        std::string shown = path;
        try {
            if (!root.empty()) {
                const fs::path rel = relative_to(to_path(normalize_path(path)), root);
                const std::string text = path_utf8(rel);
                // With root C:/Games/X, C:/Games/X/mods/a.dll shows as mods/a.dll, while
                // C:/Games/Y/b.dll would become ../Y/b.dll and so keeps its full form.
                if (!rel.empty() && text != "." && text.rfind("..", 0) != 0) shown = text;
            }
        } catch (...) {
            note_ignored_failure();
        }
        out.push_back(std::move(shown));
    }
    // Names equal but for case fall back to a plain comparison, so A.dll comes before a.dll. The
    // result no longer matches the input's order.
    std::stable_sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        const std::string la = ascii_lower(a), lb = ascii_lower(b);
        return la != lb ? la < lb : a < b;
    });
    return out;
}

std::optional<UnrecordedConsent> confirm_removal(PopupToolkit& popups, const std::string& question_in,
                                                 const std::string& heading,
                                                 const std::vector<std::string>& unrecorded,
                                                 const std::vector<std::string>& changed,
                                                 const std::string& game_root) {
    std::string question = question_in;
    if (!changed.empty()) {
        // Said before the closing "Continue?", which stays the last line.
        const std::string continue_line = "\n\nContinue?";
        // The size test comes first because the subtraction is unsigned and would wrap on a
        // question shorter than the 11 characters of the closing line.
        const bool ends_so = question.size() >= continue_line.size() &&
                             question.compare(question.size() - continue_line.size(), continue_line.size(), continue_line) == 0;
        if (ends_so) question.erase(question.size() - continue_line.size());
        question += changed_files_note(listed_game_paths(game_root, changed));
        if (ends_so) question += continue_line;
    }
    // Changed files alone need no third choice, as the removal keeps them.
    if (unrecorded.empty()) {
        if (!popups.ask_yes_no(question, heading)) return std::nullopt;
        return UnrecordedConsent{};
    }
    // Paths are long: a wide popup, and room for the list. Keeping them is the safe way on,
    // so it is the emphasised first button and the one Enter gives; Remove All deletes for good.
    const PopupValue answer = popups.show_hub_popup(
        heading, unrecorded_confirmation_text(question, listed_game_paths(game_root, unrecorded)), "confirm",
        {{UNRECORDED_KEEP, "keep", "Accent.TButton", true}, {UNRECORDED_REMOVE_ALL, true, DANGER_BUTTON_STYLE},
         {"Cancel", false, "Ghost.TButton"}},
        {}, nullptr, 820, 30);
    // Nothing returned means stop; an empty consent means go on and keep the listed files.
    // Cancel's false matches neither test and falls through to the stop.
    if (answer == true) return UnrecordedConsent(unrecorded);
    if (answer == "keep") return UnrecordedConsent{};
    return std::nullopt;
}

}  // namespace hub
