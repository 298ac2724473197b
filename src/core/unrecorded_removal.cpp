#include "core/unrecorded_removal.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/app_paths.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/mod_files.h"

namespace hub {

namespace {

bool exists_no_follow(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(to_path(path), ec)) && !ec;
}

}  // namespace

UnrecordedConsent::UnrecordedConsent(std::vector<std::string> agreed) : agreed_(std::move(agreed)) {}

bool UnrecordedConsent::agrees_to(const std::string& path) const {
    return std::any_of(agreed_.begin(), agreed_.end(), [&](const std::string& p) { return same_path(p, path); });
}

std::vector<std::string> present_paths(const std::vector<std::string>& candidates) {
    std::vector<std::string> out;
    for (const std::string& candidate : candidates) {
        try {
            if (candidate.empty()) continue;
            const std::string path = normalize_path(candidate);
            if (!exists_no_follow(path)) continue;
            if (std::none_of(out.begin(), out.end(), [&](const std::string& p) { return same_path(p, path); }))
                out.push_back(path);
        } catch (...) {
            note_ignored_failure();
        }
    }
    return out;
}

void remove_unrecorded(const std::string& path, const UnrecordedConsent& consent,
                       std::vector<std::string>& removed_items, std::vector<std::string>& failed_items,
                       std::vector<std::string>& kept_items) {
    try {
        if (path.empty() || !exists_no_follow(path)) return;
    } catch (...) {
        return;
    }
    if (consent.agrees_to(path))
        remove_file_or_dir(path, removed_items, failed_items);
    else
        kept_items.push_back(path);
}

std::string unrecorded_confirmation_text(const std::string& question, const std::vector<std::string>& unrecorded,
                                         std::size_t max_listed) {
    if (unrecorded.empty()) return question;
    // Three buttons answer it, so a closing yes/no "Continue?" gives way to the three ways on.
    std::string text = question;
    const std::string continue_line = "\n\nContinue?";
    if (text.size() >= continue_line.size() &&
        text.compare(text.size() - continue_line.size(), continue_line.size(), continue_line) == 0)
        text.erase(text.size() - continue_line.size());
    text += "\n\nThe Hub has no record of installing these, so it removes them only if you choose ";
    text += UNRECORDED_REMOVE_ALL;
    text += " (an earlier version of the Hub may have put them there):";
    for (std::size_t i = 0; i < unrecorded.size() && i < max_listed; ++i) text += "\n" + unrecorded[i];
    if (unrecorded.size() > max_listed)
        text += "\n...and " + std::to_string(unrecorded.size() - max_listed) + " more.";
    text += "\n\n";
    text += UNRECORDED_KEEP;
    text += ": remove only what the Hub recorded and leave these where they are.\n";
    text += UNRECORDED_REMOVE_ALL;
    text += ": remove these as well.\nCancel: change nothing.";
    return text;
}

std::vector<std::string> kept_unrecorded_log_lines(const std::vector<std::string>& kept) {
    if (kept.empty()) return {};
    std::vector<std::string> lines{"Kept as you chose (the Hub has no record of installing them):"};
    for (const std::string& path : kept) lines.push_back("Kept: " + path);
    return lines;
}

std::string kept_unrecorded_note(const std::vector<std::string>& kept) {
    if (kept.empty()) return {};
    return "As you chose, " + std::to_string(kept.size()) +
           " item(s) the Hub has no record of installing were left in place. The Activity log lists them.";
}

}  // namespace hub
