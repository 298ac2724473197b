#include <cstdint>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/json_file.h"
#include "core/state.h"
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
    EXPECT_EQ(all.size(), 231u);
}

TEST_F(StateTest, DefaultValuesWhereTheLanesDiffer) {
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
    EXPECT_FALSE(fs::exists(state_file()));

    s.set("selected_hub_update_zip", nullptr);
    hub::save_state(s);
    const Json saved = Json::parse(read_file(state_file()));
    EXPECT_EQ(saved.size(), 189u);
    EXPECT_TRUE(saved.at("selected_hub_update_zip").is_null());
}

TEST_F(StateTest, FilesThatAreNotAnObjectLoadAsDefaults) {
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
    hub::save_state(hub::load_state());
    EXPECT_TRUE(Json::parse(read_file(state_file())).is_object());
}

TEST_F(StateTest, UnknownKeysOddTypesAndNullSurviveLoadAndSave) {
    write_file(state_file(),
               "{\"my_own_key\": {\"x\": [1, \"\\u00e9\"]}, \"guided_mode_enabled\": false, "
               "\"sh2_delay_seconds\": null, \"welcome_seen\": \"yes\", \"release_check_history\": 7}");
    hub::HubState s = hub::load_state();
    const Json& j = s.json();
    EXPECT_EQ(j.size(), 189u + 1);
    EXPECT_EQ(j.at("my_own_key"), Json::parse("{\"x\": [1, \"\\u00e9\"]}"));
    EXPECT_EQ(j.at("guided_mode_enabled"), false);
    EXPECT_TRUE(j.at("sh2_delay_seconds").is_null());
    EXPECT_EQ(j.at("welcome_seen"), "yes");
    EXPECT_EQ(j.at("release_check_history"), 7);
    // The file's keys first, in the file's order, then the added defaults.
    auto it = j.begin();
    for (const char* k : {"my_own_key", "guided_mode_enabled", "sh2_delay_seconds", "welcome_seen",
                          "release_check_history", "hub_update_check_history"}) {
        ASSERT_NE(it, j.end());
        EXPECT_EQ(it.key(), k);
        ++it;
    }

    hub::save_state(s);
    const hub::HubState again = hub::load_state();
    EXPECT_EQ(again.json(), j);
    EXPECT_EQ(again.json().dump(), j.dump());  // same order too
}

TEST_F(StateTest, FileFormat) {
    Json data = Json::object();
    data["b_first"] = 1;
    data["a_second"] = {{"list", {true, nullptr, 2.5}}, {"empty_map", Json::object()}, {"empty_list", Json::array()}};
    data["path"] = "C:\\Spiele\\Gr\xc3\xbc\xc3\x9f" "e \xf0\x9f\x98\x80";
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
    EXPECT_THROW(hub::save_json_file((root() / "is_dir").string(), Json::object()), hub::HubError);
    EXPECT_TRUE(fs::is_directory(root() / "is_dir" / "keep"));

    // The parent is a file.
    EXPECT_THROW(hub::save_json_file((file / "below.json").string(), Json::object()), hub::HubError);
    EXPECT_EQ(read_file(file), before);

    EXPECT_EQ(std::distance(fs::directory_iterator(root()), fs::directory_iterator()), 5);  // + local, roaming, home
}

TEST_F(StateTest, LoadJsonFile) {
    const Json fallback = {{"fallback", true}};
    EXPECT_EQ(hub::load_json_file((root() / "missing.json").string(), fallback), fallback);
    EXPECT_EQ(hub::load_json_file(root().string(), fallback), fallback);  // a folder
    write_file(root() / "null.json", "null");
    EXPECT_TRUE(hub::load_json_file((root() / "null.json").string(), fallback).is_null());
    write_file(root() / "list.json", " [1, \"two\"] \n");
    EXPECT_EQ(hub::load_json_file((root() / "list.json").string(), fallback), Json::parse("[1, \"two\"]"));
}

TEST_F(StateTest, TypedReadersNeverThrowAndFallBackOnOtherTypes) {
    hub::HubState s(Json::parse(R"({
        "b": true, "s": "text", "i": 20, "f": 20.75, "neg": -3, "big": 18446744073709551615,
        "huge": 1e300, "o": {"RE4": {"acknowledged": true}}, "a": [1], "n": null
    })"));
    EXPECT_TRUE(s.get_bool("b"));
    EXPECT_EQ(s.get_string("s"), "text");
    EXPECT_EQ(s.get_int("i"), 20);
    EXPECT_EQ(s.get_int("f"), 20);
    EXPECT_EQ(s.get_int("neg"), -3);
    EXPECT_DOUBLE_EQ(s.get_number("f"), 20.75);
    EXPECT_EQ(s.get_optional_string("s"), "text");
    ASSERT_NE(s.find_in("o", "RE4"), nullptr);
    EXPECT_EQ(s.get_array("a"), Json::array({1}));

    for (const char* key : {"b", "s", "i", "f", "big", "huge", "o", "a", "n", "missing"}) {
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
        if (!v.is_number() || std::string(key) == "big" || std::string(key) == "huge") {
            EXPECT_EQ(s.get_int(key, 99), 99);
        }
        if (!v.is_object()) {
            EXPECT_EQ(s.get_object(key), Json::object());
            EXPECT_EQ(s.find_in(key, "RE4"), nullptr);
        }
        if (!v.is_array()) {
            EXPECT_EQ(s.get_array(key), Json::array());
        }
    }
    EXPECT_TRUE(s.is_null("n"));
    EXPECT_TRUE(s.is_null("missing"));
    EXPECT_FALSE(s.has("missing"));

    // A writable map replaces a value of another type; erase removes the key.
    s.object_at("s")["RE4"] = 1;
    EXPECT_EQ(s.get_object("s"), Json({{"RE4", 1}}));
    s.object_at("o")["RE2"] = 2;
    EXPECT_EQ(s.get_object("o").size(), 2u);
    s.erase("o");
    EXPECT_FALSE(s.has("o"));

    EXPECT_TRUE(hub::HubState(Json::array({1, 2})).json().is_object());
}

}  // namespace
