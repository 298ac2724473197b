// The registry seam of the substitute platform: a JSON file stands for the registry.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/fake_registry.h"
#include "support/temp_env.h"

namespace hub {
namespace {

using platform::Hive;
using platform::RegView;
using test::FakeRegistry;

// Adds nothing to HubTest. The tests take root() and set_env() from it and pass themselves to
// FakeRegistry, which keeps a reference to the fixture for its commit().
class RegistryFileTest : public test::HubTest {};

// No registry file is named in this test, so it pins the answers without the seam: reads and key
// lookups find nothing, and is_windows() is false.
TEST_F(RegistryFileTest, UnsetAnswersMissingEverywhere) {
    EXPECT_FALSE(platform::registry_read(Hive::CurrentUser, "Software\\Valve\\Steam", "SteamPath"));
    EXPECT_FALSE(platform::registry_key_exists(Hive::LocalMachine, "SOFTWARE"));
    EXPECT_TRUE(platform::registry_subkeys(Hive::LocalMachine, "SOFTWARE").empty());
    EXPECT_FALSE(platform::is_windows());
}

TEST_F(RegistryFileTest, LookupsIgnoreCaseAndAcceptBothHiveSpellings) {
    FakeRegistry reg(*this);
    // The three keys spell their hive as HKCU, as the full name and as lower-case hklm, while the
    // cases below ask through the Hive enum. Each spelling therefore has to be mapped to its hive
    // by the reader.
    reg.set("HKCU\\Software\\Valve\\Steam", "SteamPath", "/games/Steam")
        .set("HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Valve\\Steam", "InstallPath", "/opt/Steam")
        .set("hklm\\SOFTWARE\\Vendor\\Tool", "Version", 42);
    reg.commit();

    // One lookup and its answer as text; std::nullopt stands for a value that must not be found.
    struct Case {
        Hive hive;
        const char* key;
        const char* value;
        std::optional<std::string> expected;
    };
    // The second row changes the case of both key and value name, and the third adds a leading and
    // a trailing backslash; both must reach the value of the first row. The number 42 is expected
    // as the text "42".
    const Case cases[] = {
        {Hive::CurrentUser, "Software\\Valve\\Steam", "SteamPath", "/games/Steam"},
        {Hive::CurrentUser, "SOFTWARE\\VALVE\\STEAM", "steampath", "/games/Steam"},
        {Hive::CurrentUser, "\\Software\\Valve\\Steam\\", "SteamPath", "/games/Steam"},
        {Hive::LocalMachine, "Software\\Valve\\Steam", "SteamPath", std::nullopt},  // other hive
        {Hive::LocalMachine, "software\\wow6432node\\valve\\steam", "InstallPath", "/opt/Steam"},
        {Hive::LocalMachine, "SOFTWARE\\Vendor\\Tool", "Version", "42"},
        {Hive::LocalMachine, "SOFTWARE\\Vendor\\Tool", "Missing", std::nullopt},
        {Hive::LocalMachine, "SOFTWARE\\Vendor", "Version", std::nullopt},  // values belong to one key
        {Hive::CurrentUser, "Software\\Nobody", "X", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " / " + c.value);
        EXPECT_EQ(platform::registry_read_string(c.hive, c.key, c.value), c.expected);
    }
    // Read without the string form, the same value keeps its type: it was stored as an integer, so
    // the variant holds std::int64_t 42. The ASSERT comes first because the next line dereferences
    // the result.
    auto number = platform::registry_read(Hive::LocalMachine, "SOFTWARE\\Vendor\\Tool", "Version");
    ASSERT_TRUE(number);
    EXPECT_EQ(std::get<std::int64_t>(*number), 42);
    EXPECT_TRUE(platform::is_windows());
}

TEST_F(RegistryFileTest, BothViewsReadTheSameFile) {
    FakeRegistry reg(*this);
    reg.set("HKLM\\SOFTWARE\\Valve\\Steam", "InstallPath", "/opt/Steam").commit();
    // The key is written once, with no mark of a view, and all three view arguments must find it.
    for (RegView view : {RegView::Default, RegView::View32, RegView::View64}) {
        EXPECT_EQ(platform::registry_read_string(Hive::LocalMachine, "SOFTWARE\\Valve\\Steam", "InstallPath", view),
                  "/opt/Steam");
        EXPECT_TRUE(platform::registry_key_exists(Hive::LocalMachine, "SOFTWARE\\Valve\\Steam", view));
    }
}

TEST_F(RegistryFileTest, KeyWithoutValuesExistsAndSubkeysListDirectChildren) {
    const std::string uninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    FakeRegistry reg(*this);
    // "Tool" and "TOOL" stay two separate entries in the written JSON, since FakeRegistry uses the
    // path exactly as given. Folding them into one key is left to the reader, which the last check
    // of this test relies on.
    reg.add_key("HKLM\\SYSTEM\\CurrentControlSet\\Services\\ViGEmBus")
        .set("HKLM\\" + uninstall + "\\{ABC}", "DisplayName", "Some Driver")
        .set("HKLM\\" + uninstall + "\\Tool", "DisplayName", "Tool")
        .set("HKLM\\" + uninstall + "\\Tool\\Deeper", "X", "y")
        .set("HKLM\\" + uninstall + "\\TOOL", "Other", "z")
        .set("HKCU\\" + uninstall + "\\UserOnly", "DisplayName", "U");
    reg.commit();

    // add_key() writes an entry with no values, so this shows that existence does not depend on a
    // value. The lower-case name also checks that key lookups ignore case, as value lookups do.
    EXPECT_TRUE(platform::registry_key_exists(Hive::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\vigembus"));
    EXPECT_FALSE(platform::registry_key_exists(Hive::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\Other"));
    EXPECT_FALSE(platform::registry_key_exists(Hive::CurrentUser, "SYSTEM\\CurrentControlSet\\Services\\ViGEmBus"));
    // A key above a listed key exists too, as in the real registry.
    EXPECT_TRUE(platform::registry_key_exists(Hive::LocalMachine, "SYSTEM\\CurrentControlSet"));

    // "Tool" must appear once although three entries lead to it: Tool, Tool\Deeper and TOOL.
    // Deeper is a grandchild and UserOnly is in the other hive, so neither is listed here.
    // Comparing whole vectors also pins the order and the spelling.
    EXPECT_EQ(platform::registry_subkeys(Hive::LocalMachine, uninstall), (std::vector<std::string>{"{ABC}", "Tool"}));
    EXPECT_EQ(platform::registry_subkeys(Hive::LocalMachine, uninstall + "\\tool"),
              (std::vector<std::string>{"Deeper"}));
    EXPECT_EQ(platform::registry_subkeys(Hive::CurrentUser, uninstall), (std::vector<std::string>{"UserOnly"}));
    EXPECT_TRUE(platform::registry_subkeys(Hive::LocalMachine, uninstall + "\\Missing").empty());
    // Both spellings of the same key are one key: values of either are found.
    EXPECT_EQ(platform::registry_read_string(Hive::LocalMachine, uninstall + "\\Tool", "Other"), "z");
}

TEST_F(RegistryFileTest, UnreadableOrMalformedFilesAnswerMissing) {
    const std::string key = "HKCU\\Software\\Valve\\Steam";
    // Three kinds of unusable text: a syntax error, valid JSON that is not an object, and no bytes
    // at all. The first member serves both as file name and as trace label.
    const std::pair<const char*, std::string> files[] = {
        {"not JSON", "{ this is not json"},
        {"a list", "[1, 2]"},
        {"empty", ""},
    };
    for (const auto& [what, text] : files) {
        SCOPED_TRACE(what);
        const auto p = root() / (std::string(what) + ".json");
        test::write_file(p, text);
        // Same order as FakeRegistry::commit(): the file exists before the variable names it, and
        // the reload comes last.
        set_env("ORVANDEL_HUB_REGISTRY_FILE", p.string());
        platform::reload_seams();
        EXPECT_FALSE(platform::registry_read(Hive::CurrentUser, "Software\\Valve\\Steam", "SteamPath"));
        EXPECT_FALSE(platform::registry_key_exists(Hive::CurrentUser, "Software"));
    }
    // This path is never written, so the variable is set but names no file.
    set_env("ORVANDEL_HUB_REGISTRY_FILE", (root() / "absent.json").string());
    platform::reload_seams();
    EXPECT_FALSE(platform::registry_key_exists(Hive::CurrentUser, "Software"));
    EXPECT_TRUE(platform::is_windows());  // a set seam presents Windows even when the file is unusable
}

TEST_F(RegistryFileTest, ValuesWithoutARegistryFormAreLeftOut) {
    // Written by hand because FakeRegistry::set() takes only strings and integers. The number
    // under "big" is 2^64 - 1, above the signed 64-bit maximum of 9223372036854775807. The entries
    // with another hive and with no hive carry a different "text", so reading "t" below shows that
    // neither was taken for HKCU.
    test::write_file(root() / "reg.json",
                     R"({"HKCU\\Software\\X": {"frac": 1.5, "flag": true, "list": [1], "none": null,
                         "big": 18446744073709551615, "neg": -7, "text": "t"},
                         "HKEY_CLASSES_ROOT\\Software\\X": {"text": "other hive"},
                         "Software\\X": {"text": "no hive"},
                         "HKCU\\Software\\Bare": null})");
    set_env("ORVANDEL_HUB_REGISTRY_FILE", (root() / "reg.json").string());
    platform::reload_seams();
    for (const char* name : {"frac", "flag", "list", "none", "big"})
        EXPECT_FALSE(platform::registry_read(Hive::CurrentUser, "Software\\X", name)) << name;
    EXPECT_EQ(platform::registry_read_string(Hive::CurrentUser, "Software\\X", "neg"), "-7");
    EXPECT_EQ(platform::registry_read_string(Hive::CurrentUser, "Software\\X", "text"), "t");
    // A key whose JSON value is null still counts as a key, just one without values.
    EXPECT_TRUE(platform::registry_key_exists(Hive::CurrentUser, "Software\\Bare"));
}

// The file keeps its path through all three commits, so only its content and the reload in
// commit() can bring the new answers.
TEST_F(RegistryFileTest, RewrittenFileIsReadAgain) {
    FakeRegistry reg(*this);
    reg.set("HKCU\\Software\\Valve\\Steam", "SteamPath", "/first").commit();
    EXPECT_EQ(platform::registry_read_string(Hive::CurrentUser, "Software\\Valve\\Steam", "SteamPath"), "/first");
    reg.set("HKCU\\Software\\Valve\\Steam", "SteamPath", "/second/longer").commit();
    EXPECT_EQ(platform::registry_read_string(Hive::CurrentUser, "Software\\Valve\\Steam", "SteamPath"),
              "/second/longer");
    // Removing the only entry leaves an empty JSON object, which is still a valid file. The key
    // must vanish and not be remembered from the earlier read.
    reg.remove_key("HKCU\\Software\\Valve\\Steam").commit();
    EXPECT_FALSE(platform::registry_key_exists(Hive::CurrentUser, "Software\\Valve\\Steam"));
}

}  // namespace
}  // namespace hub
