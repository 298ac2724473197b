/*
 * Turns the exception being handled in a catch block into at most one event log line for each
 * distinct place and message. The entry point builds both texts, then asks a process-wide set,
 * guarded by a mutex, whether the pair is new. The log is written after that lock is released, and
 * a per-thread flag turns away calls that come back in meanwhile.
 */
#include "core/ignored_failure.h"

#include <cstring>
#include <exception>
#include <mutex>
#include <set>
#include <string>

#include "core/event_log.h"

namespace hub {

namespace {

constexpr std::size_t MAX_NOTED_PER_RUN = 200;

struct Noted {
    std::mutex mutex;
    std::set<std::string> seen;
};

// Never destroyed, so that destructors running at exit can still call in.
Noted& noted() {
    static Noted* n = new Noted;
    return *n;
}

// Writing the line may itself meet an ignored failure (the data folder's own set-up).
thread_local bool t_noting = false;

std::string failure_text(const std::exception_ptr& error) {
    if (!error) return "no failure in flight";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "a failure that is not a standard exception";
    }
}

std::string place_of(const char* file, unsigned line) {
    if (!file) file = "";
    const char* slash = std::strrchr(file, '/');
    const char* backslash = std::strrchr(file, '\\');
    const char* base = slash > backslash ? slash : backslash;
    return std::string(base ? base + 1 : file) + ":" + std::to_string(line);
}

}  // namespace

void note_ignored_failure(const char* file, unsigned line, const char* function) noexcept {
    if (t_noting) return;
    t_noting = true;
    try {
        const std::string text = failure_text(std::current_exception());
        const std::string place = place_of(file, line);
        bool first = false;
        {
            Noted& n = noted();
            std::lock_guard<std::mutex> lock(n.mutex);
            // Once 200 pairs are held, first stays false, so a new failure is dropped just like a
            // repeat.
            if (n.seen.size() < MAX_NOTED_PER_RUN) first = n.seen.insert(place + '\n' + text).second;
        }
        if (first)
            append_event_log("ignored_failure", {},
                             Json{{"where", place}, {"function", function ? function : ""}, {"error", text}});
    } catch (...) {
        cannot_report_failure("out of memory or no log at all: nothing is left to record with");
        // Without this reset the thread would note nothing more for the rest of its life.
        t_noting = false;
        return;
    }
    t_noting = false;
}

}  // namespace hub
