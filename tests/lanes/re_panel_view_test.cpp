// The RE-engine panel view over variants of a game folder: items, buttons, frames, next steps.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/fs_util.h"
#include "core/restore_point.h"
#include "support/temp_env.h"
#include "lanes/re/ui/re_panel_view.h"

// Cases name only the fields they are about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace hub {
namespace {

using Items = std::vector<std::pair<std::string, bool>>;

// Folder contents by name.
const std::map<std::string, std::vector<std::string>> PIECES = {
    {"tarnvik", {"dinput8.dll", "reframework/.keep"}},
    {"openvr", {"openvr_api.dll"}},
    {"openxr", {"openxr_loader.dll"}},
    {"upscaler", {"nvngx_dlss.dll"}},
    {"re9_mod", {"reframework/data/re9_vr/re9_vr_controller_pref.json"}},
    {"re4_mod", {"ModdedByFluffyModManager.txt"}},
    {"fluffy", {"Fluffy/ModManager.exe"}},
    {"fluffy_re4", {"Fluffy/Games/RE4R/.keep"}},
    {"morlith", {"MLAFWPlugin.dll"}},
};

// One row of the table below. The fields down to re4_enable_needs_manager set up the folder and
// the view's input; items and the fields after it are what the view must return. Rows use
// designated initializers, which must follow declaration order, so a new field has to sit where
// the rows name it.
struct Case {
    // Also becomes the gtest parameter name, so it must be unique in the table and hold just
    // letters, digits and underscores.
    const char* name;
    // A plain character pointer, so the test wraps it in std::string before comparing; comparing
    // it to a literal directly would compare addresses.
    const char* key;
    // Keys into PIECES. A key that is not there makes at() throw and fails the case.
    std::vector<std::string> pieces;
    // Ignored for RE4, where the test sets Normal itself.
    std::string renderer;                 // "" none
    std::string driver_choice;            // RE4/RE9 stored choice, "" none
    // Empty writes no preference file. For example "index" must be shown as "Controller: Valve
    // Index" and "metavr" as "Controller: Quest / PSVR2".
    std::string controller;               // value written in the mod's preference file
    // Hands the release record to the view. With Normal chosen and no framework in the folder,
    // false expects a disabled "Check Tarnvik First"; true expects an enabled "Install Tarnvik
    // REFramework" and one more item, "Tarnvik not installed."
    bool release_checked = false;
    bool morlith_checked = false;
    // Having the zip is not enough for RE4: with the manager present but RE4 not selected in it,
    // brannic_install stays disabled. For RE9 with the framework in place the same flag enables
    // it.
    bool brannic_zip = false;
    // Decides whether fluffy_install is enabled while the manager is missing. Without the zip the
    // button keeps its text but is disabled and ghost styled.
    bool fluffy_zip = false;
    bool fluffy_page = false;
    // Enables upscaler_detect as long as the renderer is not installed yet; with the upscaler
    // piece already in the folder the button is expected to be off even though the page was
    // opened.
    bool upscaler_page = false;
    bool upscaler_zip = false;
    // Needs release_checked as well to show up in the items. Both set gives "Tarnvik installed and
    // current."; release_checked alone, with the framework in the folder, gives "Tarnvik update
    // available."
    bool installed_current = false;  // the installed framework matches the checked release
    // Passed straight to the view. The rows that set it have the mod enabled and ModManager.exe
    // gone, and their next step then depends on how far the user got: zip chosen, page opened, or
    // neither.
    bool re4_enable_needs_manager = false;
    // The complete list in display order; a missing, extra or reordered item fails the case.
    Items items;
    // A partial list: buttons left out here are not checked at all.
    std::map<std::string, ButtonView> buttons;  // the buttons this case is about
    std::string next_step;                      // upscaler line (RE2..RE8) or setup line (RE4, RE9)
    bool vr_ready = false;
    // These default to false and are compared in each case, so a row that leaves one out asserts
    // that the part is hidden.
    bool renderer_frame = false, upscaler_frame = false, re9_frame = false, addon = false;
};

// No text and no style, just the enabled flag. The whole ButtonView is compared, so using ON or
// OFF also asserts that the view sets no text or style for that button.
const ButtonView ON{std::nullopt, std::nullopt, true};
const ButtonView OFF{std::nullopt, std::nullopt, false};
// A null style becomes an empty optional. The check is needed because building a std::string from
// a null pointer is undefined; the reloaded_addon_action row passes nullptr.
ButtonView B(const char* text, const char* style, bool on) {
    return {std::string(text), style ? std::optional<std::string>(style) : std::nullopt, on};
}

// ON and OFF are copied in here during static initialization, so they must stay defined above the
// table. Wording shifts with the folder as well as the choice: "Renderer Choice: Normal" with no
// framework installed becomes "Renderer: Normal" once it is there. Runtimes exclude each other:
// openvr alone gives "Runtime: OpenVR", while openvr plus openxr gives the mixed line and leaves
// vr_ready false although the framework and renderer are fine.
const std::vector<Case> CASES = {
    {.name = "re2_empty_folder",
     .key = "RE2",
     .items = {{"Steam Detected", true},
               {"Runtime: Not installed", false},
               {"Tarnvik Missing", false},
               {"Renderer Choice: Not selected", false}},
     .buttons = {{"renderer_normal", B("Normal Renderer", STYLE_GHOST, true)},
                 {"renderer_upscaler", B("Upscaler / DLSS Renderer", STYLE_GHOST, true)},
                 {"tarnvik_install", B("Choose Renderer First", STYLE_GHOST, false)},
                 {"tarnvik_check", ON},
                 {"tarnvik_restore", OFF},
                 {"upscaler_open", B("Open Upscaler Download Page", STYLE_GHOST, false)}},
     .next_step = "Choose Normal Renderer or Upscaler / DLSS Renderer first. This is Step 2 for supported games.",
     .renderer_frame = true,
     .upscaler_frame = true},
    {.name = "re2_normal_chosen_before_check",
     .key = "RE2",
     .renderer = "Normal",
     .items = {{"Steam Detected", true},
               {"Runtime: Not installed", false},
               {"Tarnvik Missing", false},
               {"Renderer Choice: Normal", true}},
     .buttons = {{"renderer_normal", B("Normal Renderer Selected", STYLE_GHOST, false)},
                 {"tarnvik_install", B("Check Tarnvik First", STYLE_GHOST, false)}},
     .next_step = "Choose Normal Renderer or Upscaler / DLSS Renderer first. This is Step 2 for supported games.",
     .renderer_frame = true,
     .upscaler_frame = true},
    {.name = "re2_normal_checked_not_installed",
     .key = "RE2",
     .renderer = "Normal",
     .release_checked = true,
     .items = {{"Steam Detected", true},
               {"Runtime: Not installed", false},
               {"Tarnvik Missing", false},
               {"Tarnvik not installed.", false},
               {"Renderer Choice: Normal", true}},
     .buttons = {{"tarnvik_install", B("Install Tarnvik REFramework", STYLE_ACCENT, true)}},
     .next_step = "Choose Normal Renderer or Upscaler / DLSS Renderer first. This is Step 2 for supported games.",
     .renderer_frame = true,
     .upscaler_frame = true},
    {.name = "re2_ready_with_update_available",
     .key = "RE2",
     .pieces = {"tarnvik", "openvr"},
     .renderer = "Normal",
     .release_checked = true,
     .items = {{"Steam Detected", true},
               {"Runtime: OpenVR", true},
               {"REFramework Installed", true},
               {"Tarnvik update available.", false},
               {"Renderer: Normal", true}},
     .buttons = {{"tarnvik_install", B("Update Tarnvik REFramework", STYLE_ACCENT, true)},
                 {"reloaded_addon_action", B("Download RE2VR Reloaded", nullptr, true)}},
     .next_step = "",
     .vr_ready = true,
     .renderer_frame = true,
     .upscaler_frame = true,
     .addon = true},
    {.name = "re2_ready_and_current",
     .key = "RE2",
     .pieces = {"tarnvik", "openxr"},
     .renderer = "Normal",
     .release_checked = true,
     .installed_current = true,
     .items = {{"Steam Detected", true},
               {"Runtime: OpenXR", true},
               {"REFramework Installed", true},
               {"Tarnvik installed and current.", true},
               {"Renderer: Normal", true}},
     .next_step = "",
     .vr_ready = true,
     .renderer_frame = true,
     .upscaler_frame = true,
     .addon = true},
    {.name = "re2_upscaler_installed_on_upscaler_path",
     .key = "RE2",
     .pieces = {"upscaler", "openvr"},
     .renderer = "Upscaler",
     .release_checked = true,
     .upscaler_page = true,
     .items = {{"Steam Detected", true},
               {"Runtime: OpenVR", true},
               {"Tarnvik Missing", false},
               {"Renderer: Upscaler / DLSS", true}},
     .buttons = {{"upscaler_install", B("Upscaler Installed", STYLE_GHOST, false)},
                 {"upscaler_open", B("Open Upscaler Download Page", STYLE_GHOST, false)},
                 {"upscaler_detect", OFF},
                 {"renderer_upscaler", B("Upscaler Renderer Selected", STYLE_GHOST, false)},
                 {"tarnvik_install", B("Choose Normal Renderer First", STYLE_GHOST, false)}},
     .next_step = "",
     .vr_ready = true,
     .renderer_frame = true,
     .upscaler_frame = true,
     .addon = true},
    {.name = "re8_upscaler_path_page_opened_zip_chosen",
     .key = "RE8",
     .renderer = "Upscaler",
     .upscaler_page = true,
     .upscaler_zip = true,
     .items = {{"Steam Detected", true},
               {"Runtime: Not installed", false},
               {"Tarnvik Missing", false},
               {"Renderer Choice: Upscaler", true}},
     .buttons = {{"upscaler_install", B("Install Upscaler / DLSS Renderer", STYLE_ACCENT, true)},
                 {"upscaler_detect", ON},
                 {"upscaler_select", ON}},
     .next_step = "Next step: install the downloaded Upscaler / DLSS renderer zip.",
     .renderer_frame = true,
     .upscaler_frame = true},
    {.name = "re3_upscaler_path_page_not_opened",
     .key = "RE3",
     .renderer = "Upscaler",
     .items = {{"Steam Detected", true},
               {"Runtime: Not installed", false},
               {"Tarnvik Missing", false},
               {"Renderer Choice: Upscaler", true}},
     .buttons = {{"upscaler_open", B("Open Upscaler Download Page", STYLE_GHOST, true)}, {"upscaler_detect", OFF}},
     .next_step = "Next step: open the Upscaler download page and download the renderer zip.",
     .renderer_frame = true,
     .upscaler_frame = true},
    {.name = "re7_both_runtimes_is_never_ready",
     .key = "RE7",
     .pieces = {"tarnvik", "openvr", "openxr"},
     .renderer = "Normal",
     .items = {{"Steam Detected", true},
               {"Runtime: Mixed / both runtime DLLs in root", false},
               {"REFramework Installed", true},
               {"Renderer: Normal", true}},
     .next_step = "Choose Normal Renderer or Upscaler / DLSS Renderer first. This is Step 2 for supported games.",
     .renderer_frame = true,
     .upscaler_frame = true},
    {.name = "re4_manager_installed_re4_not_selected",
     .key = "RE4",
     .pieces = {"tarnvik", "openvr", "fluffy"},
     .brannic_zip = true,
     .items = {{"Steam Detected", true},
               {"Runtime: OpenVR", true},
               {"REFramework Installed", true},
               {"Fluffy Installed", true},
               {"RE4 Not Selected in Fluffy", false},
               {"Brannic's Mod Not Installed", false},
               {"Controller: Unknown / Not written yet", false},
               {"ViGEmBus Not Detected / Not Confirmed", false},
               {"DLSS Skipped (Normal Renderer)", true}},
     .buttons = {{"fluffy_install", B("Launch Fluffy Again", STYLE_ACCENT, true)},
                 {"brannic_install", B("Copy Brannic to Fluffy / Relaunch", STYLE_GHOST, false)},
                 {"brannic_open", B("Open Brannic RE4 Nexus Page", STYLE_GHOST, true)},
                 {"fluffy_open", OFF},
                 {"morlith_install", B("Morlith Not Used for RE4", STYLE_GHOST, false)},
                 {"morlith_open", OFF},
                 {"tarnvik_install", B("Check Tarnvik for Update First", STYLE_GHOST, false)}},
     .next_step = "Next step: launch Fluffy again, select Resident Evil 4 Remake, then close Fluffy.",
     .re9_frame = true},
    {.name = "re4_manager_gone_after_re4_was_selected",
     .key = "RE4",
     .pieces = {"tarnvik", "openvr", "fluffy_re4"},
     .brannic_zip = true,
     .fluffy_zip = true,
     .items = {{"Steam Detected", true},
               {"Runtime: OpenVR", true},
               {"REFramework Installed", true},
               {"Fluffy Missing", false},
               {"RE4 Selected in Fluffy", true},
               {"Brannic's Mod Not Installed", false},
               {"Controller: Unknown / Not written yet", false},
               {"ViGEmBus Not Detected / Not Confirmed", false},
               {"DLSS Skipped (Normal Renderer)", true}},
     .buttons = {{"fluffy_install", B("Install Fluffy and Launch", STYLE_ACCENT, true)},
                 {"brannic_install", B("Copy Brannic to Fluffy / Relaunch", STYLE_GHOST, false)},
                 {"fluffy_open", ON}},
     .next_step = "Next step: open the Fluffy Mod Manager page and download Fluffy.",
     .re9_frame = true},
    // The mod enabled, the manager's program gone before its close was seen, no mod zip chosen:
    // the manager's install again is shown and enabled, and the line says the manager is missing
    // (not the controller profile, which waits for the manager's close) at each of its steps.
    {.name = "re4_mod_enabled_manager_gone",
     .key = "RE4",
     .pieces = {"tarnvik", "openvr", "fluffy_re4", "re4_mod"},
     .fluffy_zip = true,
     .fluffy_page = true,
     .re4_enable_needs_manager = true,
     .items = {{"Steam Detected", true},
               {"Runtime: OpenVR", true},
               {"REFramework Installed", true},
               {"Fluffy Missing", false},
               {"RE4 Selected in Fluffy", true},
               {"Brannic's Mod Installed", true},
               {"Controller: Unknown / Not written yet", false},
               {"ViGEmBus Not Detected / Not Confirmed", false},
               {"DLSS Skipped (Normal Renderer)", true}},
     .buttons = {{"fluffy_install", B("Install Fluffy and Launch", STYLE_ACCENT, true)},
                 {"fluffy_open", ON},
                 {"brannic_install", B("Copy Brannic to Fluffy / Relaunch", STYLE_GHOST, false)}},
     .next_step = "Next step: Fluffy's ModManager.exe is missing. Install Fluffy into the RE4 root again from the "
                  "chosen zip, turn on REFramework, then close Fluffy.",
     .re9_frame = true},
    {.name = "re4_mod_enabled_manager_gone_page_opened",
     .key = "RE4",
     .pieces = {"tarnvik", "openvr", "fluffy_re4", "re4_mod"},
     .fluffy_page = true,
     .re4_enable_needs_manager = true,
     .items = {{"Steam Detected", true},
               {"Runtime: OpenVR", true},
               {"REFramework Installed", true},
               {"Fluffy Missing", false},
               {"RE4 Selected in Fluffy", true},
               {"Brannic's Mod Installed", true},
               {"Controller: Unknown / Not written yet", false},
               {"ViGEmBus Not Detected / Not Confirmed", false},
               {"DLSS Skipped (Normal Renderer)", true}},
     .buttons = {{"fluffy_install", B("Install Fluffy and Launch", STYLE_GHOST, false)},
                 {"fluffy_detect", ON},
                 {"fluffy_select", ON}},
     .next_step = "Next step: Fluffy's ModManager.exe is missing. Detect/select Fluffy, then install it into the RE4 "
                  "root again.",
     .re9_frame = true},
    {.name = "re4_mod_enabled_manager_gone_nothing_chosen",
     .key = "RE4",
     .pieces = {"tarnvik", "openvr", "fluffy_re4", "re4_mod"},
     .re4_enable_needs_manager = true,
     .items = {{"Steam Detected", true},
               {"Runtime: OpenVR", true},
               {"REFramework Installed", true},
               {"Fluffy Missing", false},
               {"RE4 Selected in Fluffy", true},
               {"Brannic's Mod Installed", true},
               {"Controller: Unknown / Not written yet", false},
               {"ViGEmBus Not Detected / Not Confirmed", false},
               {"DLSS Skipped (Normal Renderer)", true}},
     .buttons = {{"fluffy_install", B("Install Fluffy and Launch", STYLE_GHOST, false)},
                 {"fluffy_open", ON},
                 {"fluffy_detect", OFF}},
     .next_step = "Next step: Fluffy's ModManager.exe is missing. Open the Fluffy Mod Manager page and download "
                  "Fluffy to install it again.",
     .re9_frame = true},
    {.name = "re4_no_framework",
     .key = "RE4",
     .items = {{"Steam Detected", true},
               {"Runtime: Not installed", false},
               {"Tarnvik Missing", false},
               {"Fluffy Missing", false},
               {"RE4 Not Selected in Fluffy", false},
               {"Brannic's Mod Not Installed", false},
               {"Controller: Unknown / Not written yet", false},
               {"ViGEmBus Not Detected / Not Confirmed", false},
               {"DLSS Skipped (Normal Renderer)", true}},
     .buttons = {{"fluffy_install", B("Install Fluffy and Launch", STYLE_GHOST, false)}},
     .next_step = "Next step: check Tarnvik GitHub, then install the Normal Renderer before downloading the RE4 VR mod.",
     .re9_frame = true},
    {.name = "re4_ready_hides_manager_items",
     .key = "RE4",
     .pieces = {"tarnvik", "openvr", "fluffy", "fluffy_re4", "re4_mod"},
     .driver_choice = "needs_install",
     .controller = "index",
     .items = {{"Steam Detected", true},
               {"Runtime: OpenVR", true},
               {"REFramework Installed", true},
               {"Brannic's Mod Installed", true},
               {"Controller: Valve Index", true},
               {"ViGEmBus Install Page Opened", true},
               {"DLSS Skipped (Normal Renderer)", true}},
     .buttons = {{"vigembus_open", ON},
                 {"fluffy_install", B("Fluffy Ready", STYLE_GHOST, false)},
                 {"brannic_open", B("Open Brannic RE4 Nexus Page", STYLE_GHOST, false)}},
     .next_step = "",
     .vr_ready = true,
     .re9_frame = true},
    {.name = "re9_framework_only",
     .key = "RE9",
     .pieces = {"tarnvik", "openvr"},
     .brannic_zip = true,
     .items = {{"Steam Detected", true},
               {"Runtime: OpenVR", true},
               {"REFramework Installed", true},
               {"Brannic Missing", false},
               {"Controller: Unknown / Not written yet", false},
               {"ViGEmBus Not Detected / Not Confirmed", false},
               {"Morlith Not Installed", false}},
     .buttons = {{"brannic_install", B("Install Brannic RE9 VR Mod", STYLE_ACCENT, true)},
                 {"brannic_open", B("Open Brannic Nexus Page", STYLE_GHOST, true)},
                 {"fluffy_install", OFF},
                 {"morlith_open", ON},
                 {"morlith_install", B("Install / Update Morlith Renderer", STYLE_GHOST, false)},
                 {"tarnvik_install", B("Check Tarnvik for Update First", STYLE_GHOST, false)}},
     .next_step = "Next step: install Brannic's RE9 VR mod from the detected zip.",
     .re9_frame = true},
    {.name = "re9_renderer_installed_after_check",
     .key = "RE9",
     .pieces = {"tarnvik", "openxr", "re9_mod", "morlith"},
     .driver_choice = "installed",
     .controller = "metavr",
     .morlith_checked = true,
     .items = {{"Steam Detected", true},
               {"Runtime: OpenXR", true},
               {"REFramework Installed", true},
               {"Brannic's Mod Installed", true},
               {"Controller: Quest / PSVR2", true},
               {"ViGEmBus Confirmed", true},
               {"Morlith Renderer Installed", true}},
     .buttons = {{"morlith_install", B("Update Morlith Renderer", STYLE_ACCENT, true)},
                 {"brannic_open", B("Open Brannic Nexus Page", STYLE_GHOST, false)}},
     .next_step = "",
     .vr_ready = true,
     .re9_frame = true},
    {.name = "re9_mod_installed_no_renderer_choice",
     .key = "RE9",
     .pieces = {"tarnvik", "openvr", "re9_mod"},
     .driver_choice = "installed",
     .controller = "steamvr",
     .morlith_checked = true,
     .items = {{"Steam Detected", true},
               {"Runtime: OpenVR", true},
               {"REFramework Installed", true},
               {"Brannic's Mod Installed", true},
               {"Controller: Valve Index", true},
               {"ViGEmBus Confirmed", true},
               {"Morlith Not Installed", false}},
     .buttons = {{"morlith_install", B("Install / Update Morlith Renderer", STYLE_ACCENT, true)}},
     .next_step = "Next step: choose whether to install the optional Morlith renderer or start with the normal "
                  "renderer first.",
     .vr_ready = true,
     .re9_frame = true},
};

// A failure names the case, not its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Joins the HubTest environment, which supplies root(), with the table parameter, so a single test
// body runs once for each row.
class RePanelViewTest : public test::HubTest, public ::testing::WithParamInterface<Case> {
protected:
    // Builds the path without creating anything, so the test body has to create the folder itself.
    std::filesystem::path game() const { return root() / "games" / "Game"; }
    // Creates the parent folders too, so a .keep entry is a way to make a directory exist:
    // "Fluffy/Games/RE4R/.keep" yields the RE4R folder that marks RE4 as selected. The content is
    // a single "x", so these pieces count by presence, not by what they contain.
    void touch(const std::string& rel) {
        const auto p = game() / rel;
        std::filesystem::create_directories(p.parent_path());
        test::write_file(p, "x");
    }
};

// Builds the folder on disk, then the stored state, then the input, and compares the resulting
// view with the row. The order matters: the update state is computed from the folder, the state
// and the release data, so it has to come after all three are set.
TEST_P(RePanelViewTest, ViewOfFolder) {
    const Case& c = GetParam();
    // Rows without pieces would otherwise have no folder, and they still expect "Steam Detected"
    // to be checked.
    std::filesystem::create_directories(game());
    for (const auto& piece : c.pieces)
        for (const auto& rel : PIECES.at(piece)) touch(rel);
    // Has to run after the pieces are laid down. The re9_mod piece puts a bare "x" in this same
    // preference file, and the JSON written here must replace it for the controller name to be
    // read.
    if (!c.controller.empty()) {
        // The mod name is used twice in the path: for RE4 the file is
        // reframework/data/re4_vr/re4_vr_controller_pref.json.
        const std::string mod = std::string(c.key) == "RE4" ? "re4_vr" : "re9_vr";
        test::write_file(game() / "reframework" / "data" / mod / (mod + "_controller_pref.json"),
                         "{\"controller\": \"" + c.controller + "\"}");
    }
    // The same UTF-8 text feeds the update state, the view input and the expected path line, so
    // the three cannot differ in form.
    const std::string root_text = path_utf8(game());

    HubState state;
    // Built for each case but shown to the view just when release_checked is set. Both archives,
    // REFramework.zip and VR.zip, are listed as assets.
    const Json release = tarnvik_release_data_from_record(
        {{"name", "nightly 02"},
         {"tag_name", "nightly-02"},
         {"published_at", "2025-01-02T00:00:00Z"},
         {"assets", {{{"name", "REFramework.zip"}, {"size", 5}}, {{"name", "VR.zip"}, {"size", 6}}}}});
    // Records this very release as installed for the game, under its key. Leaving the entry out is
    // how a row gets an installed framework that is not known to be current.
    if (c.installed_current) state.object_at("installed_tarnvik")[c.key] = get_tarnvik_release_signature(release);

    ReViewInput in;
    in.game_key = c.key;
    in.game_root = root_text;
    // RE4 rows leave renderer empty, yet the view is given Normal, which matches their expected
    // item "DLSS Skipped (Normal Renderer)". For the other games an empty renderer leaves the
    // choice unset.
    if (std::string(c.key) == "RE4")
        in.choices.renderer_choice = "Normal";
    else if (!c.renderer.empty())
        in.choices.renderer_choice = c.renderer;
    // Turns the table's empty string into an absent value, so the view sees "nothing stored"
    // rather than an empty choice. The lambdas below capture it by value and stay valid on their
    // own.
    const std::optional<std::string> driver =
        c.driver_choice.empty() ? std::nullopt : std::optional<std::string>(c.driver_choice);
    // Both games get the same answer, so a row need not say whose choice it means.
    in.choices.re4_vigembus_choice = [driver] { return driver; };
    in.choices.re9_vigembus_choice = [driver] { return driver; };
    // Fixed to false so that a driver on the machine running the tests cannot change the result.
    // "ViGEmBus Confirmed" in the RE9 rows therefore comes from the stored choice "installed".
    in.choices.vigembus_present = [] { return false; };
    if (c.release_checked) in.release_data = release;
    // Reads in.release_data, so it must follow the line that sets it. Without a checked release
    // the signature is taken from a null Json.
    in.tarnvik_update = get_tarnvik_update_state(std::string(c.key), root_text, state,
                                                 get_tarnvik_release_signature(in.release_data.value_or(Json())));
    in.morlith_release_checked = c.morlith_checked;
    in.upscaler_page_opened = c.upscaler_page;
    // The same for all rows, so differences between their Brannic expectations come from the
    // folder, the zip and the other flags, not from this one.
    in.brannic_page_opened = true;
    // One existing file serves all three zip fields. Its content is not a real archive, yet
    // install buttons are expected to be enabled, so the view must not demand a readable one.
    const auto zip = root() / "downloads" / "some.zip";
    test::write_file(zip, "zip");
    // Padded with spaces on purpose: the RE8 row still expects an enabled install button, so the
    // view has to cope with blanks around the path.
    if (c.upscaler_zip) in.upscaler_zip = "  " + path_utf8(zip) + " ";
    if (c.brannic_zip) in.brannic_zip = path_utf8(zip);
    if (c.fluffy_zip) in.fluffy_zip = path_utf8(zip);
    in.fluffy_page_opened = c.fluffy_page;
    in.re4_enable_needs_manager = c.re4_enable_needs_manager;

    const ReView v = build_re_panel_view(in);

    // Reduced to text and checked state, which lets one comparison cover content, order and count.
    // The kind and warning fields are left out here and tested separately below.
    Items items;
    for (const auto& item : v.items) items.emplace_back(item.text, item.checked);
    EXPECT_EQ(items, c.items);
    for (const auto& [key, expected] : c.buttons) {
        // An assertion rather than an expectation, because at() on the next line would throw for a
        // missing key.
        ASSERT_TRUE(v.buttons.count(key)) << key;
        EXPECT_EQ(v.buttons.at(key), expected) << key << " reads " << v.buttons.at(key).text.value_or("(unchanged)");
    }
    // The view has two next-step fields, one for RE4 and RE9 and one for the other games. Only the
    // field for the row's game is compared.
    const bool re4_or_re9 = std::string(c.key) == "RE4" || std::string(c.key) == "RE9";
    EXPECT_EQ(re4_or_re9 ? v.re9_next_step : v.non_re9_next_step, c.next_step);
    EXPECT_EQ(v.vr_ready, c.vr_ready);
    EXPECT_EQ(v.renderer_frame_visible, c.renderer_frame);
    EXPECT_EQ(v.upscaler_frame_visible, c.upscaler_frame);
    EXPECT_EQ(v.re9_frame_visible, c.re9_frame);
    EXPECT_EQ(v.reloaded_addon_visible, c.addon);
    EXPECT_EQ(v.path_line, "Detected Steam folder: " + root_text);
}

// Uses the row's name as the test name suffix, so a single folder variant can be picked with a
// test filter.
INSTANTIATE_TEST_SUITE_P(Folders, RePanelViewTest, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// For checks that do not fit a table row: fields the table ignores, restore points, and folders
// that change during the test.
class RePanelViewDetailTest : public test::HubTest {};

// Covers item kind, warning flag, runtime value and renderer status text, which the table
// comparison drops. Items are addressed by position, so a new item placed before index 3 means the
// indexes here must move.
TEST_F(RePanelViewDetailTest, ItemKindsWarningAndRuntime) {
    const auto game = root() / "g";
    for (const char* f : {"dinput8.dll", "openxr_loader.dll"}) test::write_file(game / f, "x");
    // The framework is laid down as dinput8.dll plus this directory, the same pair as the tarnvik
    // piece.
    std::filesystem::create_directories(game / "reframework");
    HubState state;
    ReViewInput in;
    in.game_key = "RE2";
    in.game_root = path_utf8(game);
    in.choices.renderer_choice = "Normal";
    // This record has no name, date or asset sizes, so the release data must be usable without
    // them.
    in.release_data = tarnvik_release_data_from_record(
        {{"tag_name", "b"}, {"assets", {{{"name", "REFramework.zip"}}, {{"name", "VR.zip"}}}}});
    // The state is empty, so no installed signature matches this release; that is what makes item
    // 3 report an available update.
    in.tarnvik_update =
        get_tarnvik_update_state(std::string("RE2"), in.game_root, state, get_tarnvik_release_signature(*in.release_data));
    const ReView v = build_re_panel_view(in);
    ASSERT_EQ(v.runtime, std::optional<std::string>("OpenXR"));
    EXPECT_EQ(v.items[1].kind, std::optional<std::string>(STATUS_KIND_RUNTIME));
    EXPECT_EQ(v.items[3].text, "Tarnvik update available.");
    EXPECT_TRUE(v.items[3].warning);
    EXPECT_EQ(v.renderer_choice_status, "Selected renderer path: Normal");

    test::write_file(game / "openvr_api.dll", "x");  // both libraries: no runtime, runtime_var untouched
    // The input is unchanged, so the different result comes from the folder being read again on
    // each build.
    EXPECT_FALSE(build_re_panel_view(in).runtime.has_value());
}

// Two components get a manifest that says a restore is available and the third gets none, so the
// test shows that each button follows its own restore point.
TEST_F(RePanelViewDetailTest, RestorePointsEnableRestoreButtons) {
    const auto game = root() / "g";
    // Component names carry the game key as a prefix, so the manifest for the RE9 tarnvik_restore
    // button is the one for "RE9-Tarnvik".
    for (const char* component : {"RE9-Tarnvik", "RE9-Brannic"})
        test::write_file(get_restore_manifest_path(path_utf8(game), component), "{\"restore_available\": true}");
    ReViewInput in;
    in.game_key = "RE9";
    in.game_root = path_utf8(game);
    const ReView v = build_re_panel_view(in);
    EXPECT_TRUE(v.buttons.at("tarnvik_restore").enabled);
    EXPECT_TRUE(v.buttons.at("brannic_restore").enabled);
    EXPECT_FALSE(v.buttons.at("morlith_restore").enabled);
}

// Grows one folder step by step, so the checks depend on their order: each written file is the one
// condition the previous check lacked, up to the RE4 part, which adds several at once.
TEST_F(RePanelViewDetailTest, VrReadyAndCardText) {
    const auto game = root() / "g";
    const std::string r = path_utf8(game);
    ReChoices none;
    int driver_asked = 0;
    ReChoices counted;
    // Counts its calls through a reference, so driver_asked must outlive this object; declaring it
    // first ensures that.
    counted.re4_vigembus_choice = [&] { ++driver_asked; return std::optional<std::string>("installed"); };

    EXPECT_FALSE(is_re_game_vr_ready("RE2", r, none));  // missing folder
    // A different file from the table's upscaler piece, which is nvngx_dlss.dll. This one alone
    // must also count as the upscaler.
    test::write_file(game / "MLPerfPlugin.dll", "x");
    EXPECT_FALSE(is_re_game_vr_ready("RE2", r, none));  // no runtime active
    test::write_file(game / "openvr_api.dll", "x");
    EXPECT_TRUE(is_re_game_vr_ready("RE2", r, none));   // the upscaler alone is enough
    EXPECT_EQ(get_re_card_status_text("RE2", r, none), "Upscaler");
    // The folder that makes RE2 ready does not do so for RE9: the upscaler with a runtime is not
    // enough there.
    EXPECT_FALSE(is_re_game_vr_ready("RE9", r, none));

    // RE4 asks for the driver only once everything before it holds.
    EXPECT_FALSE(is_re_game_vr_ready("RE4", r, counted));
    // The framework, the mod and the controller file are still missing here, so the check must
    // stop before it reaches the callback.
    EXPECT_EQ(driver_asked, 0);
    test::write_file(game / "dinput8.dll", "x");
    std::filesystem::create_directories(game / "reframework");
    test::write_file(game / "ModdedByFluffyModManager.txt", "x");
    test::write_file(game / "reframework" / "data" / "re4_vr" / "re4_vr_controller_pref.json",
                     "{\"controller\": \"oculus\"}");
    EXPECT_TRUE(is_re_game_vr_ready("RE4", r, counted));
    // Exactly one call for one readiness check. This must stay ahead of the card text check, which
    // is given the same counting callback and could raise the number.
    EXPECT_EQ(driver_asked, 1);
    // MLPerfPlugin.dll is still in the folder, but the RE4 text does not list the upscaler.
    EXPECT_EQ(get_re_card_status_text("RE4", r, counted), "REFramework | Brannic | ViGEmBus");
    // The folder does not exist, yet the text is "VR Ready". The card text does not test readiness
    // itself, so callers need is_re_game_vr_ready for that.
    EXPECT_EQ(get_re_card_status_text("RE7", path_utf8(root() / "none"), none), "VR Ready");
}

}  // namespace
}  // namespace hub
