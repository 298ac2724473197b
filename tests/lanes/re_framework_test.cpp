// The RE lanes' router, the framework's release records and update state, the standard
// lane's guide step and the presence tests, each as a table over small fixtures.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/addresses.h"
#include "core/fs_util.h"
#include "core/json_file.h"
#include "lanes/re/re_framework.h"
#include "lanes/re/re_probes.h"
#include "lanes/re/re_routing.h"
#include "support/temp_env.h"

namespace hub {
namespace {

// ---------------------------------------------------------------- router

struct RouteCase {
    const char* name;
    ReLane lane;
    // The four flags stand in the order standard, re4, re9, fallback. The row names bear this out:
    // the re4 row without its handler clears the second flag, and the row without a body clears
    // the fourth.
    ReHandlersPresent present;
    ReRoute expected;
};

// Read together, the rows give one order of choice: the lane's own handler, then the fallback
// body, then the standard handler, then none. With lane re4 and {true, false, false, false}, the
// re4 handler and the body are both absent, so the standard handler is taken although the lane is
// not standard.
const RouteCase ROUTE_CASES[] = {
    {"re4_with_its_handler", ReLane::re4, {true, true, true, true}, ReRoute::re4},
    {"re4_without_its_handler_takes_the_body", ReLane::re4, {true, false, true, true}, ReRoute::fallback},
    {"re9_with_its_handler", ReLane::re9, {true, true, true, true}, ReRoute::re9},
    {"re9_without_its_handler_takes_the_body", ReLane::re9, {true, true, false, true}, ReRoute::fallback},
    {"standard_lane", ReLane::standard, {true, true, true, true}, ReRoute::standard},
    {"standard_lane_without_its_handler", ReLane::standard, {false, true, true, true}, ReRoute::fallback},
    {"no_lane_takes_the_body", ReLane::none, {true, true, true, true}, ReRoute::fallback},
    {"no_lane_no_body_takes_the_standard_handler", ReLane::none, {true, true, true, false}, ReRoute::standard},
    {"re4_lane_only_a_standard_handler", ReLane::re4, {true, false, false, false}, ReRoute::standard},
    {"no_handlers", ReLane::re9, {false, false, false, false}, ReRoute::none},
};

// A failure names the case, not its bytes.
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class ReRouteTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(ReRouteTest, PicksOneHandler) {
    const RouteCase& c = GetParam();
    EXPECT_EQ(choose_re_route(c.lane, c.present), c.expected);
}

// The generator turns the row's name into the test's name. GoogleTest wants these unique within
// the suite and free of spaces and punctuation, so a new row needs a name of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Rules, ReRouteTest, ::testing::ValuesIn(ROUTE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The lane lookup answers none for an unknown game and for an empty key. The second half runs real
// handlers to show that their result comes back unchanged.
TEST(ReRouter, LanesOfTheGamesAndResultsPassThrough) {
    EXPECT_EQ(re_lane_of("RE2"), ReLane::standard);
    EXPECT_EQ(re_lane_of("RE8"), ReLane::standard);
    EXPECT_EQ(re_lane_of("RE4"), ReLane::re4);
    EXPECT_EQ(re_lane_of("RE9"), ReLane::re9);
    EXPECT_EQ(re_lane_of("SH2"), ReLane::none);
    EXPECT_EQ(re_lane_of(""), ReLane::none);

    // Both handlers add to this count, so the total shows how many ran over the two routed calls
    // below.
    int calls = 0;
    ReLaneHandlers<bool> h;
    h.re4 = [&] { ++calls; return false; };  // e.g. the controller dialog was closed
    h.fallback = [&] { ++calls; return true; };
    // A handler that ran and returned false gives an optional holding false, which differs from
    // nullopt. The false does not send the call on to the fallback: the count of 2 below leaves
    // room for one handler per call.
    EXPECT_EQ(route_re_lane_action(ReLane::re4, h), std::optional<bool>(false));
    // Only re4 and fallback are set, so the standard lane lands in the fallback and brings back
    // its true.
    EXPECT_EQ(route_re_lane_action(ReLane::standard, h), std::optional<bool>(true));
    EXPECT_EQ(calls, 2);
    // With no handler set there is nothing to call, and the caller learns that from nullopt
    // instead of a made-up false.
    EXPECT_EQ(route_re_lane_action(ReLane::re4, ReLaneHandlers<bool>{}), std::nullopt);
}

// ---------------------------------------------------------------- release records

Json asset_record(const std::string& name, int size, const std::string& digest = {}) {
    Json a = {{"name", name},
              {"size", size},
              {"updated_at", "2025-03-01T10:00:00Z"},
              {"created_at", "2025-03-01T09:00:00Z"},
              {"browser_download_url", "https://example.invalid/" + name},
              {"download_count", 12}};
    // An empty digest argument becomes JSON null, not an empty string. The signature tests below
    // expect the null to be carried through as it is.
    a["digest"] = digest.empty() ? Json(nullptr) : Json(digest);
    return a;
}

Json release_record(std::vector<Json> assets, const std::string& tag = "nightly-01") {
    return {{"name", "Nightly " + tag}, {"tag_name", tag}, {"published_at", "2025-03-01T10:05:00Z"},
            {"html_url", "https://example.invalid/releases/" + tag}, {"assets", assets}};
}

// Feeds four assets to the parser: the two wanted ones and two decoys, one of which differs from a
// wanted name only by its case. `vr_digest` reaches VR.zip alone, so two calls with the same tag
// can differ in that single field.
Json both_assets(const std::string& tag = "nightly-01", const std::string& vr_digest = {}) {
    return tarnvik_release_data_from_record(
        release_record({asset_record("REFramework.zip", 100), asset_record("VR.zip", 200, vr_digest),
                        asset_record("reframework.zip", 1), asset_record("Source.tar.gz", 3)},
                       tag));
}

TEST(TarnvikRelease, DataKeepsOnlyTheTwoAssetsByExactName) {
    const Json data = both_assets();
    EXPECT_EQ(data["release_name"], "Nightly nightly-01");
    EXPECT_EQ(data["tag_name"], "nightly-01");
    EXPECT_EQ(data["html_url"], "https://example.invalid/releases/nightly-01");
    // Four assets went in and two must remain. The lower-case "reframework.zip" has size 1, so a
    // match that ignored case could also show up as a wrong size in the signature test.
    ASSERT_EQ(data["assets"].size(), 2u);
    const Json& vr = data["assets"]["VR.zip"];
    EXPECT_EQ(vr["size"], 200);
    EXPECT_EQ(vr["download_url"], "https://example.invalid/VR.zip");
    // The null digest stays null in the kept record and is not turned into text.
    EXPECT_TRUE(vr["digest"].is_null());
    EXPECT_EQ(vr["download_count"], 12);

    // A release without a page of its own names the releases page; untitled fields read as empty.
    const Json bare = tarnvik_release_data_from_record({{"name", nullptr}, {"tag_name", 7}, {"assets", nullptr}});
    EXPECT_EQ(bare["html_url"], address_url(TARNVIK_RELEASE_PAGE_ADDRESS));
    EXPECT_EQ(bare["release_name"], "");
    // The tag was given as the number 7. A value of the wrong type reads as empty and is not
    // converted to "7".
    EXPECT_EQ(bare["tag_name"], "");
    EXPECT_TRUE(bare["assets"].empty());
    // With both name and tag empty the label falls back to a fixed text. This is a release that
    // was looked up, unlike the nullopt further down, which stands for no lookup at all.
    EXPECT_EQ(get_tarnvik_release_label(bare), "Latest release (no tag)");
    EXPECT_EQ(get_tarnvik_release_label(data), "Nightly nightly-01 (nightly-01)");
    EXPECT_EQ(get_tarnvik_release_label(std::nullopt), "Not checked yet");
}

// A signature is what gets stored at install and compared later, so the test fixes which fields it
// has, when it is null and which differences count.
TEST(TarnvikRelease, SignatureNeedsBothAssetsAndComparesItsFields) {
    const Json data = both_assets();
    const Json sig = get_tarnvik_release_signature(data);
    ASSERT_FALSE(sig.is_null());
    // Comparing the serialized text catches an extra field as well as a missing one. The download
    // count and the URLs are left out, so a count that rises between two checks does not make the
    // same release look new.
    EXPECT_EQ(sig.dump(), Json::parse(R"({"release_tag":"nightly-01","release_name":"Nightly nightly-01","assets":{
        "REFramework.zip":{"size":100,"updated_at":"2025-03-01T10:00:00Z","digest":null},
        "VR.zip":{"size":200,"updated_at":"2025-03-01T10:00:00Z","digest":null}}})").dump());

    // "vr.zip" is not "VR.zip".
    const Json lower_case = tarnvik_release_data_from_record(
        release_record({asset_record("REFramework.zip", 100), asset_record("vr.zip", 200)}));
    // One wanted asset is not enough: REFramework.zip is there, but without VR.zip the whole
    // signature is null, not a partial one.
    EXPECT_TRUE(get_tarnvik_release_signature(lower_case).is_null());
    EXPECT_TRUE(get_tarnvik_release_signature(Json::object()).is_null());

    // Read back from the state file, with its fields in another order, it is still the same.
    Json reordered = Json::parse(R"({"assets":{"VR.zip":{"digest":null,"updated_at":"2025-03-01T10:00:00Z",
        "size":200},"REFramework.zip":{"size":100,"digest":null,"updated_at":"2025-03-01T10:00:00Z"}},
        "release_name":"Nightly nightly-01","release_tag":"nightly-01"})");
    EXPECT_TRUE(same_tarnvik_signature(reordered, sig));
    // The same tag republished with a new digest is another release.
    EXPECT_FALSE(same_tarnvik_signature(sig, get_tarnvik_release_signature(both_assets("nightly-01", "sha256:ab"))));
    // Two nulls do not match. Otherwise a game with nothing recorded and a release not yet looked
    // up would pass for an equal pair.
    EXPECT_FALSE(same_tarnvik_signature(Json(nullptr), Json(nullptr)));
}

// ---------------------------------------------------------------- update state

struct UpdateCase {
    const char* name;
    bool game = true;
    // False passes a path that does not exist, not an absent path, so the "not detected" row is
    // about a folder that is gone.
    bool root = true;
    // Adds the reframework folder. The loader dinput8.dll is written whichever way this is set.
    bool framework = false;
    // False hands over a null latest signature, as before any lookup.
    bool checked = false;
    const char* installed_tag = nullptr;  // the recorded signature's release
    // Filled in the order state, label, button text, button style, button enabled.
    TarnvikUpdateState expected;
};

// The rows show which condition wins: no game, then no folder, then no lookup, then no framework
// on disk, and only then the comparison of signatures. The disk outranks the record, so a recorded
// nightly-01 without the framework folder is "not_installed". A framework with no record, as when
// copied by hand, counts as an available update because nothing matches the latest signature.
const UpdateCase UPDATE_CASES[] = {
    {"no_game", false, true, true, true, nullptr,
     {"no_game", "Select a game to see Tarnvik update status.", "Install / Update Tarnvik REFramework",
      "Ghost.TButton", false}},
    {"not_detected", true, false, false, true, nullptr,
     {"not_detected", "Game not detected.", "Install / Update Tarnvik REFramework", "Ghost.TButton", false}},
    {"installed_not_checked", true, true, true, false, "nightly-01",
     {"installed_not_checked", "Tarnvik installed. Check GitHub to see if an update is available.",
      "Check Tarnvik for Update First", "Ghost.TButton", false}},
    {"not_installed_not_checked", true, true, false, false, nullptr,
     {"not_installed_not_checked", "Tarnvik not installed. Check GitHub first.", "Check Tarnvik First",
      "Ghost.TButton", false}},
    {"not_installed_though_recorded", true, true, false, true, "nightly-01",
     {"not_installed", "Tarnvik not installed.", "Install Tarnvik REFramework", "Accent.TButton", true}},
    {"current", true, true, true, true, "nightly-01",
     {"current", "Tarnvik installed and current.", "Reinstall Current Tarnvik REFramework", "Ghost.TButton", true}},
    {"copied_by_hand", true, true, true, true, nullptr,
     {"update_available", "Tarnvik update available.", "Update Tarnvik REFramework", "Accent.TButton", true}},
    {"older_release", true, true, true, true, "nightly-00",
     {"update_available", "Tarnvik update available.", "Update Tarnvik REFramework", "Accent.TButton", true}},
};

// A failure names the case, not its bytes.
void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }

// HubTest is already a test fixture, so the parameter comes in through WithParamInterface.
// TestWithParam would bring in a second test base class.
class TarnvikUpdateStateTest : public test::HubTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(TarnvikUpdateStateTest, StateLabelAndButton) {
    const UpdateCase& c = GetParam();
    const auto game = root() / "game";
    std::filesystem::create_directories(game);
    if (c.framework) {
        test::write_file(game / "dinput8.dll", "x");
        std::filesystem::create_directories(game / "reframework");
    } else {
        test::write_file(game / "dinput8.dll", "x");  // the loader alone is no framework
    }
    // The record is written only for rows with a tag. "nightly-00" yields a signature that differs
    // from the latest in both tag and name, which is what makes the older_release row an update.
    HubState state;
    if (c.installed_tag)
        state.object_at("installed_tarnvik")["RE2"] = get_tarnvik_release_signature(both_assets(c.installed_tag));
    // The state as the state file gives it back.
    state = HubState(Json::parse(state.json().dump()));
    // The latest signature is built from the default tag, nightly-01, so a row counts as current
    // only if it recorded that same tag.
    const Json latest = c.checked ? get_tarnvik_release_signature(both_assets()) : Json(nullptr);
    const std::optional<std::string> key = c.game ? std::optional<std::string>("RE2") : std::nullopt;
    // The game folder is created for every row, but a row without a root is given "gone", which
    // this test does not create.
    const std::optional<std::string> root_path =
        c.root ? std::optional<std::string>(path_utf8(game)) : std::optional<std::string>(path_utf8(root() / "gone"));
    const TarnvikUpdateState st = get_tarnvik_update_state(key, root_path, state, latest);
    EXPECT_EQ(st.state, c.expected.state);
    EXPECT_EQ(st.label, c.expected.label);
    EXPECT_EQ(st.button_text, c.expected.button_text);
    EXPECT_EQ(st.button_style, c.expected.button_style);
    EXPECT_EQ(st.button_enabled, c.expected.button_enabled);
}

INSTANTIATE_TEST_SUITE_P(States, TarnvikUpdateStateTest, ::testing::ValuesIn(UPDATE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The card joins two lines: the release label after "Latest: ", then the game's status. The four
// calls cover its choices: no release data, no game, the state's own label, and the renderer text
// that replaces it.
TEST(TarnvikStatusCard, Texts) {
    const Json data = both_assets();
    const TarnvikUpdateState current{"current", "Tarnvik installed and current.", "", "", true};
    // Without release data the card shows one line only, even though a game and its state are
    // passed in.
    EXPECT_EQ(get_tarnvik_status_card_text(std::nullopt, std::string("RE2"), current, false), "Not checked yet");
    EXPECT_EQ(get_tarnvik_status_card_text(data, std::nullopt, std::nullopt, false),
              "Latest: Nightly nightly-01 (nightly-01)\nSelect a game to compare installed status.");
    EXPECT_EQ(get_tarnvik_status_card_text(data, std::string("RE2"), current, false),
              "Latest: Nightly nightly-01 (nightly-01)\nRE2: Tarnvik installed and current.");
    // The last argument is true here, so the label of `current` is left out and the fixed renderer
    // text stands in its place, with the key RE3 in front.
    EXPECT_EQ(get_tarnvik_status_card_text(data, std::string("RE3"), current, true),
              "Latest: Nightly nightly-01 (nightly-01)\nRE3: Upscaler renderer installed. Use the Upscaler setup "
              "path for renderer updates.");
}

// ---------------------------------------------------------------- guide step

struct GuideCase {
    const char* name;
    StandardGuideInput in;
    const char* step;  // nullptr: hidden
    const char* message;
    const char* color;
    // Compared as a whole vector, so the order of the button keys counts too.
    std::vector<std::string> keys;
};

// The positional flags keep the table rows short. Page, archive and upscaler default to false and
// support to true, so a row names only what departs from that, up to the last argument it needs.
StandardGuideInput guide(std::optional<std::string> choice, bool release, bool framework, bool runtime,
                         bool upscaler = false, bool page = false, bool archive = false, bool supported = true) {
    StandardGuideInput in;
    in.upscaler_supported = supported;
    in.renderer_choice = std::move(choice);
    in.release_known = release;
    in.framework_present = framework;
    in.runtime_active = runtime;
    in.upscaler_present = upscaler;
    in.page_opened = page;
    in.archive_chosen = archive;
    return in;
}

// These must stay above the table. Objects with dynamic initialization in one source file are set
// up in order of definition, and the rows copy these strings while the table is being built.
const std::string N = "Normal", U = "Upscaler";
// The number that starts a row's name is the rule it exercises, not the step shown: row 7 shows
// STEP 3. On the Normal path an unknown release comes first, then a missing framework or inactive
// runtime. The Upscaler path is done only when the renderer is present and the runtime active. Row
// 9 has the renderer but no active runtime, so with page and archive both set it still reaches
// STEP 5.
const GuideCase GUIDE_CASES[] = {
    {"1_no_upscaler_support", guide(N, false, false, false, false, false, false, false), nullptr, "", "", {}},
    {"2_no_choice", guide(std::nullopt, true, true, true), "STEP 2", "Choose your renderer path", "accent",
     {"renderer_normal", "renderer_upscaler"}},
    {"3_normal_not_checked", guide(N, false, true, true), "STEP 3", "Check Tarnvik for Update", "accent",
     {"tarnvik_check"}},
    {"4_normal_framework_absent", guide(N, true, false, true), "STEP 4", "Install Normal Renderer", "guide_mid",
     {"tarnvik_install"}},
    {"4_normal_both_runtimes", guide(N, true, true, false), "STEP 4", "Install Normal Renderer", "guide_mid",
     {"tarnvik_install"}},
    {"5_normal_done", guide(N, true, true, true), nullptr, "", "", {}},
    {"6_upscaler_done", guide(U, false, false, true, true), nullptr, "", "", {}},
    {"7_upscaler_page_not_opened", guide(U, true, true, true), "STEP 3", "Open Upscaler Download Page", "accent",
     {"upscaler_open"}},
    {"8_upscaler_no_archive", guide(U, false, false, false, false, true, false), "STEP 4",
     "Detect or select Upscaler zip", "guide_mid", {"upscaler_detect"}},
    {"9_upscaler_install", guide(U, false, false, false, true, true, true), "STEP 5",
     "Install Upscaler / DLSS Renderer", "guide_mid", {"upscaler_install"}},
};

// A failure names the case, not its bytes.
void PrintTo(const GuideCase& c, std::ostream* os) { *os << c.name; }

class StandardGuideTest : public ::testing::TestWithParam<GuideCase> {};

TEST_P(StandardGuideTest, Row) {
    const GuideCase& c = GetParam();
    const GuideStepView v = standard_guided_step(c.in);
    EXPECT_EQ(v.hidden, c.step == nullptr);
    // A hidden row has a null step and blank texts, so there is nothing to compare. What a hidden
    // view holds in its other fields is left open.
    if (!c.step) return;
    EXPECT_EQ(v.step, c.step);
    EXPECT_EQ(v.message, c.message);
    EXPECT_EQ(v.color_role, c.color);
    EXPECT_EQ(v.button_keys, c.keys);
    // The table asks only that a shown step has some detail text. The exact wording is checked
    // separately for two Normal steps.
    EXPECT_FALSE(v.detail.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, StandardGuideTest, ::testing::ValuesIn(GUIDE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Both inputs choose Normal with framework and runtime absent. Only the release flag differs, and
// it moves the guide from the check step to the install step.
TEST(StandardGuide, DetailTexts) {
    EXPECT_EQ(standard_guided_step(guide(N, false, false, false)).detail,
              "Normal Renderer uses Tarnvik's current REFramework release. Check GitHub first.");
    EXPECT_EQ(standard_guided_step(guide(N, true, false, false)).detail,
              "This installs Tarnvik REFramework, lets you choose OpenVR or OpenXR, and places the runtime switcher "
              "in the game folder.");
}

// ---------------------------------------------------------------- presence tests

struct FrameworkPresenceCase {
    const char* name;
    std::vector<std::string> files;
    // Created as directories whatever the name looks like, so a row can put a folder where a DLL
    // is expected.
    std::vector<std::string> dirs;
    // The four expected answers, in the order in which the test body asks them.
    bool framework, upscaler, re4_dlss, morlith;
};

// The framework needs both the loader file and the reframework folder. Either DLSS file is enough
// for the upscaler, while the RE4 test wants the two together: nvngx_dlss.dll alone gives true and
// false, and adding MLPerfPlugin.dll gives true and true. In the last row the names are right but
// belong to folders, and every answer is false.
const FrameworkPresenceCase PRESENCE_CASES[] = {
    {"empty", {}, {}, false, false, false, false},
    {"framework", {"dinput8.dll"}, {"reframework"}, true, false, false, false},
    {"loader_without_folder", {"dinput8.dll"}, {}, false, false, false, false},
    {"folder_without_loader", {}, {"reframework"}, false, false, false, false},
    {"dlss_library_only", {"nvngx_dlss.dll"}, {}, false, true, false, false},
    {"plugin_only", {"MLPerfPlugin.dll"}, {}, false, true, false, false},
    {"both_dlss_files", {"nvngx_dlss.dll", "MLPerfPlugin.dll"}, {}, false, true, true, false},
    {"alternative_renderer", {"dinput8.dll", "MLAFWPlugin.dll"}, {}, false, false, false, true},
    {"renderer_plugin_as_folder", {}, {"MLAFWPlugin.dll", "nvngx_dlss.dll"}, false, false, false, false},
};

// A failure names the case, not its bytes.
void PrintTo(const FrameworkPresenceCase& c, std::ostream* os) { *os << c.name; }

class PresenceTest : public test::HubTest, public ::testing::WithParamInterface<FrameworkPresenceCase> {};

TEST_P(PresenceTest, FilesInTheRoot) {
    const FrameworkPresenceCase& c = GetParam();
    const auto game = root() / "game";
    std::filesystem::create_directories(game);
    // The content is a single "x", so the expected answers rest on the name and kind of an entry,
    // not on what is inside it.
    for (const auto& f : c.files) test::write_file(game / f, "x");
    for (const auto& d : c.dirs) std::filesystem::create_directories(game / d);
    const std::string r = path_utf8(game);
    // All four questions are put to the same folder, so a row also proves what its files must not
    // be mistaken for. The loader with MLAFWPlugin.dll, for instance, is not the framework.
    EXPECT_EQ(is_tarnvik_installed(r), c.framework);
    EXPECT_EQ(is_upscaler_installed(r), c.upscaler);
    EXPECT_EQ(is_re4_dlss_files_present(r), c.re4_dlss);
    EXPECT_EQ(is_morlith_installed(r), c.morlith);
}

INSTANTIATE_TEST_SUITE_P(Folders, PresenceTest, ::testing::ValuesIn(PRESENCE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A separate fixture without a parameter, because these checks are a plain TEST_F and have no
// table row to read.
class PresenceEdgeTest : public test::HubTest {};

TEST_F(PresenceEdgeTest, FileMissingOrEmptyRootAnswersFalse) {
    test::write_file(root() / "afile", "x");
    // Three roots that are no usable folder: an empty string, a regular file and a path that does
    // not exist. The calls must answer false and not throw, since an escaping exception would fail
    // the test as well.
    for (const std::string& r : {std::string(), path_utf8(root() / "afile"), path_utf8(root() / "missing")}) {
        EXPECT_FALSE(is_tarnvik_installed(r));
        EXPECT_FALSE(is_upscaler_installed(r));
        EXPECT_FALSE(is_re4_dlss_files_present(r));
        EXPECT_FALSE(is_morlith_installed(r));
    }
}

}  // namespace
}  // namespace hub
