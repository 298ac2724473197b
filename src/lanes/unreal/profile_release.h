// The profile release lookup of the Unreal-engine lanes whose profile comes from an
// author's releases: the newest release carrying the lane's profile archive, kept per
// lane for the life of the process (failures included) so the install can record it.
//
// resolve_latest_profile_release makes a blocking request (at most 10 s): run it on a
// worker. The cache takes one lock; readers get a copy.
#pragma once
#include <chrono>
#include <optional>
#include <string>

#include "core/json.h"
#include "lanes/unreal/unreal_lanes.h"

namespace hub {

inline constexpr std::chrono::seconds PROFILE_RELEASE_LOOKUP_TIMEOUT{10};
inline constexpr const char* PROFILE_RELEASE_NOT_RESOLVED = "Not resolved in this Hub session.";
inline constexpr const char* PROFILE_RELEASE_UNEXPECTED_RESPONSE = "GitHub returned an unexpected releases response.";

struct ProfileReleaseMetadata {
    std::string asset_name;
    std::string download_url;
    std::string release_name;
    std::string tag_name;
    std::string release_page;
    std::string release_published_at;
    std::string asset_updated_at;
    bool resolved = false;
    std::string error;
    Json to_json() const;
};

// "https://api.github.com/repos/<owner>/<repository>/releases?per_page=30" (test origin applied)
// for the lane's repository address; empty while that address is unset.
std::string profile_releases_api_url(const UnrealLaneSpec& lane);
// The fixed releases page: "<repository>/releases", or the fixed page of a lane without a
// lookup; empty while the lane's address is unset.
std::string profile_release_page(const UnrealLaneSpec& lane);
// What the lane's address is for, as the no-address message names it.
std::string profile_address_what(const UnrealLaneSpec& lane);
// "ZOVOZEROV-AZ-IZO-<word>-Profile".
std::string profile_release_user_agent(const UnrealLaneSpec& lane);

ProfileReleaseMetadata fallback_profile_release(const UnrealLaneSpec& lane, const std::string& error);
// The newest non-draft release carrying the archive, by (publication time, asset update
// time, asset name) compared as texts; a full tie keeps the earlier one. A body that is not a
// list, or no release with the archive, gives the fallback with the reason. Never raises.
ProfileReleaseMetadata pick_latest_profile_release(const UnrealLaneSpec& lane, const Json& releases);

// Asks the service, stores the answer (or the fallback) and answers a copy. Never raises.
ProfileReleaseMetadata resolve_latest_profile_release(const UnrealLaneSpec& lane);
// The cached answer, else the fallback "Not resolved in this Hub session." No request.
ProfileReleaseMetadata get_profile_release_metadata(const UnrealLaneSpec& lane);
// The release name, else the tag, else the fallback tag.
std::string get_profile_release_display(const UnrealLaneSpec& lane, const ProfileReleaseMetadata& metadata);
// The cached answer (a failure's fallback included), or nothing before the first lookup.
std::optional<ProfileReleaseMetadata> cached_profile_release(const UnrealLaneSpec& lane);
void clear_profile_release_cache();
void clear_profile_release_cache(const UnrealLaneSpec& lane);

// The page to open for an answer: its release page when that lies on the lane's own
// repository (https, the expected host), else the fixed releases page.
std::string safe_profile_release_page(const UnrealLaneSpec& lane, const ProfileReleaseMetadata& metadata);

}  // namespace hub
