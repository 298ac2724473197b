// The fixed list of supported games, built once before the window exists.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "core/json.h"

namespace hub {

inline constexpr const char* APP_TITLE = "ORVANDEL'S VR HUB";
inline constexpr const char* APP_VERSION = "0.9.64";
inline constexpr const char* APP_USER_MODEL_ID = "ORVANDEL.VRHUB.App";
inline constexpr const char* APP_SHORTCUT_NAME = "ORVANDEL'S VR HUB.lnk";
inline constexpr const char* APP_START_MENU_FOLDER_NAME = "ORVANDEL'S VR HUB";
inline constexpr const char* APP_ICON = "QV-icon.ico";
inline constexpr const char* APP_EXE_NAME = "ZOVOZEROV-AZ-IZO";
inline constexpr const char* HEADER_IMAGE = "header.png";
inline constexpr const char* HEADER_CB_IMAGE = "header-cb.png";
inline constexpr const char* REFRESH_ICON_IMAGE = "refresh-icon.png";
inline constexpr const char* UPDATE_CHECK_ICON_IMAGE = "download.png";
inline constexpr const char* UPDATE_DETECT_ICON_IMAGE = "detect.png";
inline constexpr const char* UPDATE_INSTALL_ICON_IMAGE = "install.png";
inline constexpr const char* SHORTCUT_ICON_IMAGE = "shortcut.png";
inline constexpr const char* SUPPORT_ICON_IMAGE = "donate.png";
// The maker's support page's entry in the address file; also the link of a credit whose
// person has no page of their own.
inline constexpr const char* SUPPORT_ADDRESS = "hub_support_page";

inline constexpr const char* LANE_TARNVIK_UPSCALER = "tarnvik_upscaler";
inline constexpr const char* LANE_STANDARD_TARNVIK_UPSCALER = LANE_TARNVIK_UPSCALER;
inline constexpr const char* LANE_FLUFFY_MOD_MANAGER_BRANNIC = "fluffy_mod_manager_brannic";
inline constexpr const char* LANE_RE4_FLUFFY_BRANNIC = LANE_FLUFFY_MOD_MANAGER_BRANNIC;
inline constexpr const char* LANE_BRANNIC_MORLITH = "brannic_morlith";
inline constexpr const char* LANE_RE9_BRANNIC_MORLITH = LANE_BRANNIC_MORLITH;
inline constexpr const char* LANE_CRYSIS_INSTALLER = "crysis_installer";
inline constexpr const char* LANE_ALIEN_ISOLATION = "alien_isolation";
inline constexpr const char* LANE_READY_OR_NOT_VRO = "ready_or_not_vro";
inline constexpr const char* LANE_UEVR_CHIHUAHUA = "uevr_chihuahua";

inline constexpr const char* GAME_PLATFORM_STEAM = "steam";
inline constexpr const char* GAME_PLATFORM_STANDALONE = "standalone";
inline constexpr const char* GAME_PLATFORM_EPIC = "epic";
inline constexpr const char* GAME_PLATFORM_STEAM_OR_EPIC = "steam_or_epic";

inline constexpr const char* GAME_CATEGORY_RESIDENT_EVIL = "resident_evil";
inline constexpr const char* GAME_CATEGORY_CLASSIC_PC = "classic_pc";

inline constexpr bool READY_OR_NOT_LANE_ENABLED = true;
inline constexpr bool VOIDBREAKER_LANE_ENABLED = false;
inline constexpr bool BLOODLINES2_LANE_ENABLED = false;
inline constexpr bool HOGWARTS_LEGACY_LANE_ENABLED = true;

inline constexpr bool READY_OR_NOT_MYSTERY_CARD_ENABLED = true;
inline constexpr bool READY_OR_NOT_FORCE_REVEALED_FOR_TESTING = true;
inline constexpr const char* READY_OR_NOT_PUBLIC_REVEAL_UTC = "2026-06-11T17:00:00Z";
inline constexpr const char* READY_OR_NOT_MYSTERY_CARD = "RoN-mystery.jpg";
inline constexpr const char* READY_OR_NOT_MYSTERY_TITLE = "Mystery Game";
inline constexpr const char* READY_OR_NOT_MYSTERY_STATUS = "Unlocks Jun 11 \u2022 10AM PT / 6PM UK";

struct CreditLink {
    std::string prefix;
    std::string name;
    std::string url;
};

struct SettingsSection {
    std::string heading;
    std::vector<std::string> lines;
};

struct GameProfile {
    std::string key;  // empty for the empty profile
    std::string name;
    std::string short_name;
    std::string card_title;  // empty: absent, draw `name`
    std::string platform;
    std::string lane_type;
    std::string appid;
    std::string exe;         // relative, written with backslashes as in the tables
    std::string card;
    std::string ready_card;  // empty: absent, use `card`
    bool has_always_show_card = false;
    bool always_show_card = false;
    bool enabled = true;
    bool upscaler_supported = false;
    std::vector<CreditLink> credit_links;
    std::vector<SettingsSection> recommended_settings;
    // Every other field of the profile (series, engine_family, hub_category,
    // shipping_exe, epic_app_name, page addresses, RE lane fields, ...).
    Json extra = Json::object();

    bool empty() const { return key.empty(); }
    const std::string& display_card_title() const { return card_title.empty() ? name : card_title; }
};

// The two tables GAMES is assembled from (without recommended settings).
const std::vector<GameProfile>& RESIDENT_EVIL_GAME_PROFILES();
const std::vector<GameProfile>& FUTURE_GAME_PROFILE_REGISTRY();

// GAMES in registry order (25 profiles).
const std::vector<GameProfile>& GAMES();
const std::vector<std::string>& game_keys();

const GameProfile& get_game_profile(std::string_view key);  // empty profile when unknown
std::optional<std::string> get_game_lane_type(std::string_view key);
bool is_game_profile_enabled(std::string_view key);
bool is_tarnvik_upscaler_lane(std::string_view key);
bool is_fluffy_mod_manager_brannic_lane(std::string_view key);
bool is_brannic_morlith_lane(std::string_view key);
bool is_standard_tarnvik_upscaler_lane(std::string_view key);
bool is_re4_fluffy_lane(std::string_view key);
bool is_re9_brannic_morlith_lane(std::string_view key);

// Seconds since the epoch of an ISO-8601 text; 0.0 for empty or unreadable text.
double parse_utc_timestamp(const std::string& value);
double parse_utc_timestamp(const Json& value);

// The reveal gate; the constants can be overridden for tests through the struct form.
struct RevealConstants {
    bool lane_enabled = READY_OR_NOT_LANE_ENABLED;
    bool mystery_card_enabled = READY_OR_NOT_MYSTERY_CARD_ENABLED;
    bool force_revealed = READY_OR_NOT_FORCE_REVEALED_FOR_TESTING;
    std::string reveal_utc = READY_OR_NOT_PUBLIC_REVEAL_UTC;
};
bool is_ready_or_not_publicly_revealed(std::optional<double> now = std::nullopt,
                                       const RevealConstants& c = RevealConstants{});
bool is_ready_or_not_mystery_locked(std::optional<double> now = std::nullopt,
                                    const RevealConstants& c = RevealConstants{});
}  // namespace hub
