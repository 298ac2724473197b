/*
 * Tests the JSON file that holds the program's settings, from the table of defaults to the files
 * on disk. Loading merges the file's keys with the defaults into a HubState, typed readers query
 * it, and saving writes it back through a temporary file and a rename. Content that cannot be used
 * loads as plain defaults and the file is left as it was. Only the start-up load goes further: it
 * keeps a copy of an unreadable file and removes stale temporary files, so tests of those effects
 * must call that variant.
 */
#include <cstdint>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/json_file.h"
#include "core/state.h"
#include "core/writers/json_file.h"
#include "support/small_stack.h"
#include "support/temp_env.h"

namespace fs = std::filesystem;
using hub::Json;
using hub::test::read_file;
using hub::test::write_file;

namespace {

// Keys that their owners write and that load_state must not invent.
const char* const KEYS_WITHOUT_DEFAULT[] = {
    "last_hub_update_install", "game_card_filter_mode", "last_hub_update_phase4", "renderer_choices",
    "upscaler_page_opened", "re2_vr_reloaded_zip_path", "re3_vr_reloaded_zip_path", "re2_vr_reloaded_page_opened",
    "re3_vr_reloaded_page_opened", "aliens_fe_manual_chihuahua_path", "aliens_fe_chihuahua_page_opened",
    "sub2_optional_manual_uevr_zip_path", "sub2_optional_manual_uevr_page_opened",
    "hl_platform_choice_user_override",
    // the AFW build keys of every Unreal-engine game but Atomic Heart
    "sh2_morlith_afw_zip_path", "sh2_morlith_afw_page_opened", "di2_morlith_afw_zip_path",
    "di2_morlith_afw_page_opened", "gtasa_morlith_afw_zip_path", "gtasa_morlith_afw_page_opened",
    "aliensfe_morlith_afw_zip_path", "aliensfe_morlith_afw_page_opened", "robocop_morlith_afw_zip_path",
    "robocop_morlith_afw_page_opened", "swjo_morlith_afw_zip_path", "swjo_morlith_afw_page_opened",
    "sysshock_morlith_afw_zip_path", "sysshock_morlith_afw_page_opened", "hl_morlith_afw_zip_path",
    "hl_morlith_afw_page_opened", "bl3_morlith_afw_zip_path", "bl3_morlith_afw_page_opened",
    "trepang2_morlith_afw_zip_path", "trepang2_morlith_afw_page_opened", "voidbreaker_morlith_afw_zip_path",
    "voidbreaker_morlith_afw_page_opened", "returnal_morlith_afw_zip_path", "returnal_morlith_afw_page_opened",
    "bloodlines2_morlith_afw_zip_path", "bloodlines2_morlith_afw_page_opened", "sub2_morlith_afw_zip_path",
    "sub2_morlith_afw_page_opened",
};

// Adds only the path of the state file. The file does not exist until a test writes or saves it,
// which the first-run test relies on.
class StateTest : public hub::test::HubTest {
protected:
    fs::path state_file() const { return hub_data_dir() / "dunmere_hub_state.json"; }
};

TEST_F(StateTest, DefaultsHold189KeysAndNoneOfTheOwnerCreatedOnes) {
    const Json& d = hub::state_defaults();
    ASSERT_TRUE(d.is_object());
    EXPECT_EQ(d.size(), 189u);
    EXPECT_EQ(std::size(KEYS_WITHOUT_DEFAULT), 42u);
    std::set<std::string> all;
    for (const auto& [k, v] : d.items()) all.insert(k);
    for (const char* k : KEYS_WITHOUT_DEFAULT) {
        EXPECT_FALSE(d.contains(k)) << k;
        all.insert(k);
    }
    // 189 defaults and 42 owner-created keys add up to 231 only if the list has no duplicates and
    // shares no key with the defaults. Adding a key to either side means changing these counts.
    EXPECT_EQ(all.size(), 231u);
}

TEST_F(StateTest, DefaultValuesWhereTheLanesDiffer) {
    // Marks a key that must be missing from the defaults. That differs from nullptr in the table,
    // which means the key is present with a null value.
    const Json absent = "<absent>";
    const std::pair<const char*, Json> cases[] = {
        {"guided_mode_enabled", true},
        {"color_blind_mode_enabled", false},
        {"welcome_message_version_seen", ""},
        {"settings_acknowledged", Json::object()},
        {"hub_update_check_history", Json::array()},
        {"selected_hub_update_zip", nullptr},
        {"sh2_delay_seconds", 20},
        {"gta_sa_de_delay_seconds", 60},
        {"hl_delay_seconds", 45},
        {"trepang2_delay_seconds", 20},
        {"aliens_fe_delay_seconds", absent},
        {"sub2_delay_seconds", absent},
        {"sh2_github_504_streak", 0},
        {"di2_github_504_streak", 0},
        {"hl_github_504_streak", absent},
        {"sub2_first_launch_help_shown", absent},
        {"sub2_profile_page_opened", absent},
        {"swjo_first_launch_help_shown", false},
        {"gta_sa_de_profile_release_signature", absent},
        {"bl3_profile_release_signature", nullptr},
        {"atomic_manual_profile_zip_path", absent},
        {"atomic_manual_profile_archive_path", nullptr},
        {"sub2_manual_chihuahua_path", absent},
        {"sub2_chihuahua_page_opened", absent},
        {"robocop_chihuahua_page_opened", false},
        {"gta_sa_de_manual_fallback_unlocked", false},
        {"swjo_manual_fallback_unlocked", absent},
        {"hl_platform_choice", nullptr},
        {"sh2_platform_choice", absent},
        {"robocop_optional_manual_uevr_zip_path", absent},
        {"voidbreaker_optional_manual_uevr_page_opened", false},
        {"atomic_morlith_afw_zip_path", nullptr},
        {"atomic_morlith_afw_page_opened", false},
        {"di2_scripts_installed_at", nullptr},
        {"trepang2_pak_page_opened", false},
        {"primed_gun_warning_acknowledged", false},
        {"re9_vigembus_detected_popup_shown", false},
    };
    const Json& d = hub::state_defaults();
    for (const auto& [key, expected] : cases) {
        if (expected == absent) EXPECT_FALSE(d.contains(key)) << key;
        else EXPECT_EQ(d.value(key, absent), expected) << key;
    }
}

TEST_F(StateTest, FirstRunLoadsDefaultsWithoutWritingAndSaveWritesThemAll) {
    hub::HubState s = hub::load_state();
    EXPECT_EQ(s.json(), hub::state_defaults());
    // Loading alone must not create the file; it appears with the first save.
    EXPECT_FALSE(fs::exists(state_file()));

    s.set("selected_hub_update_zip", nullptr);
    hub::save_state(s);
    const Json saved = Json::parse(read_file(state_file()));
    // Null is stored as a value and does not drop its key, so the count stays at 189.
    EXPECT_EQ(saved.size(), 189u);
    EXPECT_TRUE(saved.at("selected_hub_update_zip").is_null());
}

TEST_F(StateTest, FilesThatAreNotAnObjectLoadAsDefaults) {
    // Two kinds of bad input end the same way: bytes that do not parse, and valid JSON whose top
    // level is not an object.
    const std::string cases[] = {
        "",                          // nothing
        "[1, 2]",                    // array
        "\"text\"",                  // string
        "null", "42", "{\"a\": ",    // other value, cut short
        "{\"a\": \"\xff\xfe\"}",     // invalid UTF-8
        "\xef\xbb\xbf\xff",          // a byte-order mark and then junk
    };
    for (const std::string& bytes : cases) {
        write_file(state_file(), bytes);
        EXPECT_EQ(hub::load_state().json(), hub::state_defaults()) << "file: " << bytes;
        EXPECT_EQ(read_file(state_file()), bytes) << "loading must not write";
    }
    // The last broken file is still on disk here, and an ordinary save replaces it with a proper
    // object.
    hub::save_state(hub::load_state());
    EXPECT_TRUE(Json::parse(read_file(state_file())).is_object());
}

TEST_F(StateTest, UnknownKeysOddTypesAndNullSurviveLoadAndSave) {
    // Of the five keys in this file four have defaults, so only my_own_key adds to the 189.
    // Several values deliberately have a type other than the default's.
    write_file(state_file(),
               "{\"my_own_key\": {\"x\": [1, \"\\u00e9\"]}, \"guided_mode_enabled\": false, "
               "\"sh2_delay_seconds\": null, \"welcome_seen\": \"yes\", \"release_check_history\": 7}");
    hub::HubState s = hub::load_state();
    const Json& j = s.json();
    EXPECT_EQ(j.size(), 189u + 1);
    EXPECT_EQ(j.at("my_own_key"), Json::parse("{\"x\": [1, \"\\u00e9\"]}"));
    EXPECT_EQ(j.at("guided_mode_enabled"), false);
    // A null in the file wins over the default of 20, because defaults fill in missing keys only.
    EXPECT_TRUE(j.at("sh2_delay_seconds").is_null());
    EXPECT_EQ(j.at("welcome_seen"), "yes");
    EXPECT_EQ(j.at("release_check_history"), 7);
    // The file's keys first, in the file's order, then the added defaults.
    auto it = j.begin();
    // The first five names are the file's own, in file order. The sixth is the first default that
    // the file did not supply.
    for (const char* k : {"my_own_key", "guided_mode_enabled", "sh2_delay_seconds", "welcome_seen",
                          "release_check_history", "hub_update_check_history"}) {
        // Ends the test before key() is called on an end iterator.
        ASSERT_NE(it, j.end());
        EXPECT_EQ(it.key(), k);
        ++it;
    }

    hub::save_state(s);
    // A second load must add nothing and move nothing, or the file would change with every start.
    const hub::HubState again = hub::load_state();
    EXPECT_EQ(again.json(), j);
    EXPECT_EQ(again.json().dump(), j.dump());  // same order too
}

// Pins the exact bytes: two-space indent, keys in insertion order, empty containers on one line,
// non-ASCII text escaped and no newline at the end.
TEST_F(StateTest, FileFormat) {
    Json data = Json::object();
    data["b_first"] = 1;
    // Braces holding pairs that start with a string become an object; other braces, like the one
    // with true, null and 2.5, become an array.
    data["a_second"] = {{"list", {true, nullptr, 2.5}}, {"empty_map", Json::object()}, {"empty_list", Json::array()}};
    data["path"] = "C:\\Spiele\\Gr\xc3\xbc\xc3\x9f" "e \xf0\x9f\x98\x80";
    // The folder "out" does not exist yet; the save has to create it.
    const fs::path file = root() / "out" / "file.json";
    hub::save_json_file(file.string(), data);
    EXPECT_EQ(read_file(file),
              "{\n"
              "  \"b_first\": 1,\n"
              "  \"a_second\": {\n"
              "    \"list\": [\n"
              "      true,\n"
              "      null,\n"
              "      2.5\n"
              "    ],\n"
              "    \"empty_map\": {},\n"
              "    \"empty_list\": []\n"
              "  },\n"
              "  \"path\": \"C:\\\\Spiele\\\\Gr\\u00fc\\u00dfe \\ud83d\\ude00\"\n"
              "}");
    EXPECT_EQ(hub::dump_hub_json(data), read_file(file));
}

TEST_F(StateTest, SaveReplacesTheFileAndLeavesNoTemporaryFile) {
    const fs::path file = root() / "dir" / "m.json";
    hub::save_json_file(file.string(), Json{{"v", 1}});
    hub::save_json_file(file.string(), Json{{"v", 2}});
    EXPECT_EQ(hub::load_json_file(file.string(), nullptr), Json::parse(R"({"v": 2})"));
    // Counts the folder's entries. One means that only m.json is left and both temporary files are
    // gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(StateTest, FailedSaveRaisesAndKeepsTheOldFile) {
    const fs::path file = root() / "m.json";
    hub::save_json_file(file.string(), Json{{"v", 1}});
    const std::string before = read_file(file);

    // A text that is not UTF-8 has no JSON form: nothing is written at all.
    EXPECT_THROW(hub::save_json_file(file.string(), Json{{"v", "\xff"}}), hub::HubError);
    EXPECT_EQ(read_file(file), before);

    // The target is a folder: the rename fails, the temporary file goes.
    fs::create_directories(root() / "is_dir" / "keep");
    // The nested folder "keep" shows that a failed save leaves the existing directory and its
    // contents in place.
    EXPECT_THROW(hub::save_json_file((root() / "is_dir").string(), Json::object()), hub::HubError);
    EXPECT_TRUE(fs::is_directory(root() / "is_dir" / "keep"));

    // The parent is a file.
    EXPECT_THROW(hub::save_json_file((file / "below.json").string(), Json::object()), hub::HubError);
    EXPECT_EQ(read_file(file), before);

    // The other two entries are m.json and is_dir, so a temporary file left by a failed save would
    // make six.
    EXPECT_EQ(std::distance(fs::directory_iterator(root()), fs::directory_iterator()), 5);  // + local, roaming, home
}

TEST_F(StateTest, LoadJsonFile) {
    const Json fallback = {{"fallback", true}};
    EXPECT_EQ(hub::load_json_file((root() / "missing.json").string(), fallback), fallback);
    EXPECT_EQ(hub::load_json_file(root().string(), fallback), fallback);  // a folder
    write_file(root() / "null.json", "null");
    // A file that says null was read successfully, so its null is returned and not the fallback.
    // Callers can tell the two apart only if their fallback is not null.
    EXPECT_TRUE(hub::load_json_file((root() / "null.json").string(), fallback).is_null());
    write_file(root() / "list.json", " [1, \"two\"] \n");
    EXPECT_EQ(hub::load_json_file((root() / "list.json").string(), fallback), Json::parse("[1, \"two\"]"));
}

// Wraps `inner` in the given number of arrays: nested(2) is "[[1]]".
std::string nested(std::size_t levels, const std::string& inner = "1") {
    return std::string(levels, '[') + inner + std::string(levels, ']');
}

TEST_F(StateTest, NestingDeeperThanTheLimitReadsAsUnreadable) {
    const std::size_t limit = hub::MAX_JSON_NESTING;
    // An object counts as one level like an array, so an object around limit - 1 arrays is just
    // allowed and one around limit arrays is too deep.
    const std::pair<std::string, bool> cases[] = {
        {nested(limit), true},
        {"{\"a\": " + nested(limit - 1) + "}", true},
        {nested(limit + 1), false},
        {"{\"a\": " + nested(limit) + "}", false},
        // Brackets inside strings, escaped quotes included, are text.
        {"{\"a\": \"" + std::string(10000, '[') + "\\\"{{{\"}", true},
        {nested(10000), false},
    };
    for (const auto& [text, readable] : cases) {
        // The text is cut to 40 characters because some cases run to thousands of brackets.
        EXPECT_EQ(hub::parse_json_text(text).has_value(), readable) << text.substr(0, 40);
    }
}

// Ten thousand levels in 20 KB crashed the start-up on a 1 MiB stack.
TEST_F(StateTest, DeeplyNestedStateFileLoadsAsDefaultsOnASmallStackAndIsKeptAside) {
    // 10,000 brackets on each side plus the wrapper come to 20,038 bytes. The false value differs
    // from the default of true, so the comparison with the defaults also shows that nothing is
    // salvaged from the readable part.
    const std::string bytes = "{\"guided_mode_enabled\": false, \"x\": " + nested(10000) + "}";
    ASSERT_LT(bytes.size(), 21000u);
    write_file(state_file(), bytes);
    hub::test::run_on_small_stack([&] {
        // Loads by path first, which must survive the nesting on its own, before the start-up load
        // that also makes the copy.
        hub::HubState plain = hub::load_state_from(state_file().string());
        EXPECT_EQ(plain.json(), hub::state_defaults());
        std::string copy;
        hub::HubState s = hub::load_state_at_startup(&copy);
        EXPECT_EQ(s.json(), hub::state_defaults());
        // This overwrites the state file with defaults, so from here on the original bytes exist
        // only in the copy.
        hub::save_state(s);  // writing the value back recursed once per level
        // A failed ASSERT leaves only this lambda; the check after the small-stack run is still
        // made.
        ASSERT_FALSE(copy.empty());
        EXPECT_EQ(fs::path(copy).parent_path(), hub_data_dir());
        EXPECT_EQ(read_file(copy), bytes);
    });
    EXPECT_EQ(hub::load_state().json(), hub::state_defaults());
}

TEST_F(StateTest, StartUpKeepsAnUnreadableFileBesideWithoutReplacingEarlierCopies) {
    // Collects the contents of the kept copies. A multiset is needed because identical bytes may
    // be kept twice, and contents are compared because the rest of each name varies.
    const auto copies = [&] {
        std::multiset<std::string> contents;
        for (const auto& e : fs::directory_iterator(hub_data_dir())) {
            const std::string name = e.path().filename().string();
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            if (name.rfind("dunmere_hub_state.unreadable-", 0) != 0) continue;
            EXPECT_EQ(e.path().extension(), ".json") << name;
            contents.insert(read_file(e.path()));
        }
        return contents;
    };
    // The same broken bytes at two starts within a second make two copies.
    std::multiset<std::string> expected;
    // The first and third entries are equal, so the expected set holds those bytes twice. A copy
    // that replaced an earlier one of the same name would leave too few.
    for (const char* bytes : {"{\"a\": ", "[1, 2]", "{\"a\": ", "null"}) {
        write_file(state_file(), bytes);
        std::string copy;
        EXPECT_EQ(hub::load_state_at_startup(&copy).json(), hub::state_defaults()) << bytes;
        EXPECT_EQ(read_file(copy), bytes);
        EXPECT_EQ(read_file(state_file()), bytes) << "loading must not write";
        expected.insert(bytes);
    }
    EXPECT_EQ(copies(), expected);
    EXPECT_NE(read_file(hub_data_dir() / "dunmere_hub_events.log").find("state_file_unreadable"), std::string::npos);

    // Nothing to keep: no file, an empty one, or one that reads.
    const char* const nothing_to_keep[] = {"", "{\"guided_mode_enabled\": false}", nullptr};
    for (const char* bytes : nothing_to_keep) {
        if (bytes) write_file(state_file(), bytes);
        else fs::remove(state_file());
        // Starts with text in it to show that the load clears the output when no copy is made.
        std::string copy = "x";
        hub::load_state_at_startup(&copy);
        EXPECT_EQ(copy, "") << (bytes ? bytes : "no file");
    }
    // No new copy was added, and the four earlier ones survive later starts.
    EXPECT_EQ(copies(), expected);
}

TEST_F(StateTest, StartUpDeletesOnlyStaleTemporaryFilesOfInterruptedSaves) {
    const fs::path dir = hub_data_dir();
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // Writes first and backdates afterwards, since writing would reset the modification time.
    const auto make = [&](const std::string& name, bool stale) {
        write_file(dir / name, "left by a save");
        if (stale) fs::last_write_time(dir / name, old);
    };
    // An interrupted save of the state file or of any other file saved here.
    make("dunmere_hub_state.json.tmp-4242-1", true);
    make("dunmere_hub_state.json.tmp-4242-17", true);
    make("other.json.tmp-1-2", true);
    // Another running copy may be writing this one right now.
    make("dunmere_hub_state.json.tmp-777-3", false);
    // Not the save's temporary names.
    for (const char* name : {"dunmere_hub_state.json.tmp", "x.tmp-12-", "x.tmp-a-1", ".tmp-1-2",
                             "dunmere_hub_state.json.tmp-1-2.bak", "notes.txt", "dunmere_hub_events.log"})
        make(name, true);
    // This folder and the link below match the name pattern but are not regular files, so both
    // must stay, and so must the file the link points to.
    fs::create_directories(dir / "folder.tmp-1-2");
    fs::last_write_time(dir / "folder.tmp-1-2", old);
    write_file(root() / "elsewhere.txt", "not the hub's");
    fs::create_symlink(root() / "elsewhere.txt", dir / "link.tmp-1-2");
    // Stale and correctly named, but in a subfolder: the clean-up covers only the top level of the
    // data folder.
    make("Versions/0.9.70/hub_update_install.json.tmp-1-2", true);
    // A readable state file keeps the start-up load from adding an unreadable copy to the listing
    // below.
    write_file(state_file(), "{\"guided_mode_enabled\": false}");

    const hub::HubState s = hub::load_state_at_startup();
    EXPECT_EQ(s.json().at("guided_mode_enabled"), false);

    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.insert(e.path().filename().string());
    // A name qualifies only with text before ".tmp-" and then two numbers joined by a dash, right
    // up to the end. The old files kept here each miss a part: x.tmp-12- lacks the second number,
    // x.tmp-a-1 has a letter, .tmp-1-2 has nothing in front, and .bak follows the last number. The
    // file ending in 777-3 matches but is recent.
    EXPECT_EQ(left, (std::set<std::string>{"dunmere_hub_state.json", "dunmere_hub_state.json.tmp-777-3",
                                           "dunmere_hub_state.json.tmp", "x.tmp-12-", "x.tmp-a-1", ".tmp-1-2",
                                           "dunmere_hub_state.json.tmp-1-2.bak", "notes.txt",
                                           "dunmere_hub_events.log", "folder.tmp-1-2", "link.tmp-1-2", "Versions"}));
    EXPECT_EQ(read_file(root() / "elsewhere.txt"), "not the hub's");
    EXPECT_TRUE(fs::exists(dir / "Versions" / "0.9.70" / "hub_update_install.json.tmp-1-2"));
    // A plain load, as game detection makes, deletes nothing.
    make("dunmere_hub_state.json.tmp-4242-1", true);
    hub::load_state();
    EXPECT_TRUE(fs::exists(dir / "dunmere_hub_state.json.tmp-4242-1"));
}

TEST_F(StateTest, TypedReadersNeverThrowAndFallBackOnOtherTypes) {
    // "big" is 2^64 - 1, beyond a signed 64-bit integer, and "huge" is far beyond it, so both are
    // numbers that get_int has to refuse.
    hub::HubState s(Json::parse(R"({
        "b": true, "s": "text", "i": 20, "f": 20.75, "neg": -3, "big": 18446744073709551615,
        "huge": 1e300, "o": {"RE4": {"acknowledged": true}}, "a": [1], "n": null
    })"));
    EXPECT_TRUE(s.get_bool("b"));
    EXPECT_EQ(s.get_string("s"), "text");
    EXPECT_EQ(s.get_int("i"), 20);
    // Converting to an integer drops the fraction: 20.75 gives 20.
    EXPECT_EQ(s.get_int("f"), 20);
    EXPECT_EQ(s.get_int("neg"), -3);
    EXPECT_DOUBLE_EQ(s.get_number("f"), 20.75);
    EXPECT_EQ(s.get_optional_string("s"), "text");
    ASSERT_NE(s.find_in("o", "RE4"), nullptr);
    EXPECT_EQ(s.get_array("a"), Json::array({1}));

    // Tries each key with the readers of the other types; the conditions below skip the reader
    // that fits the value.
    for (const char* key : {"b", "s", "i", "f", "big", "huge", "o", "a", "n", "missing"}) {
        // A missing key is treated as null here. The conditional makes a temporary, which the
        // const reference keeps alive until the end of the pass.
        const Json& v = s.has(key) ? *s.find(key) : Json();
        SCOPED_TRACE(key);
        if (!v.is_boolean()) {
            EXPECT_EQ(s.get_bool(key, true), true);
        }
        if (!v.is_string()) {
            EXPECT_EQ(s.get_string(key, "fb"), "fb");
            EXPECT_EQ(s.get_optional_string(key), std::nullopt);
        }
        if (!v.is_number()) {
            EXPECT_EQ(s.get_number(key, -1.5), -1.5);
        }
        // The two oversized numbers must give the fallback too, not a wrapped or clamped value.
        if (!v.is_number() || std::string(key) == "big" || std::string(key) == "huge") {
            EXPECT_EQ(s.get_int(key, 99), 99);
        }
        if (!v.is_object()) {
            EXPECT_EQ(s.get_object(key), Json::object());
            // Looking inside something that is not an object gives a null pointer, so callers must
            // check before using the result.
            EXPECT_EQ(s.find_in(key, "RE4"), nullptr);
        }
        if (!v.is_array()) {
            EXPECT_EQ(s.get_array(key), Json::array());
        }
    }
    EXPECT_TRUE(s.is_null("n"));
    // is_null cannot tell a missing key from a stored null; has can.
    EXPECT_TRUE(s.is_null("missing"));
    EXPECT_FALSE(s.has("missing"));

    // A writable map replaces a value of another type; erase removes the key.
    s.object_at("s")["RE4"] = 1;
    // The old text under "s" is gone and only the new entry remains.
    EXPECT_EQ(s.get_object("s"), Json({{"RE4", 1}}));
    s.object_at("o")["RE2"] = 2;
    // A value that is already an object is kept, so RE4 from the start and RE2 make two entries.
    EXPECT_EQ(s.get_object("o").size(), 2u);
    s.erase("o");
    EXPECT_FALSE(s.has("o"));

    // Building a state from an array still gives an object, so the typed readers can count on a
    // map underneath.
    EXPECT_TRUE(hub::HubState(Json::array({1, 2})).json().is_object());
}

}  // namespace
