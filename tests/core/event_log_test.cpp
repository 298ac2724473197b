/*
 * Checks how an event becomes one line of the log and how that line reaches the file. The
 * formatting tests compare returned strings: the timestamp first, then action, game key and
 * details joined by bars. The append tests read back the log in the test's data folder, covering
 * the order of entries, an older log taken over, and a failed write that must come back as false
 * instead of an exception.
 */
#include <ctime>
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "core/event_log.h"
#include "support/temp_env.h"

namespace fs = std::filesystem;
using hub::Json;
using hub::test::read_file;
using hub::test::write_file;

namespace {

class EventLogTest : public hub::test::HubTest {
protected:
    fs::path log_file() const { return hub_data_dir() / "dunmere_hub_events.log"; }
};

TEST_F(EventLogTest, TimestampIsLocalTimeWithPaddedFields) {
    set_env("TZ", "UTC");
    // The C library may keep the zone it read earlier, so tzset has to follow each change of TZ
    // before local time is formatted.
    tzset();
    EXPECT_EQ(hub::format_event_timestamp(1749664805.0), "2025-06-11 18:00:05");
    // The fraction is cut off, not rounded: .999 still gives second 05.
    EXPECT_EQ(hub::format_event_timestamp(1749664805.999), "2025-06-11 18:00:05");
    EXPECT_EQ(hub::format_event_timestamp(1735787045.0), "2025-01-02 03:04:05");
    // The sign in a POSIX TZ value counts west of UTC, so CET-1 is one hour ahead and 03:04:05
    // becomes 04:04:05.
    set_env("TZ", "CET-1");
    tzset();
    EXPECT_EQ(hub::format_event_timestamp(1735787045.0), "2025-01-02 04:04:05");
    set_env("TZ", std::nullopt);
    tzset();
    EXPECT_TRUE(std::regex_match(hub::format_event_timestamp(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
}

// Only the names at the top level are sorted. A nested map keeps the order it was given: removed,
// failed, ok, where sorting would put failed first.
TEST_F(EventLogTest, LineFormat) {
    const struct {
        const char* action;
        const char* game_key;
        Json details;
        const char* expected;  // after "[T] | "
    } cases[] = {
        {"check_hub_update", "", Json(), "check_hub_update"},
        {"check_hub_update", "", Json{{"latest_version", "0.9.65"}, {"update_available", true}},
         "check_hub_update | latest_version=0.9.65 | update_available=True"},
        {"cancel_setup", "RE4", Json{{"rolled_back", 3}, {"failed", 0}}, "cancel_setup | RE4 | failed=0 | rolled_back=3"},
        // null and "" are left out; false, 0 and [] are written
        {"a", "", Json{{"n", nullptr}, {"e", ""}}, "a"},
        {"a", "", Json{{"z", Json::array()}, {"y", 0}, {"x", false}, {"w", Json::object()}},
         "a | w={} | x=False | y=0 | z=[]"},
        // names sort by character code
        {"a", "", Json{{"b", 1}, {"B", 2}, {"\xc3\xa9", 3}, {"a", 4}, {"_", 5}}, "a | B=2 | _=5 | a=4 | b=1 | \xc3\xa9=3"},
        {"a", "", Json{{"f", 0.5}, {"g", 12.25}, {"h", 1.0}, {"i", 0.1}, {"j", 1e-05}, {"k", 1e16}, {"l", -2}},
         "a | f=0.5 | g=12.25 | h=1.0 | i=0.1 | j=1e-05 | k=1e+16 | l=-2"},
        // a path as it is on its own, with doubled backslashes inside a nested value
        {"cleanup", "RE4",
         Json{{"path", "C:\\Games\\RE4"},
              {"result", {{"removed", {"C:\\Games\\RE4\\dinput8.dll"}}, {"failed", Json::array()}, {"ok", true}}}},
         "cleanup | RE4 | path=C:\\Games\\RE4 | "
         "result={'removed': ['C:\\\\Games\\\\RE4\\\\dinput8.dll'], 'failed': [], 'ok': True}"},
        {"a", "", Json{{"q", {"it's", "plain", "both ' and \"", "say \"hi\"", nullptr, 3, 2.5, false}}},
         "a | q=[\"it's\", 'plain', 'both \\' and \"', 'say \"hi\"', None, 3, 2.5, False]"},
        // details that are not a map: one item, or nothing when empty
        {"a", "SH2", Json("free text | with bar"), "a | SH2 | free text | with bar"},
        {"a", "", Json::array({"x", 1}), "a | ['x', 1]"},
        {"a", "", Json(7), "a | 7"},
        {"a", "", Json(true), "a | True"},
        {"a", "", Json(""), "a"},
        {"a", "", Json::array(), "a"},
        {"a", "", Json::object(), "a"},
        {"a", "", Json(0), "a"},
        {"a", "", Json(0.0), "a"},
        {"a", "", Json(false), "a"},
        // a line break inside an item never splits the event
        {"a", "", Json{{"error", "first\r\nsecond\nthird"}}, "a | error=first\\r\\nsecond\\nthird"},
        {"a", "", Json{{"list", {"x\ny"}}}, "a | list=['x\\ny']"},
        {"multi\nline", "", Json("one\rtwo"), "multi\\nline | one\\rtwo"},
        {"a", "", Json{{"text", "Gr\xc3\xbc\xc3\x9f" "e"}}, "a | text=Gr\xc3\xbc\xc3\x9f" "e"},
    };
    // The timestamp is passed in as plain text, so a fixed T keeps the expected lines independent
    // of the clock.
    for (const auto& c : cases) {
        EXPECT_EQ(hub::format_event_line("T", c.action, c.game_key, c.details), std::string("[T] | ") + c.expected)
            << c.details.dump();
    }
}

TEST_F(EventLogTest, AppendWritesOneLinePerCallInOrder) {
    EXPECT_TRUE(hub::append_event_log("first_event"));
    EXPECT_TRUE(hub::append_event_log("second_event", "RE4", Json{{"failed", 0}, {"msg", "a\nb"}}));
    const std::string text = read_file(log_file());
    // The whole text must match, so an extra line or a missing final line break fails. In the
    // pattern, \\n stands for a backslash and the letter n, the escaped break inside msg, while a
    // single \n is the real end of a line.
    const std::regex expected(
        R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \| first_event\n)"
        R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \| second_event \| RE4 \| failed=0 \| msg=a\\nb\n)");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST_F(EventLogTest, LegacyLogIsCopiedInBeforeTheFirstAppend) {
    write_file(local_app_data() / "Dunmere Hub" / "dunmere_hub_events.log", "[2024-01-01 10:00:00] | old\n");
    ASSERT_TRUE(hub::append_event_log("new_event"));
    const std::string text = read_file(log_file());
    // Searching backwards from position 0 can only match at the start, so the old entry must come
    // first, with the new one's bracket straight after its line break.
    EXPECT_EQ(text.rfind("[2024-01-01 10:00:00] | old\n[", 0), 0u) << text;
    EXPECT_NE(text.find("] | new_event\n"), std::string::npos);
}

TEST_F(EventLogTest, FailureToWriteIsReportedNotThrown) {
    // A non-empty folder at the log's own path cannot be opened for writing as a file.
    fs::create_directories(log_file() / "in_the_way");
    EXPECT_FALSE(hub::append_event_log("x"));
    // No data folder possible at all.
    fs::remove_all(hub_data_dir());
    write_file(hub_data_dir(), "a file");
    EXPECT_FALSE(hub::append_event_log("x", "RE4", Json{{"a", 1}}));
    // The failed append must not replace or change the file that stands where the data folder
    // belongs.
    EXPECT_EQ(read_file(hub_data_dir()), "a file");
}

}  // namespace
