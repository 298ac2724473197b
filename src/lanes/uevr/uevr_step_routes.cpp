#include "lanes/uevr/uevr_step_routes.h"

#include <array>

namespace hub {
namespace {

// A lane handler whatever the step.
struct AnyStep {
    const char* game;
    const char* button;
    const char* handler;
};

constexpr std::array<AnyStep, 11> ANY_STEP = {{
    {"HL", UEVR_STEP_BUTTON_FIRST, "on_install_hl_uevr_setup"},
    {"VOIDBREAKER", UEVR_STEP_BUTTON_FIRST, "on_install_voidbreaker_uevr_setup"},
    {"RETURNAL", UEVR_STEP_BUTTON_FIRST, "on_install_returnal_uevr_setup"},
    {"BLOODLINES2", UEVR_STEP_BUTTON_FIRST, "on_install_bloodlines2_uevr_setup"},
    {"ROBOCOP", UEVR_STEP_BUTTON_FIRST, "on_install_robocop_uevr_setup"},
    {"SWJO", UEVR_STEP_BUTTON_FIRST, "on_install_swjo_uevr_setup"},
    {"SYSSHOCK", UEVR_STEP_BUTTON_FIRST, "on_install_systemshock_uevr_setup"},
    {"ALIENSFE", UEVR_STEP_BUTTON_FIRST, "on_install_aliens_fe_uevr_setup"},
    {"DI2", UEVR_STEP_BUTTON_FIRST, "on_install_di2_uevr_setup"},
    {"DI2", UEVR_STEP_BUTTON_SECOND, "on_open_di2_manual_download_links"},
    {"DI2", UEVR_STEP_BUTTON_THIRD, "on_detect_install_di2_manual_zips"},
}};

// A lane handler of one step; step "*" stands for every step the lane's other rows do not name.
struct ByStep {
    const char* game;
    const char* button;
    const char* step;
    const char* handler;
};

constexpr std::array<ByStep, 22> BY_STEP = {{
    {"TREPANG2", UEVR_STEP_BUTTON_FIRST, "download_profile", "on_download_trepang2_profile_file"},
    {"TREPANG2", UEVR_STEP_BUTTON_FIRST, "download_chihuahua", "on_open_trepang2_chihuahua_download_page"},
    {"TREPANG2", UEVR_STEP_BUTTON_FIRST, "install", "on_install_trepang2_detected_local_files"},
    {"SUB2", UEVR_STEP_BUTTON_FIRST, "download_profile", "on_open_sub2_profile_page"},
    {"SUB2", UEVR_STEP_BUTTON_FIRST, "detect_profile", "on_detect_sub2_profile"},
    {"SUB2", UEVR_STEP_BUTTON_FIRST, "download_native", "on_open_sub2_native_page"},
    {"SUB2", UEVR_STEP_BUTTON_FIRST, "detect_native", "on_detect_sub2_native"},
    {"SUB2", UEVR_STEP_BUTTON_FIRST, "download_uevr", "on_open_sub2_uevr_page"},
    {"SUB2", UEVR_STEP_BUTTON_FIRST, "detect_uevr", "on_detect_sub2_uevr"},
    {"SUB2", UEVR_STEP_BUTTON_FIRST, "install", "on_install_sub2_setup"},
    {"SUB2", UEVR_STEP_BUTTON_FIRST, "*", "on_open_sub2_profile_page"},
    {"SWJO", UEVR_STEP_BUTTON_SECOND, "download_profile", "on_open_swjo_profile_download_page"},
    {"SWJO", UEVR_STEP_BUTTON_SECOND, "detect_profile", "on_detect_swjo_profile_zip"},
    {"SWJO", UEVR_STEP_BUTTON_SECOND, "install", "on_install_swjo_detected_local_files"},
    {"SWJO", UEVR_STEP_BUTTON_SECOND, "manual_uevr", "on_optional_manual_uevr_button"},
    {"SWJO", UEVR_STEP_BUTTON_SECOND, "ready", "on_optional_manual_uevr_button"},
    {"SWJO", UEVR_STEP_BUTTON_SECOND, "*", "on_open_swjo_profile_download_page"},
    {"ALIENSFE", UEVR_STEP_BUTTON_SECOND, "detect_profile", "on_detect_aliens_fe_profile_zip"},
    {"ALIENSFE", UEVR_STEP_BUTTON_SECOND, "download_uevr", "on_open_aliens_fe_uevr_download_page"},
    {"ALIENSFE", UEVR_STEP_BUTTON_SECOND, "detect_uevr", "on_detect_aliens_fe_uevr_zip"},
    {"ALIENSFE", UEVR_STEP_BUTTON_SECOND, "install", "on_install_aliens_fe_detected_local_files"},
    {"ALIENSFE", UEVR_STEP_BUTTON_SECOND, "*", "on_open_aliens_fe_profile_download_page"},
}};

// The lanes of the five-handler family on the second button; SH2 and GTASA use it on the
// first button too (their download step opening the profile page), and on the third
// with the install proper for "install" and "ready".
struct Family {
    const char* game;
    const char* prefix;
};
constexpr std::array<Family, 7> FAMILY = {{
    {"VOIDBREAKER", "voidbreaker"},
    {"RETURNAL", "returnal"},
    {"BLOODLINES2", "bloodlines2"},
    {"ROBOCOP", "robocop"},
    {"SYSSHOCK", "systemshock"},
    {"GTASA", "gta_sa_de"},
    {"SH2", "sh2"},
}};

std::optional<std::string> family_handler(std::string_view prefix, std::string_view step) {
    const std::string p(prefix);
    if (step == "detect_profile") return "on_detect_" + p + "_profile_zip";
    if (step == "download_chihuahua") return "on_open_" + p + "_chihuahua_download_page";
    if (step == "detect_chihuahua") return "on_detect_" + p + "_chihuahua_file";
    if (step == "install") return "on_install_" + p + "_detected_local_files";
    return "on_open_" + p + "_profile_download_page";  // "download_profile", "ready" and any other
}

const Family* family_of(std::string_view game_key) {
    for (const Family& f : FAMILY)
        if (game_key == f.game) return &f;
    return nullptr;
}

}  // namespace

bool uevr_step_route_reads_step(std::string_view game_key, std::string_view button_key) {
    for (const ByStep& r : BY_STEP)
        if (game_key == r.game && button_key == r.button) return true;
    const bool first_or_third = button_key == UEVR_STEP_BUTTON_FIRST || button_key == UEVR_STEP_BUTTON_THIRD;
    if ((game_key == "SH2" || game_key == "GTASA") && first_or_third) return true;
    if (button_key == UEVR_STEP_BUTTON_SECOND && family_of(game_key)) return true;
    return false;
}

std::optional<std::string> uevr_step_button_handler(std::string_view game_key, std::string_view button_key,
                                                    std::string_view step) {
    for (const AnyStep& r : ANY_STEP)
        if (game_key == r.game && button_key == r.button) return std::string(r.handler);

    const ByStep* fallback = nullptr;
    bool any_row = false;
    for (const ByStep& r : BY_STEP) {
        if (game_key != r.game || button_key != r.button) continue;
        any_row = true;
        if (step == r.step) return std::string(r.handler);
        if (std::string_view(r.step) == "*") fallback = &r;
    }
    if (any_row) return fallback ? std::optional<std::string>(fallback->handler) : std::nullopt;

    const Family* family = family_of(game_key);
    if (!family) return std::nullopt;
    if (button_key == UEVR_STEP_BUTTON_SECOND) return family_handler(family->prefix, step);
    const bool routes_first_and_third = game_key == "SH2" || game_key == "GTASA";
    if (!routes_first_and_third) return std::nullopt;
    if (button_key == UEVR_STEP_BUTTON_FIRST) return family_handler(family->prefix, step);
    if (button_key == UEVR_STEP_BUTTON_THIRD) {
        if (game_key == "SH2") {
            if (step == "install" || step == "ready") return std::string("on_install_sh2_detected_local_files");
            return family_handler(family->prefix, step);
        }
        // GTASA: the install for any step but the four that come before it.
        if (step == "download_profile" || step == "detect_profile" || step == "download_chihuahua" ||
            step == "detect_chihuahua")
            return family_handler(family->prefix, step);
        return std::string("on_install_gta_sa_de_detected_local_files");
    }
    return std::nullopt;
}

}  // namespace hub
