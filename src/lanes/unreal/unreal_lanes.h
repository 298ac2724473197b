// The Unreal-engine game lanes as one engine: one table row per game of its constants and
// variant choices, read by the back end (unreal_profile.h), the release lookup
// (profile_release.h), the flow (unreal_flow.h), the one window controller and, through the
// row's `uevr_row` (uevr_lanes(), uevr_components()), the shared UEVR code: detection,
// presence, signature and the shared components. The registry gives the root and shipping
// executables, so no value is written twice.
#pragma once
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lanes/uevr/uevr_components.h"
#include "lanes/uevr/uevr_lanes.h"
#include "lanes/uevr/uevr_probes.h"

namespace hub {

class UnrealLaneExtras;

// How a downloaded profile archive's file name is judged.
enum class ProfileNameRule {
    DuplicateTolerant,  // the name, or a browser copy "<stem> (3).zip" / "<stem>(3).zip", blanks trimmed
    StrictSingleSpace,  // the name, or exactly "<stem> (<digits>).zip"; nothing trimmed
    Exact,              // the name only (letter case ignored)
    MultiStem,          // duplicate-tolerant over every name of `accepted_names`
    ContainsWords,      // an allowed extension, and the letters and digits hold every word
};

enum class ProfileSourceKind {
    ReleaseLookup,  // the newest release of the author's repository that carries the archive
    FixedPage,      // one page, opened as it is
};

struct ProfileReleaseSource {
    ProfileSourceKind kind = ProfileSourceKind::ReleaseLookup;
    // The name of the lane's entry in the address file. ReleaseLookup: the repository's
    // address on the code-hosting site (the releases list and page are built from it).
    // FixedPage: the page, opened as it is.
    const char* address = "";
    const char* user_agent_word = "";  // "ZOVOZEROV-AZ-IZO-<word>-Profile"
    const char* fallback_tag = "";     // the tag an install reports without a release
    // The release name an install reports without a release record: nullptr for the
    // lookup's release name (fallback: the tag), "" for none.
    const char* fallback_release_name = nullptr;
    // Put on the clipboard before the page opens (the profile site's search text).
    const char* clipboard_text = nullptr;
};

// What the second pair of setup steps fetches: the Chihuahua injector into the game root,
// or a UEVR Nightly build into the hub-owned lane UEVR folder for injection by hand.
// None: no second download; what else the ready test needs is the extras' (extra_ready).
enum class SecondDownload { Chihuahua, UevrNightly, None };

enum class StepMachine {
    Plain,         // the step follows from the files, saved paths and run flags
    SessionGated,  // before the setup-active flag of this run, always the first step
    SessionGatedOrSaved,  // as SessionGated, but a saved download opens the gate too (carried over a restart)
};

// Who shows the AFW section of a ready game: the panel after the lane's refresh, or the
// lane's own refresh before the flow rules.
enum class AfwSectionOwner { Panel, Lane };

struct UnrealSetupButtons;
struct UnrealGuideRow;

// A lane's own wording of the step texts: each hook gets the pattern's text for the step
// ("not_detected" for the guide of a game not found) and may change it.
struct UnrealStepTexts {
    void (*step_label)(const std::string& step, std::string& label) = nullptr;
    void (*setup_buttons)(const std::string& step, UnrealSetupButtons& buttons) = nullptr;
    void (*guide_row)(const std::string& step, UnrealGuideRow& row) = nullptr;
    // The flow's other popups and lines by name ("chihuahua_page", "installing_log", ...), each
    // with the value it names (a path, a file name, a delay; "" for none): the lane may change
    // them, and a line it sets to "" is not written.
    void (*popup)(const std::string& name, const std::string& value, PopupText& popup) = nullptr;
    void (*line)(const std::string& name, const std::string& value, std::string& line) = nullptr;
};

// A guide row a lane words itself: for the step `step` ("" for the not-detected row); a
// nullptr keeps the pattern's part of the row.
struct UnrealGuideText {
    const char* step;
    const char* step_text;
    const char* title;
    const char* text;
};

// The texts a lane words differently from the pattern; nullptr keeps the pattern's.
struct UnrealLaneTexts {
    const char* name_failure = nullptr;    // the validator's name refusal
    const char* marker_failure = nullptr;  // the validator's "does not look like" refusal
    int step1_popup_width = 880;
    const char* step1_resolved_first_line = nullptr;
    const char* step1_unresolved_page_line = nullptr;
    // A lane without a lookup: the one popup text and the log line of the page it opens.
    const char* fixed_step1_popup = nullptr;
    const char* fixed_step1_log = nullptr;
    const char* ready_next_step = nullptr;
    const char* help_body = nullptr;
    const char* profile_wrapper_failure = nullptr;  // a wrapped archive that extracted nothing
    const char* profile_marker_failure = nullptr;   // an extracted profile without a marker
    // The extraction's refusals in the row's own fixed sentences (they name no entry).
    const char* profile_unsafe_path = nullptr;
    const char* profile_outside = nullptr;
    const char* profile_page_status = nullptr;  // after Step 1 opened the page
    const char* launch_button = nullptr;
    // The name in the step buttons and the profile popups ("Step 1: Download <name> Profile");
    // nullptr: the row's short name.
    const char* step_name = nullptr;
    const char* help_button = nullptr;
    const char* help_title = nullptr;  // the help popup's paragraph after a first launch
    const char* not_detected_path = nullptr;
    const char* ready_popup_body = nullptr;     // the install's closing popup
    const char* uninstall_question = nullptr;   // the full uninstall's question
    const char* uninstall_done = nullptr;       // the info after a removal without failures
    const UnrealStepTexts* step_texts = nullptr;
    // The fixed texts of a step in the lane's words: its next-step label, its guide row. A
    // step not listed keeps the pattern's. "{release}" in a text takes the resolved release's
    // display; without one, the text of the step's "<step>_unresolved" entry stands instead.
    // (Texts worked out at run time go through `step_texts`.)
    std::vector<std::pair<std::string, std::string>> step_labels = {};
    std::vector<UnrealGuideText> guide_rows = {};
    // The install question's closing sentence.
    const char* install_note = nullptr;
    // The warning when the injector or install step comes before a detected profile.
    const char* profile_needed_heading = nullptr;
    const char* profile_needed = nullptr;
    // What the injector is called in the injector steps' titles, popups and the launch ("Auto-Injector").
    const char* injector_name = nullptr;
    const char* step1_heading = nullptr;  // "Download <name> UEVR Profile" in the pattern
    int step1_popup_lines = 18;  // "<name> not detected on Steam" in the pattern
    // The file prompt's filter ("ZIP / EXE files (*.zip *.exe);;All files (*.*)" in the pattern).
    const char* file_filter = nullptr;
    // Step 1 of a lookup lane in its own words: the popup's whole message and the log line
    // ("{release}" takes the release's display and "{asset}" the resolved file's name in the
    // resolved ones).
    const char* step1_popup_resolved = nullptr;
    const char* step1_popup_unresolved = nullptr;
    const char* step1_log_resolved = nullptr;
    const char* step1_log_unresolved = nullptr;
    // What a download of several kinds is called ("profile archive"): the detection's texts
    // name it instead of the one ZIP name.
    const char* profile_archive_word = nullptr;
    // The downloads folder's name in the not-found warnings; nullptr: the step name.
    const char* downloads_folder_name = nullptr;
    const char* installing_log = nullptr;  // the install's first log line
    // What the profile address is for, as the no-address refusal names it ("the <name> profile page").
    const char* profile_address_what = nullptr;
    // The injector page's question.
    int chihuahua_popup_width = 820;
    int chihuahua_popup_lines = 16;
};

// State keys a lane's full uninstall resets beside the pattern's.
struct ExtraStateReset {
    const char* key;
    bool to_null;  // null, else false
};

struct UnrealLaneSpec {
    const char* key;              // the rows of uevr_lanes() and uevr_components() and the registry
    const char* constant_prefix;  // "RETURNAL"
    const char* display_name;     // the name in every lane text
    bool enabled;                 // the game's *_LANE_ENABLED constant
    // What detection, the presence and ready tests, the status signature, the removal after a
    // cancel and the shared components read of the game (key and components' key and prefix
    // are filled in from the row).
    UevrLaneValues uevr_row = {};
    const char* profile_zip_name;
    ProfileNameRule name_rule = ProfileNameRule::DuplicateTolerant;
    bool validator_checks_name = true;  // false: the name rule serves the download search alone
    std::vector<std::string> accepted_names = {};  // MultiStem: every accepted name
    std::vector<std::string> name_words = {};      // ContainsWords
    std::vector<std::string> archive_extensions = {".zip"};
    std::vector<std::string> profile_markers = {"data", "plugins", "scripts", "config.txt", "user_script.txt"};
    const char* temp_download_folder;  // under "<hub data folder>\Downloads"
    ProfileReleaseSource source;
    bool ready_needs_license = true;  // "Chihuahua-License.txt" in the root
    std::vector<int> delays = {10, 20, 30, 45};
    StepMachine step_machine = StepMachine::Plain;
    AfwSectionOwner afw_section = AfwSectionOwner::Panel;
    std::vector<ExtraStateReset> extra_uninstall_resets = {};
    UnrealLaneTexts texts = {};
    const UnrealLaneExtras* extras = nullptr;  // the lane's own parts, when it has any
    const char* short_name = nullptr;          // the name of the short texts; nullptr: display_name
    SecondDownload second_download = SecondDownload::Chihuahua;
    std::vector<std::string> legacy_launchers = {};  // root files of earlier builds, removed by name
    // Keys of earlier builds, cleared with the lane's own by Step 1, the install and the uninstall.
    std::vector<ExtraStateReset> legacy_state_resets = {};
    // The state key of the saved profile download, after the prefix.
    const char* profile_path_key = "manual_profile_zip_path";
    // The injector is installed after the profile and the extras' own steps (so a failed
    // add-on leaves the game without it), instead of first.
    bool injector_installed_last = false;
    // The install event's field of the profile download's cleanup.
    const char* profile_deleted_event_field = "profile_zip_deleted";
    // The full uninstall forgets the optional manual UEVR download and page (else they stay).
    bool uninstall_resets_manual_uevr = true;
    // The install and launch events name the platform the lane works on.
    bool platform_in_events = false;
    // The extras' files are removed right after the root files, before the hub's folders and
    // the profile (else last).
    bool extras_removed_with_root_files = false;
    // How the pattern's validator reads the archive (a lane's wholly own check is its extras'
    // check_profile_zip): whether a wrapping "<profile folder>/" is looked through (the install
    // strips it too), and what it looks for; empty: `profile_markers`. A marker ending in "/"
    // needs a file below that folder.
    bool profile_wrapper = true;
    std::vector<std::string> archive_markers = {};
    // The AFW section and its buttons show once the profile is installed (the base setup),
    // before the game is ready.
    bool afw_with_base_setup = false;
    // The panel's refresh takes down the banner of the last action.
    bool clears_banner_at_refresh = false;
    // The release list is read leniently: bytes that are not UTF-8 dropped, a field that is
    // not text read as its JSON text, a body that does not parse refused as an unexpected
    // response (else such a body fails as not JSON and such a field counts as absent).
    bool lenient_release_list = false;
    // The guide box stands above the setup frame while it shows (else at the shared places).
    bool guide_above_frame = true;
    // The guide's texts take the injector cache's step numbers, as the step labels do.
    bool guide_text_renumbered = true;
    // The selected game's root is the stored entry while it passes the root test, else found
    // again (else the stored entry as it is).
    bool selected_root_checked = true;

    // ---------------------------------------------------------------- referenced values
    const UevrLaneValues& uevr() const;
    const UevrComponentValues& component() const;
    std::string prefix() const;          // lane state prefix ("returnal")
    std::string short_display() const;   // short_name, else display_name
    std::string profile_folder() const;  // "Returnal-Win64-Shipping"
    std::string root_exe() const;        // from the registry: "Returnal.exe"
    std::string shipping_exe() const;    // from the registry, relative to the root
    std::string binaries_folder() const; // the shipping exe's path up to "Binaries"
    int default_delay() const;
    const UevrRootFiles& root_files() const;
    bool has_release_lookup() const { return source.kind == ProfileSourceKind::ReleaseLookup; }
    // "<prefix>_<name>": the lane's state keys and event actions.
    std::string key_of(std::string_view name) const;
};

// Every Unreal-engine lane of the engine, enabled or not.
const std::deque<UnrealLaneSpec>& unreal_lanes();
// A test's row of its own, added at its start (before any worker runs) after the others,
// with its back end registered. No earlier row moves.
void add_unreal_lane_for_testing(UnrealLaneSpec lane);
// The row of a key, or nullptr.
const UnrealLaneSpec* find_unreal_lane(std::string_view game_key);
// The keys of the enabled rows the engine's controller serves.
std::vector<std::string> enabled_unreal_lane_keys();

// The presence and ready tests of the rows the engine serves, by key (the rows of
// uevr_lanes() name these): the row's profile markers, and is_unreal_uevr_ready.
bool unreal_row_profile_installed(std::string_view game_key);
bool unreal_row_ready(std::string_view game_key, const std::string& game_root);

}  // namespace hub
