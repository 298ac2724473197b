// The next start's report of work a kill cut off, as the user reads it: the activity log's lines
// and the paths its event-log lists (left as it is, held for you) name.
#pragma once
#include <string>
#include <vector>

#include "core/detection.h"

namespace hub::test {

struct StartReport {
    std::string lines;               // every activity-log line, one per game
    std::vector<std::string> named;  // the path of each "left as it is" and "held for you" entry
};

// The start-up pass (finish_interrupted_hub_work) over `detected`, as its report.
StartReport next_start_report(const DetectedPaths& detected);

// The report names `path` in its lines and in its lists: the path itself, or a folder named
// there that holds it.
bool report_names(const StartReport& report, const std::string& path);

// The paths the report's lists name more than once (none: each is said once).
std::vector<std::string> named_twice(const StartReport& report);

}  // namespace hub::test
