#pragma once
#include <cstddef>

namespace hub {
// For a catch block whose failure the program deliberately goes on past (a toolkit error while
// restyling, a failed timer cancellation, a best-effort clean-up): leaves one quiet line in the
// event log with the failure's text and the place, without showing anything. Each place and text
// is written once per run (a repeating failure in the status poll writes one line), and there is
// an upper limit for the run. Safe from any thread and from destructors: it never throws.
// The place is filled in by the compiler at the call (the builtins rather than
// std::source_location, which not every compiler the project builds with has).
void note_ignored_failure(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                          const char* function = __builtin_FUNCTION()) noexcept;

// For the rare catch block where not even that can be called (the event log's own writing):
// does nothing, but says in code why the failure goes unreported, so that a reader and the
// build's silent-catch check can tell it from a forgotten block. The reason is a text.
template <std::size_t N>
constexpr void cannot_report_failure(const char (&why)[N]) noexcept {
    static_assert(N > 1, "say why nothing can be reported");
    (void)why;
}
}  // namespace hub
