#pragma once
#include <source_location>

namespace hub {
// For a catch block whose failure the program deliberately goes on past (a toolkit error while
// restyling, a failed timer cancellation, a best-effort clean-up): leaves one quiet line in the
// event log with the failure's text and the place, without showing anything. Each place and text
// is written once per run (a repeating failure in the status poll writes one line), and there is
// an upper limit for the run. Safe from any thread and from destructors: it never throws.
void note_ignored_failure(std::source_location where = std::source_location::current()) noexcept;
}  // namespace hub
