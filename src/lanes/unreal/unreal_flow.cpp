/*
 * Decides which setup step an Unreal-engine lane is at and what its buttons, popups, status and
 * log lines say, and hands the results back without showing anything. compute_unreal_step turns
 * saved facts into a step name, which the label, button and guide functions turn into text. A text
 * usually starts as a shared pattern with the lane's names filled in; entries in lane.texts can
 * replace it, and often a step_texts hook may edit it afterwards. The last part turns a finished
 * removal into log lines, popup notes and event details.
 */
#include "lanes/unreal/unreal_flow.h"

#include <algorithm>

#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/removal_report.h"
#include "core/used_download.h"
#include "lanes/uevr/injector.h"
#include "lanes/uevr/manual_uevr.h"

namespace hub {

namespace {

std::string name_of(const UnrealLaneSpec& lane) { return lane.display_name; }
// The name of the short texts (headings, status, log lines): "RoboCop" beside "RoboCop: Rogue City".
std::string short_of(const UnrealLaneSpec& lane) { return lane.short_display(); }
// Where this is asked, false selects the Chihuahua wording and keys, so a further kind of second
// download would be treated as Chihuahua until those places are changed.
bool uevr_nightly(const UnrealLaneSpec& lane) { return lane.second_download == SecondDownload::UevrNightly; }
std::string zip_of(const UnrealLaneSpec& lane) { return lane.profile_zip_name; }
// The name in the step buttons and the profile popups ("Hogwarts" beside "Hogwarts Legacy").
std::string step_name_of(const UnrealLaneSpec& lane) {
    return lane.texts.step_name ? std::string(lane.texts.step_name) : short_of(lane);
}

// "{release}" in a lane's own text takes the release's display.
std::string with_release(std::string text, const std::string& release) {
    // Fills in the first marker and leaves later ones; 9 is the length of "{release}". "Get
    // {release} now" with "v2.1" becomes "Get v2.1 now", and a text without the marker comes back
    // unchanged.
    if (const std::size_t at = text.find("{release}"); at != std::string::npos) text.replace(at, 9, release);
    return text;
}

// "{asset}": the file the resolved release really has (one of several accepted names).
std::string with_asset(std::string text, const UnrealLaneSpec& lane, const ProfileReleaseMetadata& metadata) {
    // The name from the release wins, and the table row's ZIP name stands in when the metadata has
    // none. The 7 below is the length of "{asset}".
    const std::string asset = metadata.asset_name.empty() ? std::string(lane.profile_zip_name) : metadata.asset_name;
    if (const std::size_t at = text.find("{asset}"); at != std::string::npos) text.replace(at, 7, asset);
    return text;
}

// The downloads folder the not-found warnings name.
std::string downloads_folder_of(const UnrealLaneSpec& lane) {
    return lane.texts.downloads_folder_name ? std::string(lane.texts.downloads_folder_name) : step_name_of(lane);
}

// "profile ZIP", or the lane's word for a download of several kinds.
std::string profile_word_of(const UnrealLaneSpec& lane) {
    return lane.texts.profile_archive_word ? std::string(lane.texts.profile_archive_word) : "profile ZIP";
}

// The answer points into the lane's own table, so it is valid only as long as that lane is. Null
// means the lane has no row for the step, and the first matching row wins.
const UnrealGuideText* own_guide_row(const UnrealLaneSpec& lane, const std::string& step) {
    for (const UnrealGuideText& row : lane.texts.guide_rows)
        if (step == row.step) return &row;
    return nullptr;
}

// Works like own_guide_row for the step labels: a pointer into the lane's table, or null when the
// pattern's label is to be used.
const std::string* own_step_label(const UnrealLaneSpec& lane, const std::string& step) {
    for (const auto& [own_step, label] : lane.texts.step_labels)
        if (own_step == step) return &label;
    return nullptr;
}

// The step whose texts a step shows: any step the pattern does not know shows the first one's.
std::string texts_step_of(const std::string& step) {
    // Step 1 is missing from the list because the last return covers it. STEP_READY, for one, is
    // also folded to step 1 there, which matches the closing returns of pattern_step_label and
    // pattern_guide_row.
    for (const char* known : {STEP_DETECT_PROFILE, STEP_DOWNLOAD_CHIHUAHUA, STEP_DETECT_CHIHUAHUA, STEP_DOWNLOAD_UEVR,
                              STEP_DETECT_UEVR, STEP_INSTALL})
        if (step == known) return step;
    return STEP_DOWNLOAD_PROFILE;
}

// "{release}" takes the release's display; without a release, the unresolved twin's text.
std::string with_release(std::string text, const std::optional<std::string>& release, const char* unresolved) {
    // The twin is used only when there is a marker to fill and no release to fill it with; a text
    // without the marker stays even if the release is unknown. A lane text that uses "{release}"
    // therefore needs an "_unresolved" twin beside it.
    const std::size_t at = text.find("{release}");
    if (at == std::string::npos) return text;
    if (release) return text.replace(at, 9, *release);
    return unresolved ? std::string(unresolved) : text;
}

// A lane's own parts of a guide row over the pattern's.
void apply_own_guide_row(const UnrealLaneSpec& lane, const std::string& step,
                         const std::optional<std::string>& release, UnrealGuideRow& row) {
    // The lane's row is laid over the pattern's field by field. A null field keeps what the
    // pattern put there, so a lane can change the title alone and leave the rest.
    const UnrealGuideText* own = own_guide_row(lane, step);
    if (!own) return;
    if (own->step_text) row.step_text = own->step_text;
    if (own->title) row.title = own->title;
    if (own->text) {
        // The twin is another row of the same table, filed under the step's name with
        // "_unresolved" added. Only its text is used; its title and step text play no part.
        const UnrealGuideText* twin = own_guide_row(lane, step + "_unresolved");
        row.text = with_release(own->text, release, twin ? twin->text : nullptr);
    }
}

// Strips trailing separators of both kinds so that exactly one backslash joins the parts:
// "D:\Game\" and "a.exe" give "D:\Game\a.exe", the same as "D:\Game" does.
std::string join_root(const std::string& root, const std::string& relative) {
    std::string base = root;
    while (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
    return base + "\\" + relative;
}

}  // namespace

// Gives the lane's hook a chance to edit a finished popup. The hook works on this function's own
// copy, and both the hook table and its popup entry may be unset, in which case the popup passes
// through as it came. `name` tells the hook which popup it has, and `value` carries the path or
// number inside the text so that the hook need not parse it out.
PopupText unreal_own_popup(const UnrealLaneSpec& lane, const std::string& name, PopupText popup,
                           const std::string& value) {
    if (lane.texts.step_texts && lane.texts.step_texts->popup) lane.texts.step_texts->popup(name, value, popup);
    return popup;
}

// The same for a single line of text. The names passed here and to unreal_own_popup are a contract
// with the lanes' hooks: renaming one leaves the hook unmatched, and the lane falls back to the
// pattern's text without any error.
std::string unreal_own_line(const UnrealLaneSpec& lane, const std::string& name, std::string line,
                            const std::string& value) {
    if (lane.texts.step_texts && lane.texts.step_texts->line) lane.texts.step_texts->line(name, value, line);
    return line;
}

// The pattern's texts, before a lane's own wording.
static std::string pattern_step_label(const UnrealLaneSpec& lane, const std::string& step,
                                      const std::optional<std::string>& release);
static UnrealGuideRow pattern_guide_row(const UnrealLaneSpec& lane, const std::string& step);

// ---------------------------------------------------------------- state keys

UnrealStateKeys unreal_state_keys(const UnrealLaneSpec& lane) {
    // The values below are positional, so their order has to follow the fields of UnrealStateKeys.
    // A Nightly lane stores its second download and its opened page under other names than a
    // Chihuahua lane. The last two keys are empty for a game without the optional manual UEVR
    // build, so a caller must test them before use.
    const bool manual = is_optional_manual_uevr_game(lane.key);
    const bool nightly = uevr_nightly(lane);
    return {lane.key_of("delay_seconds"),
            lane.key_of("first_launch_help_shown"),
            lane.key_of(lane.profile_path_key),
            lane.key_of(nightly ? "manual_uevr_zip_path" : "manual_chihuahua_path"),
            lane.key_of("profile_page_opened"),
            lane.key_of(nightly ? "uevr_page_opened" : "chihuahua_page_opened"),
            lane.key_of("profile_release_signature"),
            manual ? optional_manual_uevr_zip_key(lane.key) : std::string(),
            manual ? optional_manual_uevr_page_opened_key(lane.key) : std::string()};
}

// Install and launch have a separate event name for Nightly lanes, while the uninstall event below
// has one name for both kinds. Anything that looks events up by name has to know both forms.
std::string unreal_install_event(const UnrealLaneSpec& lane) {
    return lane.key_of(uevr_nightly(lane) ? "install_manual_uevr_setup" : "install_manual_setup");
}
std::string unreal_launch_event(const UnrealLaneSpec& lane) {
    return lane.key_of(uevr_nightly(lane) ? "launch_uevr" : "launch");
}
std::string unreal_uninstall_event(const UnrealLaneSpec& lane) { return lane.key_of("full_mod_uninstall"); }

// ---------------------------------------------------------------- step machine

std::string compute_unreal_step(const UnrealLaneSpec& lane, const UnrealStepInputs& in) {
    // The first matching test wins. A ready game ends the setup whatever else is saved, but
    // `ready` counts only together with a root.
    if (in.has_root && in.ready) return STEP_READY;
    // Until a setup is active, a SessionGated lane stays at step 1 even if both downloads are
    // already saved.
    if (lane.step_machine == StepMachine::SessionGated && !in.setup_active) return STEP_DOWNLOAD_PROFILE;
    // This kind of gate holds the lane at step 1 only while neither download is there. With the
    // profile saved and the injector missing it lets the lane pass, and the tests below answer
    // with step 3 or 4.
    if (lane.step_machine == StepMachine::SessionGatedOrSaved && !in.setup_active && !in.profile_zip_saved &&
        !in.chihuahua_available)
        return STEP_DOWNLOAD_PROFILE;
    // Each download takes two steps: open the page, then detect the file. With nothing saved and
    // the page not opened the answer is STEP_DOWNLOAD_PROFILE; once profile_page_opened is set it
    // is STEP_DETECT_PROFILE, until the ZIP is saved.
    if (!in.profile_zip_saved) return in.profile_page_opened ? STEP_DETECT_PROFILE : STEP_DOWNLOAD_PROFILE;
    // The chihuahua fields stand for the second download of either kind, so for a Nightly lane
    // they describe UEVR.zip. This test comes after the profile's, so an injector found early does
    // not skip the profile steps.
    if (!in.chihuahua_available) {
        if (uevr_nightly(lane)) return in.chihuahua_page_opened ? STEP_DETECT_UEVR : STEP_DOWNLOAD_UEVR;
        return in.chihuahua_page_opened ? STEP_DETECT_CHIHUAHUA : STEP_DOWNLOAD_CHIHUAHUA;
    }
    return STEP_INSTALL;
}

std::string unreal_step_label(const UnrealLaneSpec& lane, const std::string& step,
                              const std::optional<std::string>& release) {
    // Two layers: the pattern's label, which already takes in the lane's table, and then the hook,
    // which has the last word. The hook receives the step as given, not folded to one of the known
    // steps.
    std::string label = pattern_step_label(lane, step, release);
    if (lane.texts.step_texts && lane.texts.step_texts->step_label) lane.texts.step_texts->step_label(step, label);
    return label;
}

static std::string pattern_step_label(const UnrealLaneSpec& lane, const std::string& step,
                                      const std::optional<std::string>& release) {
    const std::string n = name_of(lane), z = zip_of(lane);
    // The lane's table is asked before the pattern. The step is folded first, so an unknown step
    // picks up the lane's own step 1 label, just as the pattern would answer with its step 1 text.
    if (const std::string* own = own_step_label(lane, texts_step_of(step))) {
        const std::string* twin = own_step_label(lane, texts_step_of(step) + "_unresolved");
        return with_release(*own, release, twin ? twin->c_str() : nullptr);
    }
    if (step == STEP_DETECT_PROFILE) return "Step 2: Detect " + z + " from Downloads, Desktop, or select it manually.";
    if (step == STEP_DOWNLOAD_CHIHUAHUA)
        return std::string("Step 3: Download Chihuahua ") + CHIHUAHUA_RELEASE_TAG + " from the release page.";
    if (step == STEP_DETECT_CHIHUAHUA) return "Step 4: Detect the downloaded Chihuahua ZIP or chihuahua.exe.";
    if (step == STEP_DOWNLOAD_UEVR) return "Step 3: Download UEVR Nightly from Tarnvik's nightly release page.";
    if (step == STEP_DETECT_UEVR) return "Step 4: Detect the downloaded UEVR.zip file.";
    if (step == STEP_INSTALL) return "Step 5: Install the " + n + " UEVR setup from the detected local files.";
    return "Step 1: Open the " + n + " profile release page and download " + z + ".";
}

UnrealSetupButtons unreal_setup_buttons(const UnrealLaneSpec& lane, const std::string& step) {
    const std::string n = step_name_of(lane);
    UnrealSetupButtons b;
    // Both labels change together, one pair at a time. STEP_DETECT_PROFILE gives the step 1 and
    // step 2 wording, while any step outside this pair, STEP_INSTALL included, gives the step 3
    // and step 4 wording. Which button is visible is settled elsewhere, by unreal_flow_visibility.
    if (step == STEP_DOWNLOAD_PROFILE || step == STEP_DETECT_PROFILE) {
        b.setup_install = "Step 1: Download " + n + " Profile";
        b.manual_links = "Step 2: Detect " + zip_of(lane);
    } else if (uevr_nightly(lane)) {
        b.setup_install = "Step 3: Download UEVR Nightly";
        b.manual_links = "Step 4: Detect UEVR.zip";
    } else {
        b.setup_install = "Step 3: Download Chihuahua";
        b.manual_links = "Step 4: Detect Chihuahua Zip";
    }
    // Set whatever the step is, since the install button stands for step 5 alone. The hook runs
    // after it and can therefore change all three labels.
    b.manual_detect = "Step 5: Install " + n + " UEVR Setup";
    if (lane.texts.step_texts && lane.texts.step_texts->setup_buttons) lane.texts.step_texts->setup_buttons(step, b);
    return b;
}

std::string unreal_button_step(const std::string& button_key, const std::string& step) {
    // Download and detect buttons each serve several steps, so a press means the current step, and
    // a step unknown here, such as STEP_READY, is taken as step 1. The install button means
    // STEP_INSTALL whatever the current step is. The empty answer at the end tells the caller that
    // the key is no setup button.
    const bool known = step == STEP_DOWNLOAD_PROFILE || step == STEP_DETECT_PROFILE ||
                       step == STEP_DOWNLOAD_CHIHUAHUA || step == STEP_DETECT_CHIHUAHUA || step == STEP_INSTALL ||
                       step == STEP_DOWNLOAD_UEVR || step == STEP_DETECT_UEVR;
    if (button_key == "sh2_setup_install" || button_key == "sh2_manual_links")
        return known ? step : STEP_DOWNLOAD_PROFILE;
    if (button_key == "sh2_manual_detect") return STEP_INSTALL;
    return {};
}

// Builds the row in three layers: the pattern, the lane's table and the lane's hook, each working
// on the result of the one before. The order matters, because a hook that ran earlier would be
// overwritten by the table. Only the table is asked with the folded step; the pattern and the hook
// get the step as given.
UnrealGuideRow unreal_guide_row(const UnrealLaneSpec& lane, const std::string& step,
                                const std::optional<std::string>& release) {
    UnrealGuideRow row = pattern_guide_row(lane, step);
    apply_own_guide_row(lane, texts_step_of(step), release, row);
    if (lane.texts.step_texts && lane.texts.step_texts->guide_row) lane.texts.step_texts->guide_row(step, row);
    return row;
}

// The fourth value of each row is the key of the button that carries out the step. It has to agree
// with the button unreal_flow_visibility shows in that step, otherwise the guide would point at a
// hidden one.
static UnrealGuideRow pattern_guide_row(const UnrealLaneSpec& lane, const std::string& step) {
    const std::string n = short_of(lane), z = zip_of(lane);
    if (step == STEP_DOWNLOAD_UEVR)
        return {"STEP 3", "Download UEVR Nightly",
                "Open Tarnvik's UEVR Nightly release page and download exactly UEVR.zip.", "sh2_setup_install"};
    if (step == STEP_DETECT_UEVR)
        return {"STEP 4", "Detect UEVR Nightly Zip", "Detect UEVR.zip from Downloads, Desktop, or select it manually.",
                "sh2_manual_links"};
    // Must stay ahead of the plain STEP_INSTALL test further down, which would otherwise answer
    // for Nightly lanes with the Chihuahua wording.
    if (step == STEP_INSTALL && uevr_nightly(lane))
        return {"STEP 5", "Install " + n + " UEVR Setup",
                "Install the detected " + n + " profile and UEVR Nightly into a Hub-owned UEVR folder in the game root.",
                "sh2_manual_detect"};
    if (step == STEP_DETECT_PROFILE)
        return {"STEP 2", "Detect " + n + " Profile Zip",
                "Detect " + z + " from Downloads, Desktop, or select it manually.", "sh2_manual_links"};
    if (step == STEP_DOWNLOAD_CHIHUAHUA)
        return {"STEP 3", "Download Chihuahua",
                "Open the Chihuahua release page and download the release ZIP that contains chihuahua.exe.",
                "sh2_setup_install"};
    if (step == STEP_DETECT_CHIHUAHUA)
        return {"STEP 4", "Detect Chihuahua Zip",
                "Detect the downloaded Chihuahua ZIP or chihuahua.exe before installing.", "sh2_manual_links"};
    if (step == STEP_INSTALL)
        return {"STEP 5", "Install " + n + " UEVR Setup",
                "Install the detected " + n +
                    " profile and Chihuahua files. The AppData profile folder will be replaced.",
                "sh2_manual_detect"};
    // Reached for step 1 and for any step without a test above, so the function has an answer for
    // every input.
    return {"STEP 1", "Download " + n + " Profile",
            "Open the " + name_of(lane) + " profile release page and download exactly " + z + ".",
            "sh2_setup_install"};
}

UnrealGuideRow unreal_not_detected_guide(const UnrealLaneSpec& lane) {
    // The fourth value is empty because no setup button belongs to a game that was not found.
    UnrealGuideRow row{"STEP 1", "Detect " + name_of(lane),
                       "Install " + name_of(lane) + " through Steam, then click Refresh Game List.", ""};
    // This case has two names: the lane's table files it under an empty step, and the hook knows
    // it as "not_detected". The step is not folded here, as that would bring in the lane's step 1
    // row.
    apply_own_guide_row(lane, "", std::nullopt, row);
    if (lane.texts.step_texts && lane.texts.step_texts->guide_row) lane.texts.step_texts->guide_row("not_detected", row);
    return row;
}

// ---------------------------------------------------------------- delays

bool is_allowed_unreal_delay(const UnrealLaneSpec& lane, int seconds) {
    // Only the lane's own list counts. A delay that has a button key in delay_button_key is still
    // refused when this lane does not offer it.
    return std::find(lane.delays.begin(), lane.delays.end(), seconds) != lane.delays.end();
}

// Accepts what a settings file may hold: 30 and 30.0 both give 30, while 30.5, text or a missing
// value leave the default. The result is then checked against the lane's list, so a stored 25
// falls back to the default unless the lane offers 25.
int read_unreal_delay(const UnrealLaneSpec& lane, const Json& saved) {
    int value = lane.default_delay();
    if (saved.is_number_integer()) value = saved.get<int>();
    else if (saved.is_number_float() && saved.get<double>() == static_cast<int>(saved.get<double>()))
        value = static_cast<int>(saved.get<double>());
    return is_allowed_unreal_delay(lane, value) ? value : lane.default_delay();
}

// The keys follow no common prefix, 45 being filed under di2 and 60 under gta_sa_de, so they are
// spelled out. A new delay needs a case here and an entry in the list of delay_of_button, or its
// button cannot be turned back into seconds.
std::string delay_button_key(int seconds) {
    switch (seconds) {
        case 10: return "sh2_delay_10";
        case 20: return "sh2_delay_20";
        case 30: return "sh2_delay_30";
        case 45: return "di2_delay_45";
        case 60: return "gta_sa_de_delay_60";
        default: return {};
    }
}

// Inverts delay_button_key by trying the known values, which keeps the key texts in one place:
// "di2_delay_45" gives 45. A key that matches none, the empty one included, gives no value.
std::optional<int> delay_of_button(const std::string& button_key) {
    for (int seconds : {10, 20, 30, 45, 60})
        if (delay_button_key(seconds) == button_key) return seconds;
    return std::nullopt;
}

// ---------------------------------------------------------------- launch

UnrealLaunchCommand unreal_launch_command(const UnrealLaneSpec& lane, const std::string& game_root, int delay,
                                          const std::string& game_program) {
    // The injector in the game root gets the game's program as its first argument. A given
    // game_program is used as it stands, so it must be a full path; an empty one means the lane's
    // root exe. With a delay of 20 the rest reads --delay 20 --uevr-build Nightly. The delay is
    // not checked here; read_unreal_delay is what limits it to the lane's list.
    return {join_root(game_root, CHIHUAHUA_EXE),
            {game_program.empty() ? join_root(game_root, lane.root_exe()) : game_program, "--delay", std::to_string(delay), "--uevr-build", "Nightly"},
            game_root};
}

// ---------------------------------------------------------------- texts

PopupText unreal_profile_address_missing_popup(const UnrealLaneSpec& lane) {
    // The heading is chosen as in unreal_step1_popup, so both popups of step 1 carry the same
    // title.
    const std::string heading =
        lane.texts.step1_heading ? lane.texts.step1_heading : "Download " + short_of(lane) + " UEVR Profile";
    return {heading, unset_address_message(profile_address_what(lane),
                                           "If you have " + zip_of(lane) +
                                               " from elsewhere, put it in your Downloads folder and use the next "
                                               "step to detect it, or pick the file there.")};
}

// Picks the text in a fixed order: a lane without a release lookup gets its fixed text, then come
// the lane's complete texts for a resolved or unresolved release, then the pattern's. Missing
// metadata and metadata that is not resolved are handled alike.
PopupText unreal_step1_popup(const UnrealLaneSpec& lane, const std::optional<ProfileReleaseMetadata>& metadata) {
    const std::string n = name_of(lane), z = zip_of(lane);
    const std::string heading =
        lane.texts.step1_heading ? lane.texts.step1_heading : "Download " + short_of(lane) + " UEVR Profile";
    if (!lane.has_release_lookup())
        return {heading, lane.texts.fixed_step1_popup ? lane.texts.fixed_step1_popup
                                                      : "The " + n + " UEVR profile release page is about to open."};
    // Shared by the two pattern texts at the end. A lane's complete text does not get it and has
    // to bring its own closing instructions.
    const std::string tail = "\n\nDo not download the Source Code ZIP.\n\nAfter the download finishes, return to "
                             "the Hub and click:\n\nDetect " + z;
    if (metadata && metadata->resolved && lane.texts.step1_popup_resolved)
        return {heading, with_asset(with_release(lane.texts.step1_popup_resolved,
                                                 get_profile_release_display(lane, *metadata)),
                                    lane, *metadata)};
    // Returned as written, because there is no release to fill in. A lane's unresolved text must
    // therefore hold neither "{release}" nor "{asset}", or the user would see the marker.
    if (!(metadata && metadata->resolved) && lane.texts.step1_popup_unresolved)
        return {heading, lane.texts.step1_popup_unresolved};
    if (metadata && metadata->resolved) {
        // A lane can replace just this opening sentence and keep the pattern's release name, file
        // name and closing instructions.
        const std::string first = lane.texts.step1_resolved_first_line
                                      ? lane.texts.step1_resolved_first_line
                                      : "The Hub checked the " + n +
                                            " UEVR GitHub releases and found the latest compatible release.";
        return {heading, first + "\n\nLatest compatible release:\n" + get_profile_release_display(lane, *metadata) +
                             "\n\nUnder Assets, download this exact file:\n" + z + tail};
    }
    const std::string page_line = lane.texts.step1_unresolved_page_line
                                      ? lane.texts.step1_unresolved_page_line
                                      : "The " + n + " UEVR releases page will open.";
    return {heading, "The Hub could not confirm the latest " + n + " profile release automatically.\n\n" +
                         page_line + "\n\nFrom the latest compatible release, download this exact file:\n" + z + tail};
}

// Follows the same order of choice as unreal_step1_popup, so the log and the popup tell the same
// outcome. A new case has to be added to both.
std::string unreal_step1_log(const UnrealLaneSpec& lane, const std::optional<ProfileReleaseMetadata>& metadata) {
    const std::string n = name_of(lane), z = zip_of(lane);
    if (!lane.has_release_lookup())
        return lane.texts.fixed_step1_log ? lane.texts.fixed_step1_log
                                          : n + ": Opened the profile release page. Download " + z +
                                                ", then return to the Hub.";
    if (metadata && metadata->resolved && lane.texts.step1_log_resolved)
        return with_asset(with_release(lane.texts.step1_log_resolved, get_profile_release_display(lane, *metadata)),
                          lane, *metadata);
    if (!(metadata && metadata->resolved) && lane.texts.step1_log_unresolved) return lane.texts.step1_log_unresolved;
    if (metadata && metadata->resolved)
        return n + ": Opened profile release page for " + get_profile_release_display(lane, *metadata) +
               ". Download " + z + ", then return to the Hub.";
    return n + ": Opened the profile releases page. Download " + z +
           " from the latest compatible release, then return to the Hub.";
}

std::string unreal_profile_page_status(const UnrealLaneSpec& lane) {
    if (lane.texts.profile_page_status) return lane.texts.profile_page_status;
    return "Opened " + name_of(lane) + " profile release page";
}

// The flag changes only the name under which the lane's hook sees the popup, so a lane can word
// the two situations differently. Without a hook both read the same.
PopupText unreal_profile_needed_popup(const UnrealLaneSpec& lane, bool before_injector_page) {
    const std::string heading =
        lane.texts.profile_needed_heading ? lane.texts.profile_needed_heading : step_name_of(lane) + " Profile Needed";
    const PopupText popup = {heading, lane.texts.profile_needed
                                          ? std::string(lane.texts.profile_needed)
                                          : "Step 2 is not complete yet. Detect " + zip_of(lane) + " first."};
    return unreal_own_popup(lane, before_injector_page ? "profile_needed_before_injector_page" : "profile_needed",
                            popup);
}

PopupText unreal_chihuahua_page_popup() {
    return {"Download Chihuahua",
            "The Chihuahua release page is about to open.\n\nDownload the Chihuahua release ZIP that contains "
            "chihuahua.exe.\n\nAfter the download finishes, return to the Hub and click:\n\nDetect Chihuahua Zip"};
}

// A lane with an injector_name gets this fixed wording with its name in it, and its popup hook is
// not asked. The hook "chihuahua_page" applies only to lanes without such a name.
PopupText unreal_chihuahua_page_popup(const UnrealLaneSpec& lane) {
    if (!lane.texts.injector_name) return unreal_own_popup(lane, "chihuahua_page", unreal_chihuahua_page_popup());
    const std::string word = lane.texts.injector_name;
    return {"Download " + word, "The Chihuahua release page is about to open.\n\nDownload the Chihuahua release ZIP "
                                "that contains chihuahua.exe.\n\nAfter the download finishes, return to the Hub and "
                                "click Step 4: Detect " + word + "."};
}

// Only the heading takes the lane's injector name; the message still speaks of the Chihuahua ZIP
// and chihuahua.exe, the files the user has to find.
PopupText unreal_chihuahua_needed_popup(const UnrealLaneSpec& lane) {
    PopupText popup = unreal_chihuahua_needed_popup();
    if (lane.texts.injector_name) popup.heading = std::string(lane.texts.injector_name) + " Needed";
    return popup;
}

std::string unreal_chihuahua_page_log(const UnrealLaneSpec& lane) {
    return unreal_own_line(lane, "chihuahua_page_log",
                           short_of(lane) +
                               ": Opened Chihuahua release page. Download the Chihuahua ZIP and return to the Hub.");
}

PopupText unreal_profile_not_found_popup(const UnrealLaneSpec& lane) {
    // A lane that sets profile_archive_word describes its download in words instead of by one file
    // name, so the message says "the", the short name and that word where other lanes show the
    // ZIP's name. The heading drops "ZIP" for the same reason.
    const bool word = lane.texts.profile_archive_word != nullptr;
    const std::string wanted = word ? "the " + short_of(lane) + " " + profile_word_of(lane) : zip_of(lane);
    return unreal_own_popup(lane, "profile_not_found",
                            {"Select " + step_name_of(lane) + (word ? " Profile" : " Profile ZIP"),
                             "The Hub could not find " + wanted + " in Downloads, Desktop, or the Hub " +
                                 downloads_folder_of(lane) + " downloads folder.\n\nSelect it manually."});
}

std::string unreal_profile_prompt_title(const UnrealLaneSpec& lane) {
    if (lane.texts.profile_archive_word) return "Select " + short_of(lane) + " " + profile_word_of(lane);
    return "Select " + zip_of(lane);
}
std::string unreal_profile_description(const UnrealLaneSpec& lane) { return short_of(lane) + " " + profile_word_of(lane); }

// The path goes in twice: inside the pattern's line, and on its own as the value a hook can use to
// build a different line. The other functions here that pass a path or a number to a hook do the
// same.
std::string unreal_profile_detected_log(const UnrealLaneSpec& lane, const std::string& path) {
    return unreal_own_line(lane, "profile_detected_log",
                           short_of(lane) + ": Detected " + profile_word_of(lane) + ": " + path, path);
}

std::string unreal_profile_detected_status(const UnrealLaneSpec& lane) {
    return unreal_own_line(lane, "profile_detected_status", short_of(lane) + " " + profile_word_of(lane) + " detected");
}

PopupText unreal_profile_detected_popup(const UnrealLaneSpec& lane, const std::string& path, bool injector_cached) {
    PopupText popup{step_name_of(lane) + (lane.texts.profile_archive_word ? " Profile Detected" : " Profile Zip Detected"),
                    "Step 2 complete. Detected the " + name_of(lane) + " " + profile_word_of(lane) + ":\n\n" + path +
                        "\n\nNext step: click Step 3 to open the " + (uevr_nightly(lane) ? "UEVR Nightly" : "Chihuahua") +
                        " download page."};
    // With the injector already at hand the next step is the install, not the download page. The
    // step 4 message is passed along because it is the one that points at step 5. Nightly lanes
    // are left out, as that message is about Chihuahua.
    if (injector_cached && lane.second_download == SecondDownload::Chihuahua)
        popup.message = chihuahua_cached_next_step(popup.message, unreal_chihuahua_detected_popup(lane, path).message);
    // The hook comes after the change for a cached injector, so it receives the message in its
    // final pattern form and can replace it whole.
    return unreal_own_popup(lane, "profile_detected", popup, path);
}

PopupText unreal_chihuahua_not_found_popup(const UnrealLaneSpec& lane) {
    const std::string word = lane.texts.injector_name ? lane.texts.injector_name : "Chihuahua";
    return unreal_own_popup(lane, "chihuahua_not_found",
                            {"Select " + word + " Download",
                             "The Hub could not find a Chihuahua ZIP or chihuahua.exe in Downloads, Desktop, or the "
                             "Hub " +
                                 downloads_folder_of(lane) + " downloads folder.\n\nSelect it manually."});
}

std::string unreal_chihuahua_detected_log(const UnrealLaneSpec& lane, const std::string& path) {
    const std::string word = lane.texts.injector_name ? lane.texts.injector_name : "Chihuahua";
    return unreal_own_line(lane, "chihuahua_detected_log", short_of(lane) + ": Detected " + word + " file: " + path,
                           path);
}

std::string unreal_chihuahua_detected_status(const UnrealLaneSpec& lane) {
    const std::string word = lane.texts.injector_name ? lane.texts.injector_name : "Chihuahua";
    return unreal_own_line(lane, "chihuahua_detected_status", word + " file detected for " + short_of(lane));
}

PopupText unreal_chihuahua_detected_popup(const UnrealLaneSpec& lane, const std::string& path, bool injector_cached) {
    PopupText popup;
    if (lane.texts.injector_name) {
        const std::string word = lane.texts.injector_name;
        popup = {word + " Detected", "Step 4 complete. Detected " + word + ":\n\n" + path +
                                         "\n\nNext step: click Step 5 to install the " + name_of(lane) + " UEVR setup."};
    } else {
        // Only this branch asks the hook. The branch for a lane with an injector_name builds its
        // text directly, so a "chihuahua_detected" hook has no effect there.
        popup = unreal_own_popup(lane, "chihuahua_detected",
                                 {"Chihuahua Detected", "Step 4 complete. Detected Chihuahua:\n\n" + path +
                                                            "\n\nNext step: click Step 5 to install the " +
                                                            short_of(lane) + " UEVR profile and Chihuahua files."},
                                 path);
    }
    // Applied after the wording is settled, so it also covers text from a lane's hook. Both
    // arguments are the same because the pattern's message already names step 5 as the next one.
    if (injector_cached) popup.message = chihuahua_cached_next_step(popup.message, popup.message);
    return popup;
}

PopupText unreal_chihuahua_needed_popup() {
    return {"Chihuahua Needed",
            "Step 4 is not complete yet. Detect the downloaded Chihuahua ZIP or chihuahua.exe first."};
}

PopupText unreal_install_question(const UnrealLaneSpec& lane, const std::string& profile_zip,
                                  const std::string& chihuahua, const std::string& injector_facts) {
    const std::string n = name_of(lane), s = short_of(lane);
    std::string message = "Install " + n + " UEVR setup from these detected files?\n\n" + s + " Profile ZIP:\n" +
                          profile_zip + "\n\nChihuahua:\n" + chihuahua;
    // The facts are an optional paragraph; an empty string adds no blank lines.
    if (!injector_facts.empty()) message += "\n\n" + injector_facts;
    // Of the Hub's files in the profile folder only, where the player's stay in it.
    std::string replaced = unreal_profile_replaced_words(lane) + " will be replaced.";
    // The phrase is made for the middle of a sentence but opens a paragraph here, so its first
    // letter is overwritten with a capital T. That works only while the phrase begins with "the"
    // or another word in t.
    replaced[0] = 'T';
    // A lane's install_note takes the place of the sentence about the replaced profile, so a lane
    // that sets one has to say itself what happens to existing files.
    message += lane.texts.install_note ? "\n\n" + std::string(lane.texts.install_note) : "\n\n" + replaced;
    return unreal_own_popup(lane, "install_question", {"Step 5: Install " + s + " UEVR Setup", message});
}

std::string unreal_installing_status(const UnrealLaneSpec& lane) {
    return unreal_own_line(lane, "installing_status", "Installing " + short_of(lane) + " UEVR setup from local files...");
}

std::string unreal_installing_log(const UnrealLaneSpec& lane) {
    if (lane.texts.installing_log) return lane.texts.installing_log;
    return short_of(lane) + ": Installing Chihuahua and profile from browser-downloaded files.";
}

std::string unreal_not_verified_text(const UnrealLaneSpec& lane) {
    return "Files were copied, but " + name_of(lane) + " could not be verified as UEVR Ready.";
}

std::string unreal_setup_failed_prefix(const UnrealLaneSpec& lane) { return name_of(lane) + " UEVR setup failed"; }
std::string unreal_ready_status(const UnrealLaneSpec& lane) {
    return unreal_own_line(lane, "ready_status", short_of(lane) + " UEVR Ready");
}

// Tells the finished install as log lines, in the order in which the parts were installed and then
// cleaned up. Either cleanup pointer may be null, and its line is then left out. `extra` carries
// the lane's own additions under "install_log" and "cleanup_log", which are placed among the
// pattern's lines rather than after them.
std::vector<std::string> unreal_ready_log(const UnrealLaneSpec& lane, const std::string& chihuahua_asset,
                                          const std::string& profile_asset, const DownloadCleanupResult* profile_cleanup,
                                          const DownloadCleanupResult* chihuahua_cleanup, const Json& extra) {
    const std::string n = short_of(lane);
    const std::string word = lane.texts.injector_name ? lane.texts.injector_name : "Chihuahua";
    // Lenient about the shape of the data: a missing key, a value that is no array and entries
    // that are no strings add nothing. A lane without steps of its own can pass an empty object.
    const auto add_extra = [&extra](const char* key, std::vector<std::string>& lines) {
        if (const auto it = extra.find(key); it != extra.end() && it->is_array())
            for (const Json& line : *it)
                if (line.is_string()) lines.push_back(line.get<std::string>());
    };
    std::vector<std::string> lines;
    // In the lane's wording; a line it empties is left out.
    const auto add = [&](const char* name, const std::string& line, const std::string& value) {
        std::string own = unreal_own_line(lane, name, line, value);
        if (!own.empty()) lines.push_back(std::move(own));
    };
    // In the order of the install.
    const std::string injector_line = n + ": " + word + " installed from " + chihuahua_asset;
    // The injector's line is written once, here or after the profile's, as injector_installed_last
    // says. The lane's install_log lines follow the profile's line in both cases, so a late
    // injector comes after them.
    if (!lane.injector_installed_last) add("ready_log_injector", injector_line, chihuahua_asset);
    add("ready_log_profile", n + ": Profile installed from " + profile_asset, profile_asset);
    add_extra("install_log", lines);
    if (lane.injector_installed_last) add("ready_log_injector", injector_line, chihuahua_asset);
    std::string cleanup_word = profile_word_of(lane);
    // Capitalises the word after the colon: "profile ZIP" becomes "Profile ZIP". The letter is
    // overwritten, not converted, so a lane's own archive word has to begin with a p.
    cleanup_word[0] = 'P';
    if (profile_cleanup)
        add("ready_log_profile_cleanup",
            n + ": " + cleanup_word + " cleanup: " + cleanup_log_words(*profile_cleanup), "");
    add_extra("cleanup_log", lines);
    if (chihuahua_cleanup)
        add("ready_log_injector_cleanup",
            n + ": " + word + " download cleanup: " + cleanup_log_words(*chihuahua_cleanup),
            "");
    return lines;
}

PopupText unreal_ready_popup(const UnrealLaneSpec& lane) {
    if (lane.texts.ready_popup_body) return {short_of(lane) + " UEVR Ready", lane.texts.ready_popup_body};
    return {short_of(lane) + " UEVR Ready",
            name_of(lane) + " is UEVR Ready.\n\nBefore first launch, remember:\nKeyboard: Insert opens the UEVR "
                            "overlay.\nController/Gamepad: L3 + R3 toggles the UEVR overlay.\n\nLaunch from the Hub so "
                            "Chihuahua can auto-inject UEVR with the selected delay."};
}

PopupText unreal_not_ready_popup(const UnrealLaneSpec& lane) {
    return unreal_own_popup(lane, "not_ready",
                            {short_of(lane) + " Not UEVR Ready", "Install the " + name_of(lane) + " UEVR setup first."});
}

std::string unreal_launch_status(const UnrealLaneSpec& lane, int delay) {
    return "Launching " + short_of(lane) + " with " +
           (lane.texts.injector_name ? lane.texts.injector_name : "Chihuahua") + ". Delay: " + std::to_string(delay) +
           " seconds";
}

// Repeats the arguments that unreal_launch_command builds, so a change to them has to be made in
// both places for the log to stay true.
std::string unreal_launch_log(const UnrealLaneSpec& lane, int delay) {
    return unreal_own_line(lane, "launch_log",
                           short_of(lane) + ": Launched via Chihuahua with --delay " + std::to_string(delay) +
                               " --uevr-build Nightly",
                           std::to_string(delay));
}

std::string unreal_launch_failed_prefix(const UnrealLaneSpec& lane) { return name_of(lane) + " launch failed"; }

PopupText unreal_help_popup(const UnrealLaneSpec& lane, bool first_launch) {
    const std::string n = name_of(lane), s = short_of(lane);
    // On a first launch the guidance title wins even over the lane's own help_title. The body
    // below does not depend on first_launch, so both occasions give the same instructions.
    const std::string prefix =
        first_launch              ? "First Launch / UEVR Overlay Guidance\n\n"
        : lane.texts.help_title ? std::string(lane.texts.help_title) + "\n\n"
                                : "UEVR Controls / " + s + " Config Help\n\n";
    const std::string body =
        lane.texts.help_body
            ? lane.texts.help_body
            : "After the game launches and UEVR injects, open the UEVR overlay:\n\nKeyboard: Insert\n"
              "Controller/Gamepad: L3 + R3\n\n" +
                  n +
                  " uses the installed UEVR profile/plugin package from AppData. If the profile options are missing "
                  "in UEVR, the profile/plugin layer may not have loaded correctly.";
    return {s + " UEVR Help", prefix + body};
}

std::string unreal_help_button_text(const UnrealLaneSpec& lane) {
    if (lane.texts.help_button) return lane.texts.help_button;
    return "UEVR Controls / " + short_of(lane) + " Config Help";
}
std::string unreal_launch_button_text(const UnrealLaneSpec& lane) {
    return lane.texts.launch_button ? lane.texts.launch_button : "Launch " + short_of(lane);
}

std::string unreal_delay_status(const UnrealLaneSpec& lane, int seconds) {
    return unreal_own_line(lane, "delay_status",
                           short_of(lane) + " injection delay set to " + std::to_string(seconds) + " seconds",
                           std::to_string(seconds));
}

PopupText unreal_uninstall_question(const UnrealLaneSpec& lane) {
    const std::string n = name_of(lane);
    // A lane's own question replaces the whole text, but the functions below still search it for
    // fixed words. It should end with the "Continue?" paragraph so that notes can be placed before
    // it, and a mention of the profile folder can be cut only in the exact phrase
    // question_without_absent_profile looks for.
    if (lane.texts.uninstall_question) return {"Full Mod Uninstall", lane.texts.uninstall_question};
    return {"Full Mod Uninstall",
            "Full Mod Uninstall for " + n + " UEVR\n\nThis removes only the Hub-managed UEVR/Chihuahua files from "
                                            "the selected " +
                n + " root and removes the " + short_of(lane) + " UEVR profile folder from AppData.\n\nThis will NOT remove the "
                                                   "base game folders, " +
                lane.root_exe() + ", or " + lane.binaries_folder() + ".\n\nContinue?"};
}

// Cuts the sentence that announces the replacement of the AppData profile folder, for an install
// that leaves this folder in place. The search is for the exact text, so a question worded
// differently comes back unchanged; an edit to this sentence has to be made in the texts that
// carry it as well.
std::string install_question_keeping_users_folder(const UnrealLaneSpec& lane, const std::string& question) {
    const std::string replaced = "\n\nThe existing " + short_of(lane) + " UEVR AppData profile folder will be replaced.";
    std::string out = question;
    if (const std::size_t at = out.find(replaced); at != std::string::npos) out.erase(at, replaced.size());
    return out;
}

// Places a note in front of the closing "Continue?" so that the question stays the last thing the
// user reads. The note must bring its own leading blank line, because it is joined directly to the
// text before it.
std::string with_note_before_continue(const std::string& question, const std::string& note) {
    const std::string closing = "\n\nContinue?";
    if (note.empty()) return question;
    // The length is compared first because the subtraction is unsigned: for a question shorter
    // than the closing it would wrap to a huge position. A question without this closing gets the
    // note at its end.
    if (question.size() < closing.size() || question.compare(question.size() - closing.size(), closing.size(), closing) != 0)
        return question + note;
    return question.substr(0, question.size() - closing.size()) + note + closing;
}

// A lane's own question may name its profile folder: said only while the folder is there.
std::string question_without_absent_profile(const UnrealLaneSpec& lane, const std::string& question) {
    // An empty path, meaning no known profile folder, is treated like a folder that is not there.
    const std::string root = unreal_profile_root(lane);
    if (!root.empty() && path_exists(to_path(root))) return question;
    // The phrase includes its comma and space so that the list still reads well after the cut:
    // "the A, the Hub-managed X UEVR profile folder, the B" becomes "the A, the B".
    const std::string named = "the Hub-managed " + short_of(lane) + " UEVR profile folder, ";
    std::string out = question;
    if (const std::size_t at = out.find(named); at != std::string::npos) out.erase(at, named.size());
    return out;
}

// Completes the plain question in two passes: the mention of an absent profile folder goes first,
// then the note about the profile is set before the closing. The answer depends on what is on the
// disk at the time of the call, so it should be built just before the popup is shown.
PopupText unreal_uninstall_question(const UnrealLaneSpec& lane, const std::vector<std::string>& changed) {
    PopupText question = unreal_uninstall_question(lane);
    question.message = question_without_absent_profile(lane, question.message);
    question.message =
        with_note_before_continue(question.message, profile_removal_question_note(unreal_profile_root(lane), changed));
    return question;
}

// Changes `removal` in place: the held list is moved out and the result of the call takes its
// place, while kept is only read. Log lines and notes built from this removal earlier are not
// updated, so call it before them.
void name_held_copies_standing(LaneRemovalResult& removal, const std::string& game_key, const std::string& game_root) {
    removal.held = with_held_copies_standing(std::move(removal.held), removal.kept, game_key, game_root);
}

// Works on a copy, so the caller's result keeps its own store folder. The callers below still read
// the lane's own parts, such as profile_changes and put_back, from the removal itself.
RemovalOutcome lane_removal_outcome(const LaneRemovalResult& removal, const std::string& store_folder) {
    RemovalOutcome out = removal;
    out.store_folder = store_folder;
    return out;
}

// The lane's own wording is used only when nothing was kept; the line for kept files is fixed and
// no hook sees it. game_root is passed on as the store folder, where it also decides how a file
// that was put back is described.
std::vector<std::string> unreal_uninstall_log(const UnrealLaneSpec& lane, const LaneRemovalResult& removal,
                                              const std::string& game_root) {
    // A file kept because it changed since the install: the uninstall finished, it is not complete.
    const std::string first = removal.kept.empty()
                                  ? unreal_own_line(lane, "uninstall_log", short_of(lane) + ": Full mod uninstall complete.")
                                  : short_of(lane) + ": Full mod uninstall finished; changed files were kept.";
    return removal_log_lines(first, removal, REMOVAL_LOGGED_ITEMS, game_root);
}

std::vector<std::string> removal_log_lines(const std::string& first_line, const LaneRemovalResult& removal,
                                           std::size_t shown, const std::string& store_folder) {
    // The order is the first line, what was removed, what stays, kept profile changes, folders put
    // back and files put back. `shown` limits only the removed lines, so what is still on the disk
    // is not shortened by it.
    const RemovalOutcome outcome = lane_removal_outcome(removal, store_folder);
    std::vector<std::string> lines = {first_line};
    // The user's own files back are named in the lane's words below.
    for (std::string& line : removal_removed_lines(outcome, shown)) lines.push_back(std::move(line));
    for (std::string& line : removal_stays_lines(outcome)) lines.push_back(std::move(line));
    for (const std::string& line : kept_profile_changes_log_lines(removal.profile_changes)) lines.push_back(line);
    for (const std::string& line : put_back_log_lines(removal.put_back)) lines.push_back(line);
    for (const std::string& line : files_put_back_log_lines(removal.put_back, store_folder)) lines.push_back(line);
    return lines;
}

namespace {
// A removal's put-back paths name folders and files in one list; each has its own words.
std::vector<std::string> put_back_of_kind(const std::vector<std::string>& put_back, bool folders) {
    // The kind is read from the disk at the time of the call, so this has to run after the paths
    // are back in place. Asked once for folders and once for files, it puts each path into one of
    // the two lists, which keeps the folder and file texts from naming it twice.
    std::vector<std::string> out;
    for (const std::string& path : put_back)
        if (path_is_dir(to_path(path)) == folders) out.push_back(path);
    return out;
}
}  // namespace

namespace {
// A file put back inside the game's folder is what stood there before the install (the game's or
// the user's); one outside it (the user's settings) is the user's own.
bool in_game_folder(const std::string& path, const std::string& game_folder) {
    // Without a known game folder the file is described as the user's own.
    if (game_folder.empty()) return false;
    // Both paths are normalised and lower-cased because Windows paths do not distinguish case.
    // Trailing separators are removed so that the character just after the base can be tested
    // below.
    std::string base = ascii_lower(normalize_path(game_folder));
    while (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
    const std::string p = ascii_lower(normalize_path(path));
    // The separator after the base is what keeps "D:\Game2\a.ini" from counting as inside
    // "D:\Game". The length test comes first so that the index is in range, and it also leaves out
    // the folder itself.
    return p.size() > base.size() + 1 && p.compare(0, base.size(), base) == 0 &&
           (p[base.size()] == '\\' || p[base.size()] == '/');
}

// An empty list gives an empty string, which lets callers test the result instead of the list.
// Otherwise the opening words follow the count and the paths are joined: two files give the plural
// words and then "a.ini; b.ini."
std::string files_sentence(const std::vector<std::string>& files, const char* one, const char* many) {
    if (files.empty()) return {};
    std::string text = files.size() == 1 ? one : many;
    for (std::size_t i = 0; i < files.size(); ++i) text += (i ? "; " : "") + files[i];
    return text + ".";
}
}  // namespace

std::vector<std::string> files_put_back_log_lines(const std::vector<std::string>& put_back,
                                                  const std::string& game_folder) {
    std::vector<std::string> lines;
    // Asks for files only; folders in the same list are reported by put_back_log_lines, so a full
    // log needs both calls.
    for (const std::string& path : put_back_of_kind(put_back, false))
        lines.push_back("Put back: " + path +
                        (in_game_folder(path, game_folder) ? " (the file that was there before the Hub's install)"
                                                           : " (your own file, as it was before the Hub's install)"));
    return lines;
}

std::string files_put_back_note(const std::vector<std::string>& put_back, const std::string& game_folder) {
    std::vector<std::string> own, game;
    // Splits the files by place, since a file inside the game's folder may have been the game's
    // and must not be called the user's own.
    for (const std::string& path : put_back_of_kind(put_back, false))
        (in_game_folder(path, game_folder) ? game : own).push_back(path);
    const std::string own_text = files_sentence(own, "Your own file from before the install was put back: ",
                                                "Your own files from before the install were put back: ");
    const std::string game_text = files_sentence(game, "The file that was there before the install is back: ",
                                                 "The files that were there before the install are back: ");
    // The blank line is added only between two sentences that are both there, so the note does not
    // begin or end with one. with_kept_note sets its own break in front.
    return own_text + (own_text.empty() || game_text.empty() ? "" : "\n\n") + game_text;
}

std::vector<std::string> put_back_log_lines(const std::vector<std::string>& put_back) {
    std::vector<std::string> lines;
    for (const std::string& path : put_back_of_kind(put_back, true))
        lines.push_back("Put back: " + path + " (your own folder, as it was before the Hub's install)");
    return lines;
}

// Covers the folders of the list, with files_put_back_note covering its files. When no folder was
// put back the result is empty, and with_kept_note then adds no paragraph.
std::string put_back_note(const std::vector<std::string>& put_back_paths) {
    const std::vector<std::string> put_back = put_back_of_kind(put_back_paths, true);
    if (put_back.empty()) return {};
    // The profile folder, or the lane UEVR folder an adoption kept: the path says which.
    std::string text = put_back.size() == 1 ? "Your own folder from before the install is back: "
                                            : "Your own folders from before the install are back: ";
    for (std::size_t i = 0; i < put_back.size(); ++i) text += (i ? "; " : "") + put_back[i];
    return text + ".";
}

PopupText with_kept_note(PopupText done, const std::string& short_name, const LaneRemovalResult& removal,
                         const std::string& store_folder) {
    // The popup handed in is only a starting point. It may be replaced as a whole first, and the
    // notes are appended after that, since a later replacement would drop them. If any item
    // failed, neither replacement applies and the caller's text stays.
    const RemovalOutcome outcome = lane_removal_outcome(removal, store_folder);
    // A file kept because it changed since the install is no warning, and the closing words do
    // not call it removed.
    if (!outcome.kept.empty() && outcome.failed.empty())
        done = {short_name + " Uninstall Finished", short_name + " full mod uninstall finished."};
    // Nothing went and only what the user chose stays: the closing words must not say the files were removed.
    else if (!outcome.left_unrecorded.empty() && outcome.removed.empty() && outcome.failed.empty())
        done = {short_name + " Uninstall Finished", short_name + " full mod uninstall finished. The Hub removed nothing."};
    done.message += removal_stays_note(outcome);
    if (!removal.profile_changes.files.empty()) done.message += "\n\n" + kept_profile_changes_note(removal.profile_changes);
    for (const std::string& note :
         {put_back_note(removal.put_back), files_put_back_note(removal.put_back, store_folder)})
        if (!note.empty()) done.message += "\n\n" + note;
    return done;
}

Json unreal_uninstall_event_details(const LaneRemovalResult& removal) {
    Json details = removal_event_details(lane_removal_outcome(removal));
    // The unrecorded files the user kept were never counted here.
    details.erase("left_at_your_choice");
    // Written only when files were kept, so a reader of the event has to take a missing entry as
    // zero.
    if (!removal.profile_changes.files.empty()) details["profile_files_kept"] = removal.profile_changes.files.size();
    return details;
}

PopupText unreal_uninstall_done_popup(const UnrealLaneSpec& lane, bool any_failed) {
    const std::string n = name_of(lane), s = short_of(lane);
    // The warning and the success text go to the hook under different names, and the lane's
    // uninstall_done text applies to success alone, so a lane cannot hide a failure by setting
    // that text.
    if (any_failed)
        return unreal_own_popup(lane, "uninstall_warning",
                                {s + " Uninstall Warning", s + " full mod uninstall finished, but some items could not "
                                                               "be removed. Check the Activity log for details."});
    return unreal_own_popup(lane, "uninstall_done",
                            {s + " UEVR Removed", lane.texts.uninstall_done
                                                      ? std::string(lane.texts.uninstall_done)
                                                      : n + " UEVR/Chihuahua files were removed. The base game "
                                                            "files were left alone."});
}

std::string unreal_uninstall_failed_prefix(const UnrealLaneSpec& lane) {
    return short_of(lane) + " full mod uninstall failed";
}

// ---------------------------------------------------------------- panel texts

std::string unreal_frame_title(const UnrealLaneSpec& lane) { return name_of(lane) + " UEVR Setup"; }

std::string unreal_path_line(const UnrealLaneSpec& lane, const std::optional<std::string>& root,
                             const std::string& platform) {
    // A lane's own text is used only without a root. Once a folder is detected the line is the
    // pattern's, with the platform and the path in it.
    if (!root && lane.texts.not_detected_path) return lane.texts.not_detected_path;
    return root ? "Detected " + platform + " folder: " + *root : name_of(lane) + " not detected on Steam";
}

std::string unreal_status_line(const UnrealLaneSpec& lane, bool has_root, bool ready, const std::string& platform) {
    // This line starts with the lane's key and the others with its short name, so code that
    // compares status lines has to allow for both. The platform appears only while the game is
    // detected but not ready, as in ": Detected on Steam".
    if (!has_root) return std::string(lane.key) + ": Not detected";
    return short_of(lane) + (ready ? ": UEVR Ready" : ": Detected on " + platform);
}

std::string unreal_ready_next_step(const UnrealLaneSpec& lane) {
    if (lane.texts.ready_next_step) return lane.texts.ready_next_step;
    return "Optional: use the manual UEVR button if you want to launch UEVR yourself and inject manually instead of "
           "using the Hub's auto-inject launch.";
}

}  // namespace hub
