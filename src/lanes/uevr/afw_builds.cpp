/*
 * Looks up the newest Morlith UEVR AFW package on GitHub, checks a downloaded zip against it, and
 * installs, removes or starts that build in a folder under the game root. The game key selects a
 * package family, and the family selects the asset prefix and the cache entry, so games of one
 * family share a lookup. The lookup result feeds the download note and the zip check, which falls
 * back to the prefix when no exact name is known. The zip check in turn guards the download
 * search, the install and the cleanup. The cache is the only shared state and is reached under its
 * mutex.
 */
#include "lanes/uevr/afw_builds.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>

#include "core/addresses.h"
#include "core/adopted_folder.h"
#include "core/app_paths.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/hosts.h"
#include "core/http.h"
#include "core/ignored_failure.h"
#include "core/json_file.h"
#include "core/zip_archive.h"
#include "lanes/uevr/download_search.h"
#include "lanes/uevr/uevr_components.h"
#include "lanes/uevr/uevr_detect.h"
#include "lanes/uevr/uevr_probes.h"
#include "platform/platform.h"

namespace hub {

namespace {

// Written by the lookups (on workers), read by refreshes and installs: one lock.
std::mutex g_cache_mutex;
// Holds failed lookups as well as successful ones, so an entry does not mean that a package was
// found; look at its `resolved` and `asset_name`.
std::map<std::string, MorlithAfwRelease> g_cache;  // by package type

// Null both for an unknown game and for a known one without AFW, so callers need a single test for
// "AFW applies here".
const UevrComponentValues* afw_row(const std::string& game_key) {
    const UevrComponentValues* row = find_uevr_component(game_key);
    return row && row->afw ? row : nullptr;
}

// A missing key, a JSON null, another type and blank text all come back as an empty string, so the
// callers need only one emptiness test and cannot hit a type error.
std::string trimmed_text(const Json& record, const char* key) {
    if (!record.is_object()) return {};
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string()) return {};
    return std::string(trim_whitespace(it->get<std::string>()));
}

// The second key is used also when the first is present but null or blank.
std::string first_text(const Json& record, const char* a, const char* b) {
    const std::string first = trimmed_text(record, a);
    return first.empty() ? trimmed_text(record, b) : first;
}

// Type, prefix and page are filled in even on failure: the type is the cache key that store()
// uses, and the prefix still lets the user be told what to download.
MorlithAfwRelease unresolved(const std::string& game_key, const std::string& error) {
    MorlithAfwRelease r;
    r.package_type = get_morlith_uevr_afw_package_type(game_key);
    r.asset_prefix = get_morlith_uevr_afw_asset_prefix(game_key);
    r.release_page = morlith_uevr_afw_release_page();
    r.error = error;
    return r;
}

// Returns a copy made under the lock, so the caller can keep using it while another thread
// replaces or clears the entry.
std::optional<MorlithAfwRelease> cached(const std::string& package_type) {
    std::lock_guard<std::mutex> lock(g_cache_mutex);
    const auto it = g_cache.find(package_type);
    if (it == g_cache.end()) return std::nullopt;
    return it->second;
}

void store(const MorlithAfwRelease& record) {
    std::lock_guard<std::mutex> lock(g_cache_mutex);
    g_cache[record.package_type] = record;
}

// Empty text is not a number here, and only ASCII digits count, whatever the locale.
bool all_digits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// "<stem> (<digits>).zip", letter case ignored: a browser's second copy of the download.
bool is_browser_copy_name(const std::string& name, const std::string& asset_name) {
    // Keeps the subtraction below from wrapping around; the last four characters are taken to be
    // ".zip".
    if (asset_name.size() < 4) return false;
    const std::string stem = ascii_lower(asset_name.substr(0, asset_name.size() - 4));
    const std::string lower = ascii_lower(name);
    if (lower.rfind(stem + " (", 0) != 0 || !iends_with(lower, ").zip")) return false;
    // Cuts out what lies between " (" and ").zip". For asset "abc.zip" and file "abc (2).zip" the
    // stem has 3 characters and the name 11, so from is 5, to is 6 and the text is "2". With "abc
    // ().zip" both are 5 and the name is refused.
    const std::size_t from = stem.size() + 2, to = lower.size() - 5;
    return to > from && all_digits(lower.substr(from, to - from));
}

}  // namespace

std::string morlith_uevr_afw_releases_api_url() { return address_url(MORLITH_UEVR_AFW_RELEASES_API_ADDRESS); }
std::string morlith_uevr_afw_release_page() { return address_url(MORLITH_UEVR_AFW_RELEASE_PAGE_ADDRESS); }

Json MorlithAfwRelease::to_json() const {
    Json out = Json::object();
    out["package_type"] = package_type;
    out["asset_prefix"] = asset_prefix;
    out["asset_name"] = asset_name;
    out["download_url"] = download_url;
    out["release_page"] = release_page;
    out["release_tag"] = release_tag;
    // Timestamps that were not set are left out of the object instead of being written as null, so
    // a reader must allow for the missing keys.
    if (release_published_at) out["release_published_at"] = *release_published_at;
    if (asset_updated_at) out["asset_updated_at"] = *asset_updated_at;
    out["resolved"] = resolved;
    out["error"] = error;
    return out;
}

// ---------------------------------------------------------------- per-game values

std::string get_morlith_uevr_afw_package_type(const std::string& game_key) {
    // Only a row that names the Wellsby family gets that package; an unknown game or one without
    // AFW falls to the standard type, so this answer does not show that the game is supported.
    const UevrComponentValues* row = afw_row(game_key);
    return row && row->afw_family == AfwFamily::Wellsby ? MORLITH_UEVR_AFW_PACKAGE_WELLSBY
                                                        : MORLITH_UEVR_AFW_PACKAGE_STANDARD;
}

std::string get_morlith_uevr_afw_asset_prefix(const std::string& game_key) {
    return get_morlith_uevr_afw_package_type(game_key) == MORLITH_UEVR_AFW_PACKAGE_WELLSBY
               ? MORLITH_UEVR_AFW_WELLSBY_ASSET_PREFIX
               : MORLITH_UEVR_AFW_STANDARD_ASSET_PREFIX;
}

// An unknown key is shown as it stands, and an empty one as "Game", so messages and folder names
// built from the label have text to work with.
std::string morlith_uevr_afw_game_label(const std::string& game_key) {
    if (const auto* row = afw_row(game_key)) return row->label;
    return game_key.empty() ? "Game" : game_key;
}

std::string morlith_uevr_afw_state_prefix(const std::string& game_key) {
    return game_key.empty() ? "game" : ascii_lower(game_key);
}

// The fallback is a phrase for a sentence, not an executable name, so it cannot be used to match a
// running process.
std::string morlith_uevr_afw_target_process(const std::string& game_key) {
    if (const auto* row = afw_row(game_key)) return row->target_process;
    return "the game's shipping process";
}

// ---------------------------------------------------------------- resolution

MorlithAfwRelease pick_latest_morlith_uevr_afw_asset(const std::string& game_key, const Json& releases) {
    // An API error usually arrives as a JSON object instead of a list. The lookup also passes a
    // plain string here when the body cannot be parsed, so both cases end in this one message.
    if (!releases.is_array()) return unresolved(game_key, "GitHub returned an unexpected releases response.");
    const std::string prefix = get_morlith_uevr_afw_asset_prefix(game_key);
    std::optional<MorlithAfwRelease> best;
    for (const Json& release : releases) {
        if (!release.is_object()) continue;
        const auto draft = release.find("draft");
        // Only drafts are skipped. The prerelease flag is not read, so a prerelease can be chosen
        // as the latest.
        if (draft != release.end() && draft->is_boolean() && draft->get<bool>()) continue;
        const std::string published = first_text(release, "published_at", "created_at");
        const auto assets = release.find("assets");
        if (assets == release.end() || !assets->is_array()) continue;
        for (const Json& asset : *assets) {
            if (!asset.is_object()) continue;
            const std::string name = trimmed_text(asset, "name");
            // The prefix is what separates the two families, since one release may carry packages
            // for both.
            if (!istarts_with(name, prefix) || !iends_with(name, ".zip")) continue;
            MorlithAfwRelease c;
            c.package_type = get_morlith_uevr_afw_package_type(game_key);
            c.asset_prefix = prefix;
            c.asset_name = name;
            c.download_url = trimmed_text(asset, "browser_download_url");
            c.release_page = trimmed_text(release, "html_url");
            if (c.release_page.empty()) c.release_page = morlith_uevr_afw_release_page();
            c.release_tag = first_text(release, "tag_name", "name");
            if (c.release_tag.empty()) c.release_tag = "latest";
            c.release_published_at = published;
            c.asset_updated_at = first_text(asset, "updated_at", "created_at");
            c.resolved = true;
            // Orders by release date, then asset date, then name. GitHub's timestamps are ISO 8601
            // in UTC, so comparing them as text follows time: "2024-02-01T00:00:00Z" beats
            // "2024-01-31T23:00:00Z". The tuple holds references into the record, and both
            // optionals must be set, as they are for each candidate above.
            const auto key = [](const MorlithAfwRelease& r) {
                return std::tie(*r.release_published_at, *r.asset_updated_at, r.asset_name);
            };
            if (!best || key(c) > key(*best)) best = c;  // a full tie keeps the earlier one
        }
    }
    if (!best) return unresolved(game_key, "No current Morlith AFW ZIP beginning with " + prefix + " was found.");
    return *best;
}

// The answer comes from the cache unless a refresh is forced. No lock is held during the request,
// so two workers may look up the same family at once, and the one that stores last wins.
MorlithAfwRelease resolve_latest_morlith_uevr_afw_asset(const std::string& game_key, bool force_refresh) {
    const std::string type = get_morlith_uevr_afw_package_type(game_key);
    if (!force_refresh)
        if (auto hit = cached(type)) return *hit;
    MorlithAfwRelease result;
    try {
        HttpRequest request;
        request.url = morlith_uevr_afw_releases_api_url();
        request.headers = {{"Accept", GITHUB_ACCEPT},
                           {"User-Agent", MORLITH_UEVR_AFW_USER_AGENT},
                           {"X-GitHub-Api-Version", GITHUB_API_VERSION}};
        request.timeout = MORLITH_UEVR_AFW_LOOKUP_TIMEOUT;
        const HttpResponse response = http_get(request);
        // Text that does not parse is replaced by a JSON string, which the picker rejects because
        // it is not an array.
        const auto body = parse_json_text(response.body);
        result = pick_latest_morlith_uevr_afw_asset(game_key,
                                                    body ? *body : Json("GitHub returned an unexpected releases response."));
    } catch (const std::exception& e) {
        // Network and address errors become an unresolved record carrying the message, so callers
        // read `error` instead of catching.
        result = unresolved(game_key, e.what());
    }
    // Failures are stored too, replacing any earlier record of the family. Later unforced calls
    // return that failure without a new request until a refresh is forced or the cache is cleared.
    store(result);
    return result;
}

// Without `resolve_latest` this does no network work: it gives whatever the cache holds, or an
// unresolved record saying that no lookup was made.
MorlithAfwRelease get_morlith_uevr_afw_metadata(const std::string& game_key, bool resolve_latest) {
    if (resolve_latest) return resolve_latest_morlith_uevr_afw_asset(game_key, false);
    if (auto hit = cached(get_morlith_uevr_afw_package_type(game_key))) return *hit;
    return unresolved(game_key, MORLITH_UEVR_AFW_NOT_RESOLVED);
}

// A lookup already under way is not cancelled and will store its result after the clear.
void clear_morlith_uevr_afw_resolution_cache() {
    std::lock_guard<std::mutex> lock(g_cache_mutex);
    g_cache.clear();
}

// With no known asset the result is the prefix followed by a literal "<latest>.zip". That is text
// for the user: Windows does not allow angle brackets in file names, so it cannot be searched for.
std::string morlith_uevr_afw_expected_file_name(const std::string& game_key, const MorlithAfwRelease& metadata) {
    if (!metadata.asset_name.empty()) return metadata.asset_name;
    const std::string prefix =
        metadata.asset_prefix.empty() ? get_morlith_uevr_afw_asset_prefix(game_key) : metadata.asset_prefix;
    return prefix + "<latest>.zip";
}

std::string get_morlith_uevr_afw_download_note(const std::string& game_key,
                                               const std::optional<MorlithAfwRelease>& metadata) {
    // A record passed in is used as it is, which lets the note match what the caller already
    // shows; otherwise the current metadata is fetched here.
    const MorlithAfwRelease record = metadata ? *metadata : get_morlith_uevr_afw_metadata(game_key);
    std::string note = "- The Morlith UEVR release page will open.\n";
    if (record.resolved && !record.asset_name.empty()) {
        note += "- The Hub found the latest matching package: " + record.asset_name + ".\n";
    } else {
        const std::string prefix =
            record.asset_prefix.empty() ? get_morlith_uevr_afw_asset_prefix(game_key) : record.asset_prefix;
        note += "- The Hub could not confirm the current exact filename automatically.\n";
        note += "- On the newest release, download the ZIP whose name begins with: " + prefix + "\n";
    }
    // The family advice follows the game key, not the record, so it is given even when the lookup
    // failed.
    if (get_morlith_uevr_afw_package_type(game_key) == MORLITH_UEVR_AFW_PACKAGE_WELLSBY) {
        note += "- This game uses the Wellsby AFW package family.\n";
        note += "- Enable Bootstrap as well as AFW and Ghosting Fix inside UEVR.\n";
    } else {
        note += "- This game uses the standard UEVR Nightly AFW package family.\n";
        note += "- Do not download the Wellsby package unless the Hub specifically identifies the game as requiring it.\n";
    }
    return note;
}

// ---------------------------------------------------------------- files

std::string get_morlith_uevr_afw_root(const std::string& game_root) {
    // An empty result means "no usable folder". The marker and injector paths pass it on, because
    // joining a file name to an empty folder would give a path relative to the working directory.
    if (game_root.empty()) return {};
    try {
        return normalize_path(path_utf8(to_path(normalize_path(game_root)) / MORLITH_UEVR_AFW_FOLDER_NAME));
    } catch (...) {
        return {};
    }
}

std::string get_morlith_uevr_afw_marker_path(const std::string& game_root) {
    const std::string dir = get_morlith_uevr_afw_root(game_root);
    return dir.empty() ? std::string() : path_utf8(to_path(dir) / MORLITH_UEVR_AFW_MARKER_FILE);
}

std::string get_morlith_uevr_afw_injector_path(const std::string& game_root) {
    const std::string dir = get_morlith_uevr_afw_root(game_root);
    return dir.empty() ? std::string() : path_utf8(to_path(dir) / MORLITH_UEVR_AFW_INJECTOR_EXE);
}

// The label is part of the text, so the marker written for one game differs from that of another.
std::string morlith_uevr_afw_marker_text(const std::string& game_key) {
    return "Installed by ORVANDEL'S VR HUB for " + morlith_uevr_afw_game_label(game_key) +
           " Morlith UEVR AFW manual injection.\n";
}

// Bundles what the shared UEVR build functions need: folder, marker file name, marker text and
// required files. Install, removal and launch all build it here, so they agree on the folder. The
// path depends on the game root alone; the key affects only the marker text.
UevrBuildFolder morlith_uevr_afw_build_folder(const std::string& game_key, const std::string& game_root) {
    return {get_morlith_uevr_afw_root(game_root), MORLITH_UEVR_AFW_MARKER_FILE, morlith_uevr_afw_marker_text(game_key),
            MORLITH_UEVR_AFW_REQUIRED_FILES};
}

// The game must have AFW before the folder is examined, so a valid UEVR game without AFW is still
// refused.
bool validate_morlith_uevr_afw_game_root(const std::string& game_key, const std::string& game_root) {
    return afw_row(game_key) && validate_uevr_lane_root(game_key, game_root);
}

// Checks the name first, then the contents. A known asset name must match apart from letter case
// or a browser's copy number; otherwise the family prefix is enough. The outcome therefore depends
// on what the lookup has found: an older package can pass before the lookup and be refused after
// it.
ValidationResult looks_like_morlith_uevr_afw_zip(const std::string& path, const std::string& game_key) {
    try {
        if (path.empty() || !path_is_file(to_path(path)) || !iends_with(path, ".zip"))
            return {false, "The selected Morlith UEVR AFW file is not a ZIP file."};
        const std::string name = ascii_lower(path_utf8(to_path(path).filename()));
        const MorlithAfwRelease record = get_morlith_uevr_afw_metadata(game_key);
        const std::string asset(trim_whitespace(record.asset_name));
        if (!asset.empty()) {
            if (!iequals(name, asset) && !is_browser_copy_name(name, asset))
                return {false, "The latest Morlith UEVR AFW ZIP must be named " + asset + "."};
        } else {
            const std::string game_prefix = get_morlith_uevr_afw_asset_prefix(game_key);
            const std::string prefix = record.asset_prefix.empty() ? game_prefix : record.asset_prefix;
            // Four characters stand for ".zip", so at least one more must follow the prefix. With
            // a prefix of 10 characters, a name of 14 is refused and one of 15 goes on to the next
            // test.
            if (!istarts_with(name, prefix) || name.size() <= prefix.size() + 4 || !iends_with(name, ".zip"))
                return {false, "Select the Morlith AFW ZIP whose name begins with " + game_prefix + "."};
        }
        // A matching name proves nothing about the contents, so the required files must be found
        // in the archive as well.
        return zip_holds_files(path, MORLITH_UEVR_AFW_REQUIRED_FILES, "The Morlith UEVR AFW ZIP could not be read: ",
                               "The ZIP does not look like Morlith's UEVR AFW Nightly package. It should contain "
                               "UEVRInjector.exe, UEVRBackend.dll, and MLAFWPlugin.dll.");
    } catch (const std::exception& e) {
        // Reporting the failure as a result lets the search move past an unreadable file and the
        // install show the reason.
        return {false, std::string("The Morlith UEVR AFW ZIP could not be read: ") + e.what()};
    }
}

std::string morlith_uevr_afw_label_slug(const std::string& label) {
    std::string slug;
    bool dash = false;
    for (const char c : ascii_lower(label)) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            // The dash is written only when another letter or digit follows, so runs of other
            // characters collapse and none is left at either end: "My Game: 2!" becomes
            // "my-game-2". Bytes outside ASCII count as separators.
            if (dash && !slug.empty()) slug += '-';
            slug += c;
            dash = false;
        } else {
            dash = true;
        }
    }
    return slug.empty() ? "game" : slug;
}

// The folder is named after the label, not the key, so changing a game's label also changes where
// its downloads are looked for.
std::string morlith_uevr_afw_downloads_temp_dir(const std::string& game_key) {
    return hub_downloads_subdir({"MorlithUEVRAFW", morlith_uevr_afw_label_slug(morlith_uevr_afw_game_label(game_key))});
}

std::vector<std::string> get_morlith_uevr_afw_search_dirs(const std::string& game_key) {
    std::string lane;
    try {
        lane = morlith_uevr_afw_downloads_temp_dir(game_key);
    } catch (...) {
        // Failing to work out the hub's own folder leaves `lane` empty and does not stop the
        // search list from being built.
        note_ignored_failure();
    }
    return build_download_search_dirs(lane);
}

std::optional<std::string> find_downloaded_morlith_uevr_afw_zip(const std::string& game_key) {
    // The bare file name is ignored because the check needs the full path to open the archive.
    return find_recent_file_in_dirs(
        [&](const std::string&, const std::string& full) { return looks_like_morlith_uevr_afw_zip(full, game_key).ok; },
        get_morlith_uevr_afw_search_dirs(game_key));
}

Json MorlithAfwInstallResult::to_json() const {
    Json out = Json::object();
    out["asset_name"] = asset_name;
    out["afw_root"] = afw_root;
    out["injector_path"] = injector_path;
    out["manual_source"] = manual_source;
    out["injector_sha256"] = injector_sha256;
    return out;
}

// Refuses an unsupported game, a wrong folder or a wrong zip, in that order, before the build
// folder is touched. Each refusal is a HubError with text for the user. The source zip is not
// deleted here; that is left to the separate cleanup call.
MorlithAfwInstallResult install_morlith_uevr_afw_from_file(const std::string& game_key, const std::string& game_root,
                                                           const std::string& source_path, bool keep_source) {
    const std::string label = morlith_uevr_afw_game_label(game_key);
    if (!is_morlith_uevr_afw_game(game_key)) throw HubError("Morlith UEVR AFW is not enabled for " + label + ".");
    if (!validate_morlith_uevr_afw_game_root(game_key, game_root))
        throw HubError(label + " was not detected or the folder is invalid.");
    const ValidationResult check = looks_like_morlith_uevr_afw_zip(source_path, game_key);
    if (!check.ok) throw HubError(check.reason);
    const std::string source = normalize_path(source_path);

    // One description serves both the claim and the install below, so the two act on the same
    // folder and marker.
    const UevrBuildFolder folder = morlith_uevr_afw_build_folder(game_key, game_root);
    const UevrBuildTexts texts{
        "A Morlith UEVR AFW folder already exists for " + label +
            ", but it does not look like a Hub-owned install. Move or remove that folder first so the Hub does not "
            "overwrite user-managed files.",
        "Morlith UEVR AFW extracted, but the expected UEVRInjector.exe, UEVRBackend.dll, and MLAFWPlugin.dll files "
        "were not found."};
    MorlithAfwInstallResult result;
    // What the hub's own removal left there is the player's: taken back with every file counted
    // as theirs, so the install carries each into its new copy instead of refusing the folder.
    if (uevr_build_left_by_removal(folder)) claim_folder_left_by_removal(uevr_build_hub_folder(folder));
    // The remaining fields are filled after this returns, so an exception here gives the caller no
    // half-filled result.
    result.injector_sha256 = install_uevr_build(folder, source, texts);
    result.asset_name = path_utf8(to_path(source).filename());
    result.afw_root = folder.path;
    result.injector_path = get_morlith_uevr_afw_injector_path(game_root);
    // Only recorded for the caller; it does not change how the install runs.
    result.manual_source = keep_source;
    return result;
}

// Applies the same zip check as the install, so a path that no longer holds a matching package is
// not taken for the used download. The cleanup policy decides the rest.
DownloadCleanupResult cleanup_installed_morlith_uevr_afw_zip(const std::string& path, const std::string& game_key) {
    return cleanup_used_download(
        path, [&](const std::string& p) { return looks_like_morlith_uevr_afw_zip(p, game_key); },
        morlith_uevr_afw_cleanup_policy());
}

// No game key is needed, as the folder follows from the game root. The description then carries
// marker text that says "Game" instead of a game's label.
void remove_morlith_uevr_afw_if_hub_owned(const std::string& game_root, RemovalOutcome& out) {
    remove_uevr_build_if_hub_owned(morlith_uevr_afw_build_folder({}, game_root), out);
}

void remove_atomic_morlith_afw_if_hub_owned(const std::string& game_root, RemovalOutcome& out) {
    remove_morlith_uevr_afw_if_hub_owned(game_root, out);
}

// Uses the same keyless description as the removal, so the note speaks of the folder that the
// removal would act on.
std::string morlith_uevr_afw_removal_question_note(const std::string& game_root) {
    return uevr_build_removal_question_note(morlith_uevr_afw_build_folder({}, game_root));
}

void start_morlith_uevr_afw_elevated(const std::string& game_key, const std::string& game_root) {
    const UevrBuildFolder folder = morlith_uevr_afw_build_folder(game_key, game_root);
    // Must come before the launch: the program is about to get administrator rights, so the folder
    // is examined first, and the text passed in tells the user how to recover.
    ensure_injector_may_start_elevated(folder, "Reinstall Morlith UEVR AFW.");
    const platform::LaunchResult r = platform::start_elevated(get_morlith_uevr_afw_injector_path(game_root), {}, folder.path);
    if (!r.ok) throw HubError("Windows could not start Morlith UEVR AFW elevated. " + r.error);
}

}  // namespace hub
