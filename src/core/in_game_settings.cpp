// What to set inside each game before its first VR setup.
#include "core/in_game_settings.h"

#include <utility>

namespace hub {
namespace {

using Table = std::vector<std::pair<std::string, std::vector<SettingsSection>>>;

// One list serves both the RE2 and the RE3 row, so an edit here changes what is shown for both
// games. A line meant for one of them has to be added on top of the returned vector, the way
// re8_lines does it.
std::vector<std::string> re2_re3_lines() {
    return {"Raytracing: Off",
            "FidelityFX: Off",
            "Frame rate: Variable",
            "Vsync: Off",
            "Anti Aliasing: TAA",
            "Contact Shadows: Off",
            "Screen Space Reflections: Off",
            "Ambient Occlusion: Off",
            "Lens Flare: Off",
            "Motion Blur: Off",
            "Depth of Field: Off",
            "Lens Distortion: Off",
            "Film Noise: Off"};
}

// Used as it stands for RE7 and as the base of the RE8 list, so a line added, reworded or removed
// here changes both games.
std::vector<std::string> re7_lines() {
    return {"Ambient Occlusion: Off",
            "Shadow Cache: Off",
            "Dynamic Shadows: Off",
            "Volumetric Lighting: Low or Off",
            "Reflections: Off to prevent dual-eye ghosting",
            "Anti-Aliasing: SMAA or Off if performance is low",
            "Rendering Method: Normal",
            "Motion Blur: Off",
            "Lens Distortion / Flares: Off",
            "VSync: Off"};
}

// Works on its own copy of the RE7 list: the extra line makes eleven entries for RE8 and leaves
// RE7 with its ten.
std::vector<std::string> re8_lines() {
    std::vector<std::string> lines = re7_lines();
    lines.push_back("Aim Assist / Sighting Assist: Disable");
    return lines;
}

// Built in the order the games are listed to the user.
const Table& ordered_table() {
    // Each row is a game key followed by its sections, and each section is a title with its lines,
    // in the order written. Keys must stay unique: with a second "RE4" row the map would keep only
    // the first one, while the key list would name RE4 twice. The RON text starts from a
    // std::string because two plain character pointers cannot be joined with +.
    static const Table table = {
        {"RE2", {{"In-Game Settings", re2_re3_lines()}}},
        {"RE3", {{"In-Game Settings", re2_re3_lines()}}},
        {"RE4",
         {{"Controls", {"Control Type: A-1", "Aim Assist Type: OFF"}},
          {"Display", {"Damage Display: OFF"}},
          {"Graphics",
           {"Hair Strands: OFF", "Display Mode: Windowed (NOT Fullscreen or Borderless)", "V-Sync: OFF",
            "Depth of Field: OFF", "ENSURE HDR is OFF (in-game / Windows)", "Raytracing is OFF"}}}},
        {"RE7", {{"In-Game Settings", re7_lines()}}},
        {"RE8", {{"In-Game Settings", re8_lines()}}},
        {"RE9",
         {{"Under Controls", {"Aim Assist: OFF", "Dot Sight Perspective: OFF"}},
          {"Under Camera", {"Grace Camera: First Person", "Leon Camera: First Person"}},
          {"Under Camera Inversion", {"Normal Gameplay: None", "When Aiming: None"}},
          {"Under Camera Work", {"Wobble: 0 (zero)"}},
          {"Under Graphics",
           {"Display Mode: Window", "HDR Mode: OFF (turn off in Windows, too)", "Vertical Synchronization: OFF"}},
          {"Under Graphics > Image",
           {"Frame Rate: Variable", "Motion Blur: OFF", "Raytracing: OFF", "Hair Strands: OFF"}},
          {"Under Graphics > Image > Advanced Settings",
           {"Screen Space Reflections: OFF", "Lens Distortion: OFF", "Depth of Field: OFF",
            "Upscaling: DLSS (or FSR) Balanced", "Frame Generation: OFF", "Nvidia Reflex: OFF", "Lens Dirt: OFF",
            "Ambient Occlusion: OFF"}}}},
        {"RON",
         {{"Ready or Not Version Warning",
           {"Use the current public Steam version of Ready or Not for this new VRO mod.",
            std::string("If you previously downgraded Ready or Not through Steam Console using ") +
                RON_OLD_DOWNGRADE_DEPOT_COMMAND + ", restore/update the game through Steam before continuing.",
            "Installing this new VRO mod on the older downgraded depot build may cause issues."}},
          {"Before Installing",
           {"Launch Ready or Not normally in flat mode first.",
            "Set the game up for your PC as you normally would. The Hub does not currently require specific "
            "graphics settings for Ready or Not."}},
          {"Controller Menu", {"Aim Assist Intensity: OFF"}}}},
        {"GTASA",
         {{"Before Installing",
           {"Launch the game once before installing the VR setup.",
            "Set Display Mode to Windowed in the graphics settings and adjust other graphics settings according to "
            "your hardware."}},
          {"Gameplay Settings", {"Targeting: Free Aim"}},
          {"Gamepad Settings",
           {"Gamepad Setting: Modern", "Modern controls are recommended for easier shooting while driving."}}}},
        {"HL",
         {{"Before Installing",
           {"Launch Hogwarts Legacy flat once first and allow shader preparation to complete.",
            "The manual UEVR button uses the modder-recommended Nightly 1096 build.",
            "For manual injection, launch the game first and inject after shader loading."}}}},
        {"ATOMIC",
         {{"Before Installing",
           {"Launch Atomic Heart normally in flat mode first.",
            "Allow the shader cache to build before installing or running the VR setup.",
            "Depending on your PC, shader cache building can take a few minutes to complete."}},
          {"Settings > Display", {"Window Mode: Window", "Vsync: Off"}},
          {"Settings > Quality", {"Depth of Field: Off", "Motion Blur: Off"}},
          {"Other Graphics Settings",
           {"Set the rest of the graphics settings according to your PC specs for VR.",
            "If you are unsure, start on lower settings, then slowly raise them until you reach the look and "
            "performance you want."}}}},
    };
    return table;
}

}  // namespace

// A sorted copy of the table for lookups by key: "ATOMIC" comes first here although the table
// begins with "RE2". Code that needs the table's order has to walk in_game_settings_keys and look
// each key up.
const std::map<std::string, std::vector<SettingsSection>>& IN_GAME_SETTINGS() {
    // Filled on the first call and kept until the program ends, so references into it stay good
    // between calls. C++ lets one thread build a local static while others wait, so no lock is
    // needed here.
    static const std::map<std::string, std::vector<SettingsSection>> map(ordered_table().begin(),
                                                                        ordered_table().end());
    return map;
}

// Taken from the same table as the map, so each key listed here is found there, and a new row
// shows up in both without further edits.
const std::vector<std::string>& in_game_settings_keys() {
    // The lambda runs once, at the first call, which lets the finished list be const.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (const auto& entry : ordered_table()) k.push_back(entry.first);
        return k;
    }();
    return keys;
}

// The key must match exactly, case included: "RE2" finds its section, while "re2" gets the empty
// list, the same answer as for an unknown game or an empty key.
const std::vector<SettingsSection>& get_in_game_settings(const std::string& game_key) {
    // Static because the function returns a reference: an ordinary local would be gone by the time
    // the caller reads it.
    static const std::vector<SettingsSection> none;
    const auto& map = IN_GAME_SETTINGS();
    const auto it = map.find(game_key);
    // Both branches are const vectors of the same type, so the result refers to the stored list
    // itself. A branch of another type, such as a freshly made vector, would create a temporary
    // and leave the caller with a dangling reference.
    return it == map.end() ? none : it->second;
}

}  // namespace hub
