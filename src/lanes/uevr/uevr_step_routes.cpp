/*
 * Maps a game, a step button and a setup step to the lane handler to run, without touching any
 * state. The lookup goes through three layers in a fixed order: pairs that ignore the step, rows
 * that name a step, then the shared family rules with their GTASA exceptions. The first layer that
 * knows the game and button decides, so a new row can hide a rule in a later layer. A separate
 * query tells whether the step matters for a pair, and it has to be kept in agreement with the
 * tables.
 */
#include "lanes/uevr/uevr_step_routes.h"

#include <array>

namespace hub {
namespace {

using A = UevrStepAction;

// A lane handler whatever the step.
struct AnyStep {
    const char* game;
    const char* button;
    UevrStepAction handler;
};

// These pairs are looked up first and end the search. A game may be here for one button and
// elsewhere for another: SWJO ignores the step on the first button but has step rows on the
// second. The array size is written out, so it changes with the rows.
constexpr std::array<AnyStep, 11> ANY_STEP = {{
    {"HL", UEVR_STEP_BUTTON_FIRST, A::InstallSetup},
    {"VOIDBREAKER", UEVR_STEP_BUTTON_FIRST, A::InstallSetup},
    {"RETURNAL", UEVR_STEP_BUTTON_FIRST, A::InstallSetup},
    {"BLOODLINES2", UEVR_STEP_BUTTON_FIRST, A::InstallSetup},
    {"ROBOCOP", UEVR_STEP_BUTTON_FIRST, A::InstallSetup},
    {"SWJO", UEVR_STEP_BUTTON_FIRST, A::InstallSetup},
    {"SYSSHOCK", UEVR_STEP_BUTTON_FIRST, A::InstallSetup},
    {"ALIENSFE", UEVR_STEP_BUTTON_FIRST, A::InstallSetup},
    {"DI2", UEVR_STEP_BUTTON_FIRST, A::InstallSetup},
    {"DI2", UEVR_STEP_BUTTON_SECOND, A::OpenManualLinks},
    {"DI2", UEVR_STEP_BUTTON_THIRD, A::DetectInstallManual},
}};

// A lane handler of one step; step "*" stands for every step the lane's other rows do not name.
struct ByStep {
    const char* game;
    const char* button;
    const char* step;
    UevrStepAction handler;
};

// Row order does not matter, as an exact step wins over "*" wherever it stands. TREPANG2 has no
// "*" row, so an unlisted step gives it no handler, while ALIENSFE at "download_profile" reaches
// its "*" row and opens the profile page.
constexpr std::array<ByStep, 22> BY_STEP = {{
    {"TREPANG2", UEVR_STEP_BUTTON_FIRST, "download_profile", A::DownloadProfileFile},
    {"TREPANG2", UEVR_STEP_BUTTON_FIRST, "download_chihuahua", A::OpenInjectorPage},
    {"TREPANG2", UEVR_STEP_BUTTON_FIRST, "install", A::InstallDetected},
    {"SUB2", UEVR_STEP_BUTTON_FIRST, "download_profile", A::OpenProfilePage},
    {"SUB2", UEVR_STEP_BUTTON_FIRST, "detect_profile", A::DetectProfile},
    {"SUB2", UEVR_STEP_BUTTON_FIRST, "download_native", A::OpenNativePage},
    {"SUB2", UEVR_STEP_BUTTON_FIRST, "detect_native", A::DetectNative},
    {"SUB2", UEVR_STEP_BUTTON_FIRST, "download_uevr", A::OpenUevrPage},
    {"SUB2", UEVR_STEP_BUTTON_FIRST, "detect_uevr", A::DetectUevr},
    {"SUB2", UEVR_STEP_BUTTON_FIRST, "install", A::InstallDetected},
    {"SUB2", UEVR_STEP_BUTTON_FIRST, "*", A::OpenProfilePage},
    {"SWJO", UEVR_STEP_BUTTON_SECOND, "download_profile", A::OpenProfilePage},
    {"SWJO", UEVR_STEP_BUTTON_SECOND, "detect_profile", A::DetectProfile},
    {"SWJO", UEVR_STEP_BUTTON_SECOND, "install", A::InstallDetected},
    {"SWJO", UEVR_STEP_BUTTON_SECOND, "manual_uevr", A::ManualUevr},
    {"SWJO", UEVR_STEP_BUTTON_SECOND, "ready", A::ManualUevr},
    {"SWJO", UEVR_STEP_BUTTON_SECOND, "*", A::OpenProfilePage},
    {"ALIENSFE", UEVR_STEP_BUTTON_SECOND, "detect_profile", A::DetectProfile},
    {"ALIENSFE", UEVR_STEP_BUTTON_SECOND, "download_uevr", A::OpenUevrPage},
    {"ALIENSFE", UEVR_STEP_BUTTON_SECOND, "detect_uevr", A::DetectUevr},
    {"ALIENSFE", UEVR_STEP_BUTTON_SECOND, "install", A::InstallDetected},
    {"ALIENSFE", UEVR_STEP_BUTTON_SECOND, "*", A::OpenProfilePage},
}};

// The lanes of the five-handler family on the second button; GTASA uses it on the first
// button too (its download step opening the profile page), and on the third before the
// install proper.
constexpr std::array<const char*, 6> FAMILY = {{
    "VOIDBREAKER", "RETURNAL", "BLOODLINES2", "ROBOCOP", "SYSSHOCK", "GTASA",
}};

UevrStepAction family_handler(std::string_view step) {
    if (step == "detect_profile") return A::DetectProfile;
    if (step == "download_chihuahua") return A::OpenInjectorPage;
    if (step == "detect_chihuahua") return A::DetectInjector;
    if (step == "install") return A::InstallDetected;
    return A::OpenProfilePage;  // "download_profile", "ready" and any other
}

bool in_family(std::string_view game_key) {
    for (const char* game : FAMILY)
        if (game_key == game) return true;
    return false;
}

}  // namespace

// Does not consult ANY_STEP, so a pair listed there must not also match a rule here, or the answer
// would be true for a button whose handler is fixed. VOIDBREAKER gives false for the first button
// and true for the second.
bool uevr_step_route_reads_step(std::string_view game_key, std::string_view button_key) {
    for (const ByStep& r : BY_STEP)
        if (game_key == r.game && button_key == r.button) return true;
    const bool first_or_third = button_key == UEVR_STEP_BUTTON_FIRST || button_key == UEVR_STEP_BUTTON_THIRD;
    if (game_key == "GTASA" && first_or_third) return true;
    if (button_key == UEVR_STEP_BUTTON_SECOND && in_family(game_key)) return true;
    return false;
}

std::optional<UevrStepAction> uevr_step_button_handler(std::string_view game_key, std::string_view button_key,
                                                       std::string_view step) {
    for (const AnyStep& r : ANY_STEP)
        if (game_key == r.game && button_key == r.button) return r.handler;

    // The "*" row is only remembered during the scan, because an exact match may still follow it.
    const ByStep* fallback = nullptr;
    bool any_row = false;
    for (const ByStep& r : BY_STEP) {
        if (game_key != r.game || button_key != r.button) continue;
        any_row = true;
        if (step == r.step) return r.handler;
        if (std::string_view(r.step) == "*") fallback = &r;
    }
    // A pair with rows of its own stops here even when no row fits, and never borrows the family
    // rules. TREPANG2 at "ready" returns nothing; SUB2 at "ready" returns OpenProfilePage through
    // its "*" row.
    if (any_row) return fallback ? std::optional<UevrStepAction>(fallback->handler) : std::nullopt;

    if (!in_family(game_key)) return std::nullopt;
    if (button_key == UEVR_STEP_BUTTON_SECOND) return family_handler(step);
    // From here on only GTASA is left; the other family lanes have no family handler on the first
    // or third button.
    if (game_key != "GTASA") return std::nullopt;
    if (button_key == UEVR_STEP_BUTTON_FIRST) return family_handler(step);
    if (button_key == UEVR_STEP_BUTTON_THIRD) {
        // The install for any step but the four that come before it.
        if (step == "download_profile" || step == "detect_profile" || step == "download_chihuahua" ||
            step == "detect_chihuahua")
            return family_handler(step);
        // This is where the third button parts from the other two: at "ready" it installs, while
        // family_handler would open the profile page.
        return A::InstallDetected;
    }
    return std::nullopt;
}

}  // namespace hub
