/*
 * Turns the start-up pass's reports into what a test can question: one text of log lines and one
 * flat list of the paths named as kept or held. next_start_report performs the pass itself, while
 * the two queries only read its result.
 */
#include "support/start_report.h"

#include <algorithm>
#include <filesystem>

#include "core/fs_util.h"
#include "core/interrupted_work.h"

namespace hub::test {

StartReport next_start_report(const DetectedPaths& detected) {
    StartReport out;
    for (const InterruptedWorkReport& r : finish_interrupted_hub_work(detected)) {
        out.lines += interrupted_work_log_line(r) + "\n";
        for (const auto* list : {&r.kept, &r.held})
            for (const std::string& line : *list) out.named.push_back(interrupted_item_path(line));
    }
    return out;
}

bool report_names(const StartReport& report, const std::string& path) {
    return std::any_of(report.named.begin(), report.named.end(), [&](const std::string& n) {
        if (report.lines.find(n) == std::string::npos) return false;
        // Tries "/g/mods/a.dll", then "/g/mods", then "/g"; the root is its own parent, which ends
        // the climb.
        for (std::filesystem::path up = path; !up.empty() && up != up.parent_path(); up = up.parent_path())
            if (same_path(up.string(), n)) return true;
        return false;
    });
}

std::vector<std::string> named_twice(const StartReport& report) {
    std::vector<std::string> out;
    // Compares each pair once, so a path named three times yields three entries.
    for (std::size_t i = 0; i < report.named.size(); ++i)
        for (std::size_t j = i + 1; j < report.named.size(); ++j)
            if (same_path(report.named[i], report.named[j])) out.push_back(report.named[i]);
    return out;
}

}  // namespace hub::test
