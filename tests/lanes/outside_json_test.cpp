// Every reader of the release services' and the launchers' JSON, fed a good record with
// one value of the wrong kind at any depth: each answers or refuses with the hub's own
// error, and what it answers can be shown, compared and downloaded from the same way.
#include <gtest/gtest.h>

#include "core/hub_update.h"
#include "core/verified_download.h"
#include "lanes/re/alt_renderer.h"
#include "lanes/re/re_framework.h"
#include "lanes/uevr/afw_builds.h"
#include "lanes/uevr/download_search.h"
#include "lanes/uevr/epic_manifest.h"
#include "lanes/unreal/sh2_profile.h"
#include "lanes/unreal/profile_release.h"
#include "lanes/unreal/unreal_lanes.h"
#include "support/wrong_kinds.h"

namespace hub {
namespace {

using test::expect_answer_or_hub_error;

// The prefix and 64 hex digits give the text the form of a SHA-256 digest. No file is hashed here,
// so only the form matters.
const std::string SHA = "sha256:" + std::string(64, 'a');

// One asset record with a valid value in every field, so that a damaged copy differs from it in a
// known place. The name also ends the download address, which keeps the two in step.
Json asset(const std::string& name) {
    return {{"name", name},
            {"size", 2048},
            {"digest", SHA},
            {"updated_at", "2025-02-01T00:00:00Z"},
            {"created_at", "2025-01-01T00:00:00Z"},
            {"browser_download_url", "https://example.invalid/" + name},
            {"download_count", 3}};
}

// Wraps the assets in a complete release record. Callers pass Json::array explicitly, because a
// bare braced list can be taken for an object.
Json release(const Json& assets) {
    return {{"name", "Nightly 12"},
            {"tag_name", "nightly-12"},
            {"html_url", "https://example.invalid/releases/12"},
            {"published_at", "2025-02-01T00:00:00Z"},
            {"created_at", "2025-01-31T00:00:00Z"},
            {"draft", false},
            {"prerelease", true},
            {"body", "notes"},
            {"assets", assets}};
}

// What a download of the chosen asset reads first; a refusal here is the hub's own.
void read_as_download(const Json& asset_record) {
    // A reader may answer without an asset, so anything but an object is skipped. The result is
    // dropped because only the kind of error matters here.
    if (asset_record.is_object()) release_asset_check(asset_record);
}

// The good record is checked first, as in the tests below. If it were refused from the start,
// every damaged copy would be refused too and the test would pass without reaching the code behind
// the reader.
TEST(OutsideJson, FrameworkReleaseRecord) {
    const Json good = release(Json::array({asset("REFramework.zip"), asset("VR.zip"), asset("Other.zip")}));
    ASSERT_FALSE(get_tarnvik_release_signature(tarnvik_release_data_from_record(good)).is_null());
    // The callback follows the whole path from raw record to signature, label and card text, since
    // a wrong kind may pass the first step and only cause trouble in a later one.
    expect_answer_or_hub_error(good, [&](const Json& record) {
        const Json data = tarnvik_release_data_from_record(record);
        const Json signature = get_tarnvik_release_signature(data);
        // Compares the damaged record's signature with one from the intact record. Either outcome
        // is fine, so the result is ignored; the comparison just has to cope with odd values.
        same_tarnvik_signature(signature, get_tarnvik_release_signature(tarnvik_release_data_from_record(good)));
        get_tarnvik_release_label(data);
        get_tarnvik_status_card_text(data, std::string("RE2"), std::nullopt, false);
        for (const auto& [name, a] : data["assets"].items()) read_as_download(a);
    });
}

// Here the reader gets a list of releases and picks one asset from it, so the damage can hit the
// list, a release or the asset.
TEST(OutsideJson, RendererReleaseList) {
    const Json good = Json::array({release(Json::array({asset("RE9_AFW_v2.zip")}))});
    ASSERT_EQ(morlith_release_data_from_list(good)["asset"]["name"], "RE9_AFW_v2.zip");
    expect_answer_or_hub_error(good, [](const Json& list) {
        const Json data = morlith_release_data_from_list(list);
        get_morlith_release_signature(data);
        read_as_download(json_field(data, "asset"));
    });
}

TEST(OutsideJson, AfwBuildLookup) {
    const Json good = Json::array({release(Json::array({asset("UEVR-nightly_AFW_800.zip")}))});
    ASSERT_TRUE(pick_latest_morlith_uevr_afw_asset("SH2", good).resolved);
    expect_answer_or_hub_error(good, [](const Json& list) {
        // Writing the answer out as text touches every value it carries, including any taken over
        // from the damaged list.
        pick_latest_morlith_uevr_afw_asset("SH2", list).to_json().dump();
    });
}

// Runs the same check on two pickers: one is told by the lane's spec what to look for, the other
// works for SH2 alone.
TEST(OutsideJson, ProfileLookups) {
    // The lookup returns a pointer that is used at once, so the key has to be one of the known
    // lanes.
    const UnrealLaneSpec& returnal = *find_unreal_lane("RETURNAL");
    const Json unreal = Json::array({release(Json::array({asset("Returnal-Win64-Shipping.zip")}))});
    ASSERT_TRUE(pick_latest_profile_release(returnal, unreal).resolved);
    expect_answer_or_hub_error(unreal, [&](const Json& list) {
        pick_latest_profile_release(returnal, list).to_json().dump();
    });

    const Json sh2 = Json::array({release(Json::array({asset(SH2_PROFILE_ZIP_NAME)}))});
    ASSERT_TRUE(pick_latest_sh2_profile_release(sh2).resolved);
    expect_answer_or_hub_error(sh2, [](const Json& list) { pick_latest_sh2_profile_release(list).to_json().dump(); });
}

TEST(OutsideJson, ManualBuildRelease) {
    const Json good = release(Json::array({asset("UEVR.zip"), asset("notes.txt")}));
    ASSERT_TRUE(find_release_asset(good, std::string("UEVR.zip"), std::nullopt));
    expect_answer_or_hub_error(good, [](const Json& record) {
        // The first pass asks for an exact file name. The second gives none, which leaves the name
        // hint and the .zip ending to decide, so both ways of choosing meet the damaged record.
        for (const auto& exact : {std::optional<std::string>("UEVR.zip"), std::optional<std::string>()})
            if (const auto found = find_release_asset(record, exact, std::string("uevr"), {".zip"}))
                read_as_download(*found);
    });
}

TEST(OutsideJson, HubUpdateManifest) {
    Json good = Json::object();
    // Filling from the field list means that a field added there is covered here without an edit.
    // The version and the address are replaced after the loop, since placeholder text would not do
    // for them.
    for (const char* field : HUB_UPDATE_MANIFEST_FIELDS) good[field] = std::string("value of ") + field;
    good["latest_version"] = "0.9.70";
    good["download_url"] = "https://example.invalid/ZOVOZEROV-AZ-IZO-0.9.70.zip";
    ASSERT_EQ(reduce_hub_update_manifest(good, "u")["latest_version"], "0.9.70");
    expect_answer_or_hub_error(good, [](const Json& document) {
        // The address and file name are read from the reduced manifest, not from the raw document,
        // so this also checks that the reduced form is fit for them.
        const Json manifest = reduce_hub_update_manifest(document, "u");
        get_hub_update_url(manifest);
        get_expected_hub_update_zip_filename(manifest);
    });
}

TEST(OutsideJson, EpicLauncherFiles) {
    const Json item = {{"DisplayName", "Hogwarts Legacy"}, {"AppName", "fa4240e57a3c46b39f169041b7811293"},
                       {"InstallLocation", "C:/Games/Hogwarts Legacy"}, {"LaunchExecutable", "HogwartsLegacy.exe"},
                       {"CatalogItemId", "1"}};
    const Json installed = {{"InstallationList", Json::array({item})}};
    // Shared by both checks below. ArtifactId is not in the sample item, so the search text is
    // also built with a field that is absent.
    const auto read_entry = [](const Json& entry) {
        epic_field(entry, "InstallLocation");
        epic_holds_any(epic_haystack(entry, {"DisplayName", "AppName", "ArtifactId", "LaunchExecutable"}),
                       {"hogwarts legacy"});
    };
    ASSERT_EQ(epic_field(item, "InstallLocation"), "C:/Games/Hogwarts Legacy");
    // The item is damaged first on its own and then inside the installation list, where the list
    // and the document around it can be of the wrong kind too.
    expect_answer_or_hub_error(item, read_entry);
    expect_answer_or_hub_error(installed, [&](const Json& doc) {
        // The document may no longer be an object and the list may be missing or not an array.
        // Each case ends in no entries being read, which counts as an answer.
        const Json* list = doc.is_object() ? epic_field_value(doc, "InstallationList") : nullptr;
        if (list && list->is_array())
            for (const Json& entry : *list) read_entry(entry);
    });
}

}  // namespace
}  // namespace hub
