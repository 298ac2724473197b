// The RE-engine framework (REFramework by Tarnvik): its latest nightly release and the
// records it yields, the per-game update state, the install into a game folder, and the
// standard lane's guide step. No widgets; the install runs on a worker.
#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/removal_outcome.h"
#include "core/state.h"
#include "core/verified_download.h"

namespace hub {

inline constexpr const char* TARNVIK_OWNER = "tarnvik";
inline constexpr const char* TARNVIK_REPO = "REFramework-nightly";
inline constexpr const char* TARNVIK_API_ADDRESS = "tarnvik_framework_latest_release_api";  // address file entries
// The framework's nightly releases page.
inline constexpr const char* TARNVIK_RELEASE_PAGE_ADDRESS = "tarnvik_framework_release_page";
// Every framework install needs both, in this order.
inline constexpr std::array<const char*, 2> NIGHTLY_PACKAGE_ASSETS = {"REFramework.zip", "VR.zip"};
inline constexpr std::array<const char*, 2> RUNTIME_DLLS = {"openvr_api.dll", "openxr_loader.dll"};
inline constexpr const char* COMMON_SWITCHER_PATH = "Payload\\Common\\Dunmere-Universal-Runtime-Switcher.exe";
inline constexpr const char* TARNVIK_COMPONENT_LABEL = "Tarnvik REFramework";

inline constexpr const char* INSTALLED_TARNVIK_KEY = "installed_tarnvik";
inline constexpr const char* LATEST_TARNVIK_RELEASE_KEY = "latest_tarnvik_release";

// "<game key>-Tarnvik", the framework's restore point.
std::string tarnvik_component_key(const std::string& game_key);

// ---------------------------------------------------------------- release records

// The REST address of the latest nightly release (the test origin applied).
std::string tarnvik_api_url();
// The framework release data of a release record: release_name, tag_name, published_at,
// html_url (the releases page when empty) and assets, a map holding only the assets named
// exactly as in NIGHTLY_PACKAGE_ASSETS, each {name, size, updated_at, created_at, digest,
// download_url, download_count}. Missing fields read as empty; digest and size as null.
Json tarnvik_release_data_from_record(const Json& record);
// Requests the latest release; request, HTTP and parse errors raise.
Json fetch_latest_tarnvik_release();
// {release_tag, release_name, assets: {"REFramework.zip": {size, updated_at, digest}, "VR.zip": {...}}},
// or null when the data is empty or lacks either asset.
Json get_tarnvik_release_signature(const Json& release_data);
// Tag, name and each asset's size, update time and digest agree (null equals null);
// two nulls or anything that is not a signature never count as the same.
bool same_tarnvik_signature(const Json& a, const Json& b);
// "<name> (<tag>)", "Latest release" and "no tag" standing in; "Not checked yet" without data.
std::string get_tarnvik_release_label(const std::optional<Json>& release_data);

// ---------------------------------------------------------------- update state

struct TarnvikUpdateState {
    std::string state;
    std::string label;
    std::string button_text;
    std::string button_style;
    bool button_enabled = false;
};

// The framework update state of a game: `latest_signature` is the signature of this
// run's release check (null before one succeeded); the installed one is the game's
// entry under "installed_tarnvik".
TarnvikUpdateState get_tarnvik_update_state(const std::optional<std::string>& game_key,
                                            const std::optional<std::string>& game_root, const HubState& state,
                                            const Json& latest_signature);

// The "Tarnvik Status" card. `upscaler_path`: the selected game takes the upscaler and has it installed.
std::string get_tarnvik_status_card_text(const std::optional<Json>& release_data,
                                         const std::optional<std::string>& game_key,
                                         const std::optional<TarnvikUpdateState>& update_state,
                                         bool upscaler_path);

// ---------------------------------------------------------------- install

using InstallProgress = std::function<void(const std::string& line)>;

// Downloads both assets (checked against their digests), stages them, and installs the
// framework with the runtime chosen through one install transaction: the restore point
// "<game>-Tarnvik" is extended, and a failure half-way leaves the game and the earlier
// restore point as they were. Answers the restore manifest; raises HubError with a
// message for the user. Progress lines start with "<game key>: ". `held`: the files the install
// found changed since the hub's last install there and held before writing over them.
Json install_tarnvik(const std::string& game_key, const Json& release_data, const std::string& game_root,
                     const std::string& runtime_choice, const std::string& renderer_choice = "Normal",
                     bool preserve_morlith = false, const InstallProgress& progress = nullptr,
                     const UncheckedFileConsent& confirm_unchecked = nullptr, std::vector<HeldFile>* held = nullptr);

// ---------------------------------------------------------------- guide

struct GuideStepView {
    bool hidden = true;
    std::string step, message, detail;
    std::string color_role;  // "accent" or "guide_mid"
    std::vector<std::string> button_keys;
};

// A shown step; `button` empty: the guide box itself pulses.
inline GuideStepView shown_guide_step(const char* step, const char* message, const char* detail, const char* color,
                                      const char* button = nullptr) {
    GuideStepView v;
    v.hidden = false;
    v.step = step;
    v.message = message;
    v.detail = detail;
    v.color_role = color;
    if (button) v.button_keys = {button};
    return v;
}

struct StandardGuideInput {
    bool upscaler_supported = false;
    std::optional<std::string> renderer_choice;
    bool release_known = false;
    bool framework_present = false;
    bool runtime_active = false;
    bool upscaler_present = false;
    bool page_opened = false;
    bool archive_chosen = false;
};

// The guide step of RE2, RE3, RE7 and RE8 while they are not VR ready.
GuideStepView standard_guided_step(const StandardGuideInput& in);

}  // namespace hub
