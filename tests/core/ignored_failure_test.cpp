/*
 * Checks how a swallowed exception becomes a line in the hub's event log. The tests throw inside a
 * helper whose catch block calls hub::note_ignored_failure, then read the log file back as text
 * and search it. They cover the recorded text and place, the merging of repeats, silence when
 * there is nowhere to write, parallel callers, and a real failure inside hub::app_data_dir.
 */
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/ignored_failure.h"
#include "support/temp_env.h"

namespace fs = std::filesystem;
using hub::test::read_file;
using hub::test::write_file;

namespace {

class IgnoredFailureTest : public hub::test::HubTest {
protected:
    // A log that does not exist yet reads as empty text, so a search in it fails as an ordinary
    // expectation.
    std::string events() const {
        const fs::path log = hub_data_dir() / hub::EVENT_LOG_FILE;
        return fs::exists(log) ? read_file(log) : std::string();
    }
    // Counts matches that do not overlap: "aa" occurs twice in "aaaa". The part must not be empty,
    // or the search would never move on.
    static int count(const std::string& text, const std::string& part) {
        int n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
        return n;
    }
};

// The note is taken while the exception is still being handled. The first test looks for this
// function's name and this file's name in the log, so renaming either breaks it.
template <class Failure>
void fail_and_note(Failure failure) {
    try {
        throw failure;
    } catch (...) {
        hub::note_ignored_failure();
    }
}

TEST_F(IgnoredFailureTest, RecordsTheTextAndThePlaceOfEachKindOfFailure) {
    struct Case {
        const char* name;
        void (*fail)();
        const char* expected_error;
    };
    const Case cases[] = {
        {"standard", [] { fail_and_note(std::runtime_error("the style sheet was refused")); },
         "error=the style sheet was refused"},
        {"hub", [] { fail_and_note(hub::HubError("the timer was already gone")); }, "error=the timer was already gone"},
        {"other", [] { fail_and_note(42); }, "error=a failure that is not a standard exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NO_THROW(c.fail());
        const std::string log = events();
        const auto line_at = log.find(c.expected_error);
        ASSERT_NE(line_at, std::string::npos) << log;
        // Cuts out the whole line around the match, with its newline. In "ab\ncd\n" a match at 3
        // gives start 3 and length 5 - 2 = 3. On the first line rfind gives npos, and npos + 1
        // wraps to 0.
        const std::string line = log.substr(log.rfind('\n', line_at) + 1, log.find('\n', line_at) - log.rfind('\n', line_at));
        EXPECT_NE(line.find("| ignored_failure |"), std::string::npos) << line;
        EXPECT_NE(line.find("where=ignored_failure_test.cpp:"), std::string::npos) << line;
        EXPECT_NE(line.find("fail_and_note"), std::string::npos) << line;
    }
}

TEST_F(IgnoredFailureTest, ARepeatedFailureWritesOneLineAndANewTextAnother) {
    // Both texts come from the same throwing function, so the place alone cannot decide what
    // counts as a repeat.
    for (int i = 0; i < 5; ++i) fail_and_note(std::runtime_error("the poll met a locked folder"));
    fail_and_note(std::runtime_error("the poll met a missing folder"));
    const std::string log = events();
    EXPECT_EQ(count(log, "the poll met a locked folder"), 1) << log;
    EXPECT_EQ(count(log, "the poll met a missing folder"), 1) << log;
}

TEST_F(IgnoredFailureTest, NeverThrowsWhenNothingCanBeRecorded) {
    set_env("LOCALAPPDATA", std::nullopt);
    set_env("USERPROFILE", std::nullopt);
    set_env("HOME", std::nullopt);
    EXPECT_NO_THROW(fail_and_note(std::runtime_error("nowhere to write this")));
    // Outside any catch block there is no failure to read, and still no throw.
    EXPECT_NO_THROW(hub::note_ignored_failure());
}

TEST_F(IgnoredFailureTest, WorkersNoteAtTheSameTimeWithoutLosingALine) {
    std::vector<std::thread> workers;
    for (int i = 0; i < 8; ++i)
        workers.emplace_back([i] { fail_and_note(std::runtime_error("worker " + std::to_string(i) + " clean-up")); });
    // The log is read only after every worker has ended; the distinct texts keep the workers from
    // counting as repeats of each other.
    for (std::thread& w : workers) w.join();
    const std::string log = events();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(count(log, "worker " + std::to_string(i) + " clean-up"), 1) << log;
}

// A failed copy-in of the earlier data folder is ignored: the hub still gets its folder, and the
// failure is in the event log (written through the same folder look-up that failed).
TEST_F(IgnoredFailureTest, AFailedLegacyCopyInLeavesALine) {
    write_file(local_app_data() / hub::LEGACY_DATA_DIR_NAME / hub::STATE_FILE, "{}");
    // Creating a file below this name makes the name itself a folder, which blocks the copy-in.
    write_file(hub_data_dir() / (std::string(hub::STATE_FILE) + ".copy-in.tmp") / "in the way", "x");
    EXPECT_EQ(hub::app_data_dir(), hub_data_dir().string());
    EXPECT_FALSE(fs::exists(hub_data_dir() / hub::STATE_FILE));
    const std::string log = events();
    EXPECT_EQ(count(log, "| ignored_failure |"), 1) << log;
    EXPECT_NE(log.find("where=app_paths.cpp:"), std::string::npos) << log;
}

}  // namespace
