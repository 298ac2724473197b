/*
 * Finds the newest listed renderer build for RE9 in a GitHub releases list and installs it over an
 * existing VR setup. The list is reduced to one release record with its asset; the same record
 * feeds the signature and the install. The install downloads the asset into a transaction's
 * staging area, unpacks it, picks the required files by name and commits them with a manifest that
 * holds the signature. The framework and the RE9 VR mod must be in place first.
 */
#include "lanes/re/alt_renderer.h"

#include <map>

#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/hosts.h"
#include "core/http.h"
#include "core/install_transaction.h"
#include "core/mod_files.h"
#include "core/verified_download.h"
#include "core/kit_download.h"
#include "lanes/re/re_probes.h"

namespace hub {
namespace {

// Gives a field as text whatever its type: an absent or null field reads as "", a string as
// itself, and another value as its JSON text, so a number 5 becomes "5".
std::string text_of(const Json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

std::string morlith_releases_api_url() { return address_url(MORLITH_RELEASES_API_ADDRESS); }

// Dropping the separators lets differently written names compare alike: "RE9_AFW-v2.zip" becomes
// "re9afwv2zip".
std::string normalize_morlith_asset_name(const std::string& name) {
    std::string out;
    for (char c : ascii_lower(name))
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
    return out;
}

bool is_probable_morlith_asset(const std::string& asset_name, const std::string& tag_name,
                               const std::string& release_name) {
    const std::string asset = normalize_morlith_asset_name(asset_name);
    // The dot is gone after normalizing, so the extension is tested as a plain "zip" ending. The
    // length test comes first because compare() would otherwise start before the text.
    if (asset.size() < 3 || asset.compare(asset.size() - 3, 3, "zip") != 0) return false;
    // The match terms may be spread over the three names, for instance "afw" in the asset and
    // "re9" in the tag. The spaces between the parts keep a term from matching across the end of
    // one name and the start of the next.
    const std::string text =
        asset + " " + normalize_morlith_asset_name(tag_name) + " " + normalize_morlith_asset_name(release_name);
    for (const char* term : MORLITH_MATCH_TERMS)
        if (text.find(term) == std::string::npos) return false;
    return true;
}

// Goes through releases and their assets in list order and answers at the first match, so the
// order of the list decides which build counts as the latest. Malformed entries are passed over;
// when nothing matches, the function throws instead of returning an empty record.
Json morlith_release_data_from_list(const Json& releases) {
    if (releases.is_array())
        for (const Json& release : releases) {
            if (!release.is_object()) continue;
            const Json assets = json_field(release, "assets");
            if (!assets.is_array()) continue;
            const std::string tag = text_of(release, "tag_name"), name = text_of(release, "name");
            for (const Json& asset : assets) {
                if (!asset.is_object() || !is_probable_morlith_asset(text_of(asset, "name"), tag, name)) continue;
                const std::string page = text_of(release, "html_url");
                return {{"release_name", json_field(release, "name")},
                        {"tag_name", json_field(release, "tag_name")},
                        {"published_at", text_of(release, "published_at")},
                        {"html_url", page.empty() ? address_url(MORLITH_RELEASE_PAGE_ADDRESS) : page},
                        {"is_prerelease", json_field(release, "prerelease") == Json(true)},
                        {"body", text_of(release, "body")},
                        {"asset",
                         {{"name", json_field(asset, "name")},
                          {"size", json_field(asset, "size")},
                          {"updated_at", json_field(asset, "updated_at")},
                          {"created_at", json_field(asset, "created_at")},
                          {"digest", json_field(asset, "digest")},
                          {"download_url", json_field(asset, "browser_download_url")},
                          {"download_count", json_field(asset, "download_count")}}}};
            }
        }
    throw HubError("Could not find a matching RE9 AFW zip asset on Morlith's releases page.");
}

Json fetch_latest_morlith_release() { return morlith_release_data_from_list(github_request(morlith_releases_api_url())); }

// Picks the fields that identify one build. A record without an asset object still gives a
// signature, with the asset's fields looked up in an empty object.
Json get_morlith_release_signature(const Json& release_data) {
    if (!release_data.is_object() || release_data.empty()) return nullptr;
    const Json asset = json_field(release_data, "asset").is_object() ? release_data["asset"] : Json::object();
    return {{"tag_name", json_field(release_data, "tag_name")},
            {"asset_name", json_field(asset, "name")},
            {"size", json_field(asset, "size")},
            {"updated_at", json_field(asset, "updated_at")},
            {"digest", json_field(asset, "digest")}};
}

// Everything that can be refused is tested before the commit: the earlier mods, write access, the
// download details and the archive's contents. On success the caller gets the saved manifest, and
// through `held`, when given, the transaction's held files.
Json install_morlith_re9(const Json& release_data, const std::string& game_root_in,
                         const UncheckedFileConsent& confirm_unchecked, std::vector<HeldFile>* held) {
    if (!is_tarnvik_installed(game_root_in) || !is_brannic_re9_installed(game_root_in))
        throw HubError("Install Tarnvik REFramework first, then Brannic's RE9 VR mod, then Morlith.");
    const ValidationResult writable = validate_write_access(game_root_in);
    if (!writable.ok)
        throw HubError("The Hub does not have permission to write to this game folder. Run the app as "
                       "administrator.\n\n" + writable.reason);
    // The record is const, so the key has to be tested before it is indexed: operator[] on a const
    // JSON object must not be given an absent key.
    const Json asset = release_data.is_object() && release_data.contains("asset") && release_data["asset"].is_object()
                           ? release_data["asset"]
                           : Json::object();
    const std::string url = text_of(asset, "download_url"), name = text_of(asset, "name");
    if (url.empty() || name.empty()) throw HubError("The current Morlith release asset is missing download details.");

    const std::string game_root = normalize_path(game_root_in);
    InstallTransaction tx(game_root, MORLITH_COMPONENT_KEY, {"Morlith Renderer", "RE9"});
    // Reduced to the last path component, so a name with folders in it does not choose a place
    // outside the staging folder.
    const std::string file_name = path_utf8(to_path(name).filename());
    const std::string zip = download_into_staging(tx, url, file_name, release_asset_check(asset, confirm_unchecked));
    const std::string root = resolve_effective_source_root(tx.stage_archive(zip, "morlith_extract"));

    // By lower-cased file name; the last in the list's order wins.
    std::map<std::string, std::string> by_name;
    // Flattens the archive: a required file is found in whatever subfolder it lies and whatever
    // the case of its name.
    for (const std::string& rel : list_all_files(root))
        by_name[ascii_lower(path_utf8(to_path(rel).filename()))] = path_utf8(to_path(root) / to_path(rel));
    // The names are collected before the throw, so one message lists each absent file.
    std::string missing;
    for (const char* required : MORLITH_REQUIRED_FILES)
        if (!by_name.count(ascii_lower(required))) missing += (missing.empty() ? "" : ", ") + std::string(required);
    if (!missing.empty()) throw HubError("The downloaded Morlith zip did not contain expected file(s): " + missing);
    // The target is the required name itself, relative to the game root, so the archive's own
    // folders and spelling are not carried over.
    for (const char* required : MORLITH_REQUIRED_FILES) tx.copy_file(by_name[ascii_lower(required)], required);

    InstallTransaction::CommitOptions options;
    // Runs on the manifest as part of the commit, which records the asset's source and signature
    // together with the installed files.
    options.fill_manifest = [&](Json& m) {
        m["asset_name"] = name;
        m["release_name"] = json_field(release_data, "release_name");
        m["release_tag"] = json_field(release_data, "tag_name");
        m["published_at"] = json_field(release_data, "published_at");
        m["installed_from_url"] = url;
        m["source_signature"] = get_morlith_release_signature(release_data);
    };
    tx.remove_ignored_mod_files();
    Json saved = tx.commit(options);
    if (held) *held = tx.held_files();
    return saved;
}

}  // namespace hub
