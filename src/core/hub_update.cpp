/*
 * Handles the hub's own update up to a checked ZIP. The manifest is fetched, parsed and reduced to
 * an object of texts, and the later steps read it through manifest_field, so a missing field and
 * an empty one look alike. The expected ZIP name derived from it drives the search of the
 * Downloads folder, the check of a saved choice and the first tests of the validation. Validation
 * throws HubError with a message for the user, while the search and the saved-path test turn
 * failures into "nothing" or false. No state is held here; the remembered ZIP path lives in the
 * HubState passed in.
 */
#include "core/addresses.h"
#include "core/hub_update.h"

#include <QUrl>
#include <algorithm>
#include <memory>
#include <system_error>
#include <vector>

#include "core/app_paths.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/file_probe.h"
#include "core/hosts.h"
#include "core/http.h"
#include "core/registry.h"
#include "core/zip_archive.h"
#include "platform/platform.h"

namespace hub {
namespace {

// Names of the archive's entries that are not folders; raises with the reader's error.
std::vector<std::string> list_zip_files(const std::string& path) {
    // The reader's own exception becomes a HubError with the same reason, so callers of the
    // validation get an unreadable archive as the same type as a failed check.
    try {
        return ZipArchive(path).file_names();
    } catch (const ZipOpenError& e) {
        throw HubError(e.reason());
    }
}

}  // namespace

std::string trim_text(const std::string& text) { return std::string(trim_whitespace(text)); }

// The order of the tests matters: numbers and booleans are dealt with before empty(), which by
// then only has arrays and objects left to judge. The text "0" stays "0", while the number 0 gives
// "". A filled array or object becomes its JSON text, so [1,2] gives "[1,2]".
std::string hub_update_manifest_value_text(const Json& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return trim_text(value.get<std::string>());
    if (value.is_boolean()) return value.get<bool>() ? "true" : "";
    if (value.is_number_integer() || value.is_number_unsigned()) {
        return value == 0 ? std::string() : value.dump();
    }
    if (value.is_number_float()) return value.get<double>() == 0.0 ? std::string() : value.dump();
    if (value.empty()) return {};
    return trim_text(value.dump());
}

// The object test comes first because find with a key is meant for objects; an array or null
// manifest therefore reads as having no fields.
std::string manifest_field(const Json& manifest, const char* field) {
    if (!manifest.is_object()) return {};
    const auto it = manifest.find(field);
    return it == manifest.end() ? std::string() : hub_update_manifest_value_text(*it);
}

// Each listed field ends up in the record as a text, "" when the document lacks it, so readers
// need no type checks. Fields outside the list are dropped. A latest_version of null, false or 0
// also reduces to "" and is refused like a missing one.
Json reduce_hub_update_manifest(const Json& document, const std::string& manifest_url) {
    if (!document.is_object()) throw HubError("The Hub update manifest was not a valid JSON object.");
    Json out = Json::object();
    for (const char* field : HUB_UPDATE_MANIFEST_FIELDS) out[field] = manifest_field(document, field);
    if (out["latest_version"].get<std::string>().empty()) {
        throw HubError("The Hub update manifest is missing latest_version.");
    }
    out["manifest_url"] = manifest_url;
    return out;
}

Json fetch_hub_update_manifest() {
    HttpRequest request;
    request.url = address_url(HUB_UPDATE_MANIFEST_ADDRESS);
    if (request.url.empty()) throw HubError(unset_address_message("the hub's update information"));
    request.headers = {{"User-Agent", APP_TITLE}, {"Accept", "application/json,*/*"}};
    request.timeout = std::chrono::seconds(30);
    const HttpResponse response = http_get(request);
    Json document;
    // Parser errors are turned into HubError here; what http_get throws passes through unchanged.
    try {
        document = Json::parse(response.body);
    } catch (const Json::exception& e) {
        throw HubError(e.what());
    }
    return reduce_hub_update_manifest(document, request.url);
}

bool is_safe_hub_update_download_url(const std::string& url) {
    if (url.empty()) return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    return parsed.isValid() && parsed.scheme().compare("https", Qt::CaseInsensitive) == 0 &&
           !parsed.host().isEmpty();
}

// A refused download_url raises nothing; the fallback page is used in silence, so a typing error
// in the manifest shows only as a different page opening.
std::string get_hub_update_url(const Json& manifest) {
    const std::string url = manifest_field(manifest, "download_url");
    if (is_safe_hub_update_download_url(url)) return url;
    return address_url(HUB_UPDATE_PAGE_ADDRESS);
}

// The version goes into the name as written in the manifest, so "v1.4" gives a name ending in
// "v1.4.zip". An empty result means the name is unknown, and callers must treat that case apart
// from a mismatch.
std::string get_expected_hub_update_zip_filename(const Json& manifest) {
    const std::string named = manifest_field(manifest, "zip_filename");
    if (!named.empty()) return named;
    const std::string version = manifest_field(manifest, "latest_version");
    if (!version.empty()) return std::string(HUB_UPDATE_ZIP_PREFIX) + version + ".zip";
    return {};
}

// With "Hub-1.4.zip" expected, the stem is "Hub-1.4", so "hub-1.4 (2).zip" matches through the
// prefix "Hub-1.4 (", while "Hub-1.4.1.zip" does not. The space and bracket keep longer version
// numbers from matching. Nothing after the bracket is looked at.
bool hub_update_zip_name_matches(const std::string& filename, const std::string& expected) {
    if (expected.empty()) return false;
    if (iequals(filename, expected)) return true;
    const std::string stem = path_utf8(to_path(expected).stem());
    return istarts_with(filename, stem + " (");
}

// The exact name wins at once, even when a numbered copy is newer. Only without it is the folder
// listed, without entering subfolders, and the matching ZIP with the latest write time is taken.
std::optional<std::string> find_downloaded_hub_update_zip(const Json& manifest) {
    try {
        const std::string expected = get_expected_hub_update_zip_filename(manifest);
        if (expected.empty()) return std::nullopt;
        const fs::path downloads = to_path(get_user_downloads_dir());
        if (!path_is_dir(downloads)) return std::nullopt;
        const fs::path exact = downloads / to_path(expected);
        if (path_is_file(exact)) return normalize_path(path_utf8(exact));

        std::optional<fs::path> best;
        fs::file_time_type best_time{};
        std::error_code ec;
        for (fs::directory_iterator it(downloads, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code fec;
            if (!it->is_regular_file(fec)) continue;
            const std::string name = path_utf8(it->path().filename());
            if (!iends_with(name, ".zip") || !hub_update_zip_name_matches(name, expected)) continue;
            const auto t = fs::last_write_time(it->path(), fec);
            // A file that vanishes or cannot be read between the listing and this call is passed
            // over rather than ending the search.
            if (fec) continue;
            if (!best || t > best_time) {
                best = it->path();
                best_time = t;
            }
        }
        // An error part way through the listing discards the match found so far, since a newer
        // copy may not have been reached.
        if (ec || !best) return std::nullopt;
        return normalize_path(path_utf8(*best));
    } catch (...) {
        return std::nullopt;
    }
}

Json HubUpdateZipValidation::to_json() const {
    return Json{{"zip_path", zip_path},         {"filename", filename}, {"latest_version", latest_version},
                {"exe_name", exe_name},         {"sha256", sha256},     {"file_count", file_count}};
}

// The colon is refused as well because on Windows it marks a drive, as in "C:hub.exe", or an
// alternate data stream.
bool is_bare_file_name(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of("/\\:") == std::string::npos;
}

// The checks run from cheap to costly: existence, extension, name, digest, then the archive's
// contents. The archive is opened only after its digest matches, so the ZIP reader does not get a
// file the manifest does not vouch for. When no expected name can be derived, the name test is
// skipped but the digest is still required.
HubUpdateZipValidation validate_hub_update_zip(const std::string& zip_path, const Json& manifest) {
    const std::string path = normalize_path(zip_path);
    if (trim_text(zip_path).empty() || !path_is_file(to_path(path))) {
        throw HubError("The selected Hub update ZIP was not found.");
    }
    const std::string filename = path_utf8(to_path(path).filename());
    if (!iends_with(filename, ".zip")) throw HubError("The selected Hub update file is not a ZIP file.");

    const std::string expected = get_expected_hub_update_zip_filename(manifest);
    if (!expected.empty() && !hub_update_zip_name_matches(filename, expected)) {
        throw HubError("That ZIP does not match the filename listed in the Hub update manifest.\n\nExpected: " +
                       expected + "\nSelected: " + filename);
    }

    // The program inside is started after the install, so an unverifiable ZIP is refused.
    const std::string expected_sha = ascii_lower(manifest_field(manifest, "sha256"));
    if (!is_sha256_hex(expected_sha)) {
        throw HubError(
            "The Hub update manifest does not list a valid SHA-256 digest for the update ZIP, so the ZIP "
            "cannot be verified and will not be installed.");
    }
    // Both digests are lower-cased, so a manifest that lists upper-case hex still matches.
    const std::string actual_sha = ascii_lower(sha256_file(path));
    if (actual_sha != expected_sha) {
        throw HubError("The selected Hub update ZIP failed the SHA-256 check.\n\nExpected: " + expected_sha +
                       "\nActual:   " + actual_sha);
    }

    const std::vector<std::string> files = list_zip_files(path);

    const std::string exe_name = manifest_field(manifest, "exe_name");
    // Without an exe_name the contents are not searched here, and the result carries "" for it.
    if (!exe_name.empty()) {
        if (!is_bare_file_name(exe_name)) {
            throw HubError("The Hub update manifest names an unsafe Hub executable (" + exe_name +
                           "); it must be a plain file name.");
        }
        const std::string want = ascii_lower(exe_name);
        // The name may sit in a subfolder but must be a whole path part. With "hub.exe" wanted,
        // "App\Hub.exe" becomes "app/hub.exe": its last 7 characters match and the character
        // before them, index 11 - 7 - 1 = 3, is '/'. "myhub.exe" has 'y' there and is refused. The
        // size test keeps that index from going below zero.
        const bool found = std::any_of(files.begin(), files.end(), [&](const std::string& raw) {
            std::string n = ascii_lower(raw);
            std::replace(n.begin(), n.end(), '\\', '/');
            return n == want || (n.size() > want.size() && n.compare(n.size() - want.size(), want.size(), want) == 0 &&
                                 n[n.size() - want.size() - 1] == '/');
        });
        if (!found) {
            throw HubError(
                "The selected ZIP opened, but it does not contain the expected Hub executable.\n\nExpected EXE: " +
                exe_name);
        }
    }

    HubUpdateZipValidation v;
    v.zip_path = path;
    v.filename = filename;
    v.latest_version = manifest_field(manifest, "latest_version");
    v.exe_name = exe_name;
    v.sha256 = actual_sha;
    v.file_count = files.size();
    return v;
}

// Only existence and name are compared, not the digest, so a match here does not replace
// validate_hub_update_zip before an install. When the manifest gives no expected name, an existing
// file is enough.
bool saved_hub_update_zip_matches_manifest(const std::string& zip_path, const Json& manifest) {
    try {
        if (zip_path.empty() || !path_is_file(to_path(zip_path))) return false;
        const std::string expected = get_expected_hub_update_zip_filename(manifest);
        if (expected.empty()) return true;
        return hub_update_zip_name_matches(path_utf8(to_path(zip_path).filename()), expected);
    } catch (...) {
        return false;
    }
}

std::string get_saved_hub_update_zip_path(HubState& state, const Json& manifest, bool clear_invalid) {
    if (!state.json().is_object()) return {};
    const Json* saved = state.find(SELECTED_HUB_UPDATE_ZIP_KEY);
    const std::string raw = saved ? hub_update_manifest_value_text(*saved) : std::string();
    if (raw.empty()) return {};
    std::string path;
    // A stored text that cannot be normalised is handled like a stale one: path stays empty and
    // the value may be cleared below.
    try {
        path = normalize_path(raw);
    } catch (...) {
        path.clear();
    }
    if (!path.empty() && saved_hub_update_zip_matches_manifest(path, manifest)) return path;
    // This changes the caller's state in memory only. Pass clear_invalid as false when merely
    // looking, for instance when the ZIP may be on a drive that is not connected just now.
    if (clear_invalid) state.set(SELECTED_HUB_UPDATE_ZIP_KEY, nullptr);
    return {};
}

}  // namespace hub
