/*
 * Finds the newest GitHub release that carries a lane's profile archive and remembers the outcome
 * in memory under the lane's key. The lookup builds the request, parses the body, lets the picker
 * choose an asset and stores what comes out; readers then copy it from the cache without a
 * request. A failure has the same shape as a success, with resolved false and a reason in error,
 * so callers handle one type. The page and display helpers turn that result into what is opened or
 * shown, with the lane's fixed values as the last resort.
 */
#include "lanes/unreal/profile_release.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>

#include "core/addresses.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/hosts.h"
#include "core/http.h"
#include "core/json_file.h"
#include "core/text_file.h"

namespace hub {

namespace {

// Guards g_cache and is held only around the map operation, not during the HTTP request, so a slow
// lookup does not block readers.
std::mutex g_mutex;
std::map<std::string, ProfileReleaseMetadata> g_cache;  // by game key

// A field as text, trimmed; a row that reads its list leniently takes a number or other
// value as its JSON text, else only text counts.
std::string text_of(const Json& record, const char* key, bool lenient = false) {
    // A missing field, a null and an unusable type all read as empty, so callers have one case to
    // test. A tag_name of 12 gives "12" when lenient and "" when strict.
    if (!record.is_object()) return {};
    const auto it = record.find(key);
    if (it == record.end() || it->is_null()) return {};
    if (it->is_string()) return std::string(trim_whitespace(it->get<std::string>()));
    return lenient ? std::string(trim_whitespace(it->dump())) : std::string();
}

std::string first_of(const std::string& a, const std::string& b, const std::string& c = {}) {
    return !a.empty() ? a : !b.empty() ? b : c;
}

// Replaces whatever the key held, so a failed lookup also takes the place of an earlier success.
void store(const std::string& key, const ProfileReleaseMetadata& m) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_cache[key] = m;
}

}  // namespace

Json ProfileReleaseMetadata::to_json() const {
    // Empty fields are written too, so a reader finds the same keys for a failure as for a
    // success.
    return Json{{"asset_name", asset_name},
                {"download_url", download_url},
                {"release_name", release_name},
                {"tag_name", tag_name},
                {"release_page", release_page},
                {"release_published_at", release_published_at},
                {"asset_updated_at", asset_updated_at},
                {"resolved", resolved},
                {"error", error}};
}

std::string profile_releases_api_url(const UnrealLaneSpec& lane) {
    // The path is put straight after "/repos", so it has to carry its leading slash: "/owner/repo"
    // gives "/repos/owner/repo/releases?per_page=30". One page is requested, so an archive older
    // than the newest 30 releases is not found.
    const std::string repository = address_path(lane.source.address);
    if (repository.empty() || address_url(lane.source.address).empty()) return {};
    return github_api_url("/repos" + repository + "/releases?per_page=30");
}

std::string profile_release_page(const UnrealLaneSpec& lane) {
    const std::string address = address_url(lane.source.address);
    // For a FixedPage lane the address is itself the page, so nothing is appended. An unset
    // address stays empty instead of becoming a bare "/releases".
    if (address.empty() || lane.source.kind == ProfileSourceKind::FixedPage) return address;
    std::string repository = address;
    while (!repository.empty() && repository.back() == '/') repository.pop_back();
    return repository + "/releases";
}

std::string profile_address_what(const UnrealLaneSpec& lane) {
    if (lane.texts.profile_address_what) return lane.texts.profile_address_what;
    return std::string("the ") + lane.display_name + " profile page";
}

std::string profile_release_user_agent(const UnrealLaneSpec& lane) {
    return std::string("ZOVOZEROV-AZ-IZO-") + lane.source.user_agent_word + "-Profile";
}

// The asset name is the one the lane looks for, not one that was found. download_url stays empty
// and resolved stays false, which is how callers tell this from a real answer.
ProfileReleaseMetadata fallback_profile_release(const UnrealLaneSpec& lane, const std::string& error) {
    ProfileReleaseMetadata m;
    m.asset_name = lane.profile_zip_name;
    m.release_name = lane.source.fallback_tag;
    m.tag_name = lane.source.fallback_tag;
    m.release_page = profile_release_page(lane);
    m.error = error;
    return m;
}

ProfileReleaseMetadata pick_latest_profile_release(const UnrealLaneSpec& lane, const Json& releases) {
    if (!releases.is_array()) return fallback_profile_release(lane, PROFILE_RELEASE_UNEXPECTED_RESPONSE);
    const std::string fallback_tag = lane.source.fallback_tag;
    const std::string fixed_page = profile_release_page(lane);
    std::optional<ProfileReleaseMetadata> best;
    // A lane with several accepted names prefers its main name between equally new assets.
    const auto order = [&lane](const ProfileReleaseMetadata& m) {
        // The tuple compares from left to right. GitHub's times are ISO 8601 in UTC, so text order
        // is time order: "2024-09-30T10:00:00Z" sorts before "2024-10-01T08:00:00Z". A missing
        // time is empty and sorts first, so it loses to a known one. With equal times true beats
        // false, which puts the main name ahead.
        return std::make_tuple(m.release_published_at, m.asset_updated_at, iequals(m.asset_name, lane.profile_zip_name),
                               m.asset_name);
    };
    const auto wanted = [&lane](const std::string& asset_name) {
        // Names match without regard to case. The accepted names count only under the MultiStem
        // rule; elsewhere the list is ignored.
        if (iequals(asset_name, lane.profile_zip_name)) return true;
        return lane.name_rule == ProfileNameRule::MultiStem &&
               std::any_of(lane.accepted_names.begin(), lane.accepted_names.end(),
                           [&](const std::string& a) { return iequals(asset_name, a); });
    };
    const bool lenient = lane.lenient_release_list;
    // A null pointer and an empty text both mean the row has no release name of its own, so both
    // are tested before the name is used.
    const bool nameless_release = lane.source.fallback_release_name && *lane.source.fallback_release_name &&
                                  !fallback_tag.empty();
    for (const Json& release : releases) {
        if (!release.is_object()) continue;
        const auto draft = release.find("draft");
        // Only a boolean true marks a draft. Prereleases are not filtered and compete by their
        // times like the others.
        if (draft != release.end() && draft->is_boolean() && draft->get<bool>()) continue;
        const std::string name = text_of(release, "name", lenient);
        // The tag is not empty from here on: without a tag_name it becomes the release name, and
        // without that "latest".
        const std::string tag = first_of(text_of(release, "tag_name", lenient), name, "latest");
        const std::string page = first_of(text_of(release, "html_url", lenient), fixed_page);
        const std::string published =
            first_of(text_of(release, "published_at", lenient), text_of(release, "created_at", lenient));
        const auto assets = release.find("assets");
        // A release without an asset list is passed over, so one odd entry does not spoil the rest
        // of the answer.
        if (assets == release.end() || !assets->is_array()) continue;
        for (const Json& asset : *assets) {
            if (!asset.is_object()) continue;
            const std::string asset_name = text_of(asset, "name", lenient);
            if (!wanted(asset_name)) continue;
            ProfileReleaseMetadata c;
            c.asset_name = asset_name;
            c.download_url = text_of(asset, "browser_download_url", lenient);
            c.release_name = first_of(name, tag, fallback_tag);
            c.tag_name = first_of(tag, fallback_tag);
            // A row with its own release name (Atomic Heart's) names a release without name and
            // tag by its fallback pair, not "latest".
            if (name.empty() && text_of(release, "tag_name", lenient).empty() && nameless_release) {
                // The tag already reads "latest" at this point, which is why the condition looks
                // at the raw tag_name again.
                c.release_name = lane.source.fallback_release_name;
                c.tag_name = fallback_tag;
            }
            c.release_page = page;
            c.release_published_at = published;
            c.asset_updated_at =
                first_of(text_of(asset, "updated_at", lenient), text_of(asset, "created_at", lenient));
            c.resolved = true;
            // The strict comparison replaces the best only for a greater tuple, so the result does
            // not depend on the service listing releases newest first.
            if (!best || order(c) > order(*best)) best = c;
        }
    }
    if (!best) {
        // Every name the row accepts: "A.zip or B.zip".
        std::string names = lane.profile_zip_name;
        if (lane.name_rule == ProfileNameRule::MultiStem)
            for (const std::string& a : lane.accepted_names)
                if (!iequals(a, lane.profile_zip_name)) names += " or " + a;
        return fallback_profile_release(lane, "No current release containing " + names + " was found.");
    }
    return *best;
}

ProfileReleaseMetadata resolve_latest_profile_release(const UnrealLaneSpec& lane) {
    ProfileReleaseMetadata result;
    // The errors thrown inside this block are meant for the catch at its end, which turns their
    // text into the fallback's error field.
    try {
        HttpRequest request;
        request.url = profile_releases_api_url(lane);
        // Stops before the request, so a lane without an address touches no network and reports
        // what the address would be for.
        if (request.url.empty()) throw HubError(unset_address_message(profile_address_what(lane)));
        // GitHub's API refuses requests that carry no User-Agent.
        request.headers = {{"Accept", GITHUB_ACCEPT},
                           {"User-Agent", profile_release_user_agent(lane)},
                           {"X-GitHub-Api-Version", GITHUB_API_VERSION}};
        request.timeout = PROFILE_RELEASE_LOOKUP_TIMEOUT;
        const HttpResponse response = http_get(request);
        Json body;
        if (lane.lenient_release_list) {
            // Stray bytes that are not UTF-8 are dropped; what still does not parse is no list.
            const std::optional<Json> parsed = parse_json_text(drop_invalid_utf8(response.body));
            if (!parsed) throw HubError(PROFILE_RELEASE_UNEXPECTED_RESPONSE);
            body = *parsed;
        } else {
            try {
                // The strict way keeps the parser's own reason in the message. A body that parses
                // but is an object, as GitHub's error answers are, gets as far as the picker and
                // is turned down there.
                body = Json::parse(response.body);
            } catch (const std::exception& e) {
                throw HubError(std::string("The releases response is not JSON: ") + e.what());
            }
        }
        result = pick_latest_profile_release(lane, body);
    } catch (const std::exception& e) {
        result = fallback_profile_release(lane, e.what());
    }
    // Reached after success and failure alike, so later readers see the reason instead of "Not
    // resolved".
    store(lane.key, result);
    return result;
}

ProfileReleaseMetadata get_profile_release_metadata(const UnrealLaneSpec& lane) {
    {
        // The inner block releases the lock before the fallback is built. That fallback is not
        // cached, so cached_profile_release still answers nothing until a lookup has run.
        std::lock_guard<std::mutex> lock(g_mutex);
        const auto it = g_cache.find(lane.key);
        if (it != g_cache.end()) return it->second;
    }
    return fallback_profile_release(lane, PROFILE_RELEASE_NOT_RESOLVED);
}

std::string get_profile_release_display(const UnrealLaneSpec& lane, const ProfileReleaseMetadata& metadata) {
    // A row's own fallback release name, where it has one, is the last resort before the tag.
    const char* fallback = lane.source.fallback_release_name && *lane.source.fallback_release_name
                               ? lane.source.fallback_release_name
                               : lane.source.fallback_tag;
    // Trimming comes first, so a release name made of spaces counts as empty and the tag is shown.
    return first_of(std::string(trim_whitespace(metadata.release_name)),
                    std::string(trim_whitespace(metadata.tag_name)), fallback);
}

std::optional<ProfileReleaseMetadata> cached_profile_release(const UnrealLaneSpec& lane) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = g_cache.find(lane.key);
    if (it == g_cache.end()) return std::nullopt;
    return it->second;
}

void clear_profile_release_cache() {
    std::lock_guard<std::mutex> lock(g_mutex);
    // A lookup already under way stores its result after this, so the cache can fill again without
    // a new request being started. The same holds for the overload that clears one lane.
    g_cache.clear();
}

void clear_profile_release_cache(const UnrealLaneSpec& lane) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_cache.erase(lane.key);
}

std::string safe_profile_release_page(const UnrealLaneSpec& lane, const ProfileReleaseMetadata& metadata) {
    const std::string fixed = profile_release_page(lane);
    // Only a looked-up lane takes a page from the service's answer; the others keep their fixed
    // one.
    if (lane.source.kind != ProfileSourceKind::ReleaseLookup) return fixed;
    if (fixed.empty()) return fixed;
    // The repository's own pages only: "https://github.com/<owner>/<repository>/...".
    const std::string path = address_path(lane.source.address) + "/";
    const std::string& page = metadata.release_page;
    // The page may begin with the configured web origin or with the URL github_web_url builds.
    // Both are tested for being empty first, because an empty prefix matches any text.
    const std::string web = address_origin(ADDR_GITHUB_WEB);
    const bool own = (!web.empty() && istarts_with(page, web + path)) ||
                     (!github_web_url(path).empty() && istarts_with(page, github_web_url(path)));
    // A ".." could lead back out of the repository after the prefix has matched, and blanks,
    // quotes, angle brackets or backslashes do not belong in a plain URL. Such a page gives way to
    // the fixed one.
    if (own && page.find("..") == std::string::npos &&
        page.find_first_of(" \t\r\n\"<>\\") == std::string::npos)
        return page;
    return fixed;
}

}  // namespace hub
