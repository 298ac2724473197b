// What detection, the presence test, the ready test, the status signature and the shared
// components read of each Unreal-engine (UEVR) game. One back-end class (uevr_backend.h)
// serves every row. The values are a part of each game's one row of the Unreal-engine
// table, which names the game's own probes (lanes/unreal/unreal_lanes.cpp); the shared UEVR
// code sees only this part's shape.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/detection.h"
#include "core/lane_backend.h"
#include "core/unrecorded_removal.h"
#include "lanes/uevr/uevr_components.h"

namespace hub {

// How detection finds a lane's root.
enum class UevrRootSearch {
    RegistryExe,     // the plain Steam scan with the registry's executable test
    RootTest,        // the plain Steam scan, a folder taken when the lane's root test passes
    SteamDetector,   // the lane's own Steam detector
    ChosenPlatform,  // the lane's roots map; the saved platform choice picks, else Steam, else Epic
    SteamPlatform,   // the lane's roots map, its Steam entry only
};

// One element of a lane's part of the status signature.
struct UevrSignatureElement {
    enum Kind {
        RootValid,       // the lane's root test
        Chihuahua,       // chihuahua.exe in a Chihuahua game's root
        Profile,         // the lane's profile test (takes no root)
        RootProbe,       // `root_probe(root)`
        ProfileProbe,    // `probe()`; without one: false
        Delay,           // "<prefix>_delay_seconds" as stored, else the lane's default
        PlatformChoice,  // the lane's platform choice as stored
        DetectedRoots,   // the roots its last detection found, sorted by platform
        ManualUevr,      // the hub's optional manual UEVR folder
        Framework,       // runtime layout, framework installed, VR ready
    };
    Kind kind;
    bool (*root_probe)(const std::string& root) = nullptr;
    bool (*probe)() = nullptr;
};

// What makes a folder the game's root: of each group of files one is present (a group of
// one: that file), and every folder exists; paths relative to the root.
struct UevrRootTest {
    std::vector<std::vector<const char*>> files;
    std::vector<const char*> folders = {};
};

struct UevrLaneValues {
    const char* key = nullptr;   // registry key (the Unreal row's)
    const char* prefix;          // lane state prefix: function, state and marker names
    const char* steam_appid;     // "appmanifest_<id>.acf"
    const char* profile_folder;  // folder under %APPDATA%\UnrealVRMod
    UevrRootTest root_test;

    UevrRootSearch root_search = UevrRootSearch::RegistryExe;
    // The lane's own Steam detector (SteamDetector; a lane's root getter may fall back to it):
    // the app manifest's folder, then these folder names in each library, then (Windows only)
    // these fixed folders, each taken when the root test passes. The roots map's Steam entry
    // is found the same way.
    bool steam_detector = false;
    std::vector<std::string> steam_common_folders = {};
    std::vector<const char*> fixed_steam_folders = {};
    // ChosenPlatform: the Epic copy beside the Steam one in the roots map.
    std::optional<std::string> (*epic_root)() = nullptr;
    // A roots map found otherwise than by the two above (none of the rows; tests fake one).
    PlatformRoots (*platform_roots)() = nullptr;
    const char* platform_choice_key = nullptr;              // none: Steam, else Epic
    const char* platform_override_key = nullptr;            // the choice counts only while this flag is true

    // What counts as the hub's files of the lane.
    bool (*profile_installed)(std::string_view game_key) = nullptr;
    bool counts_injector = true;      // chihuahua.exe, or one of the lane's UEVR root files
    bool counts_afw = false;          // the ML-UEVR renderer build
    bool counts_manual_uevr = false;  // the hub's manual UEVR folder
    std::vector<bool (*)(const std::string& root)> root_addons = {};
    std::vector<bool (*)()> profile_addons = {};

    std::vector<UevrSignatureElement> signature = {};
    int default_delay_seconds = 20;
    // The lane's own ready test; a lane without one is never ready.
    bool (*vr_ready)(std::string_view game_key, const std::string& root) = nullptr;
    // What a cancelled setup removes after the restore points (the injector's included) were put
    // back; of the unrecorded paths only those `consent` agrees to, the others in `left_unrecorded`.
    RemovalOutcome (*remove_files)(const std::string& root, const UnrecordedConsent& consent) = nullptr;
    // What remove_files would take that no record of the hub names.
    std::vector<std::string> (*unrecorded_files)(const std::string& root) = nullptr;
    // The lane's own paths remove_files may delete: checked for a file in use before it starts.
    std::vector<std::string> (*full_removal_paths)(const std::string& root) = nullptr;

    // The shared components' values of the game (its key and prefix are the row's).
    UevrComponentValues components = {};
    // The folders outside the game root and the profile folder the lane writes in (a settings
    // folder in Documents, the folder of a settings file it edits): the start-up pass finishes
    // an interrupted operation only in folders a lane names.
    std::vector<std::string> (*written_folders)() = nullptr;
};

// The Unreal-engine lanes, in table order.
std::vector<std::reference_wrapper<const UevrLaneValues>> uevr_lanes();
// The lane of a key, or nullptr.
const UevrLaneValues* find_uevr_lane(std::string_view game_key);

// The default of a launch delay, by its state key ("hl_delay_seconds": 45).
int default_launch_delay(std::string_view delay_state_key);

}  // namespace hub
