/*
 * Tests the table of outside addresses from both ends: reading it from a JSON file, and answering
 * from the table in use. Reading never fails outright here: what cannot be used is left out of the
 * entries and explained in the problem text. The lookup test fills a table by hand and hands it to
 * use_address_table, so it needs no file.
 */
#include "core/addresses.h"

#include <gtest/gtest.h>

#include "core/hosts.h"
#include "platform/platform.h"
#include "support/temp_env.h"

namespace hub {
namespace {

class AddressFileTest : public test::HubTest {
protected:
    AddressTable read(const std::string& text) {
        const auto path = root() / "addresses.json";
        test::write_file(path, text);
        return read_address_file(path.string());
    }
};

TEST_F(AddressFileTest, AFileThatGivesNothingUnsetsEveryAddressAndSaysWhy) {
    struct Case {
        const char* name;
        const char* text;  // nullptr: no file
        const char* says;
    } cases[] = {
        {"missing", nullptr, "is missing"},
        {"not JSON", "{\"github_api\": ", "could not be read as JSON"},
        {"a list", "[{\"url\": \"https://api.github.com\"}]", "does not hold a JSON object"},
    };
    for (const Case& c : cases) {
        // A null text writes nothing, so the reader gets a path where this test put no file.
        const AddressTable t = c.text ? read(c.text) : read_address_file((root() / "none.json").string());
        EXPECT_TRUE(t.entries.empty()) << c.name;
        EXPECT_NE(t.problem.find(c.says), std::string::npos) << c.name << ": " << t.problem;
        EXPECT_NE(t.problem.find("every outside address is unset"), std::string::npos) << c.name;
    }
}

TEST_F(AddressFileTest, BadEntriesAreUnsetAndNamedWhileTheRestIsRead) {
    const AddressTable t = read(R"({
        "good": {"url": " https://example.org/a ", "sha256": "ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789"},
        "empty": {"url": ""},
        "bare_string": "https://example.org/b",
        "number_url": {"url": 5},
        "not_web": {"url": "C:\\Windows\\notepad.exe"},
        "file_scheme": {"url": "file:///etc/passwd"},
        "short_pin": {"url": "https://example.org/c", "sha256": "abc"},
        "pin_not_text": {"url": "https://example.org/d", "sha256": 7}
    })");
    // Stops the test if the entry is absent, since at() below would throw.
    ASSERT_TRUE(t.entries.count("good"));
    EXPECT_EQ(t.entries.at("good").url, "https://example.org/a");
    // The pin was given in mixed case and comes back in lower case.
    EXPECT_EQ(t.entries.at("good").sha256, "abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789");
    // An empty url is a valid way to leave an address unset, so the entry stays.
    EXPECT_TRUE(t.entries.count("empty"));
    for (const char* bad : {"bare_string", "number_url", "not_web", "file_scheme", "short_pin", "pin_not_text"}) {
        EXPECT_FALSE(t.entries.count(bad)) << bad;
        EXPECT_NE(t.problem.find(bad), std::string::npos) << bad << ": " << t.problem;
    }
    // This searches the whole text, so the wording of the problem must not contain "good" either.
    EXPECT_EQ(t.problem.find("good"), std::string::npos) << t.problem;
}

TEST_F(AddressFileTest, TheRunningTableAnswersByNameAndTheTestOriginTakesOnlyTheFixedHosts) {
    AddressTable t;
    t.entries[ADDR_GITHUB_API] = {"https://api.github.com", ""};
    t.entries[ADDR_GITHUB_WEB] = {"https://github.com", ""};
    t.entries["repo"] = {"https://github.com/owner/repo/", ""};
    t.entries["nexus"] = {"https://www.nexusmods.com/x?tab=files", ""};
    t.entries["look_alike"] = {"https://github.com.evil/x", ""};
    t.entries["pinned"] = {"https://github.com/owner/repo/archive/v1.zip", "ab"};
    use_address_table(t);

    EXPECT_EQ(address_url("nowhere"), "");
    EXPECT_EQ(address_host("repo"), "github.com");
    // The path loses the trailing slash that the full url keeps.
    EXPECT_EQ(address_path("repo"), "/owner/repo");
    EXPECT_EQ(address_sha256("pinned"), "ab");
    EXPECT_EQ(github_api_url("/repos/o/r"), "https://api.github.com/repos/o/r");
    EXPECT_EQ(hub_download_server_url("/x.zip"), "") << "an unset host builds no address";

    set_env("ORVANDEL_HUB_TEST_ORIGIN", "http://127.0.0.1:8765/");
    // The lookups below expect the new origin only after this reload.
    platform::reload_seams();
    // The origin ends in a slash and the path starts with one; the result has a single slash
    // between them.
    EXPECT_EQ(address_url("repo"), "http://127.0.0.1:8765/owner/repo/");
    EXPECT_EQ(address_url("nexus"), "https://www.nexusmods.com/x?tab=files");
    // The host must match whole: this one merely begins with github.com, so it keeps its own
    // address.
    EXPECT_EQ(address_url("look_alike"), "https://github.com.evil/x");
    EXPECT_EQ(github_api_url("/repos/o/r"), "http://127.0.0.1:8765/repos/o/r");
    EXPECT_EQ(address_url("nowhere"), "") << "the test origin gives no address to an unset entry";
}

TEST(UnsetAddressMessage, NamesWhatIsMissingAndWhatToDoInstead) {
    EXPECT_EQ(unset_address_message("the X page"), "This build has no address for the X page yet.");
    // The optional advice follows after a blank line.
    EXPECT_EQ(unset_address_message("the X page", "Use Step 2."),
              "This build has no address for the X page yet.\n\nUse Step 2.");
}

}  // namespace
}  // namespace hub
