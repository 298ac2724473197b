/*
 * Builds the Silent Hill 2 row of the Unreal lane table: constants, function pointers and player
 * texts that the shared engine reads. The presence, readiness and removal hooks lead into
 * sh2_profile, whose functions in turn ask the engine about this row through sh2_lane(). That
 * accessor finds the row in the table by its key instead of building a second one.
 */
#include "lanes/unreal/sh2_lane.h"

#include "lanes/unreal/sh2_profile.h"
#include "lanes/uevr/uevr_detect.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/unreal/unreal_flow.h"
#include "lanes/unreal/unreal_row_parts.h"

namespace hub {

namespace {

// Its presence and ready tests are the lane's own (the profile and the injector only).
bool sh2_row_profile(std::string_view) { return is_sh2_profile_installed(); }
// The unnamed first argument belongs to the hook's signature and has no say here. The answer needs
// a valid root, the injector in it and the installed profile together.
bool sh2_row_ready(std::string_view, const std::string& root) { return is_sh2_uevr_ready(root); }

// Step 2's button names the profile, not its file.
void sh2_setup_buttons(const std::string& step, UnrealSetupButtons& buttons) {
    // Both profile steps get the same caption, because the button detects the ZIP whether or not
    // the download step was passed. On any other step manual_links stays as the caller filled it.
    if (step == STEP_DOWNLOAD_PROFILE || step == STEP_DETECT_PROFILE)
        buttons.manual_links = "Step 2: Detect SH2 Profile Zip";
}

// The row stores this object's address, not a copy, so it has to stay at namespace scope; a local
// inside sh2_lane_row would leave step_texts dangling after the return.
const UnrealStepTexts SH2_STEP_TEXTS{.setup_buttons = sh2_setup_buttons};

}  // namespace

// Returns a fresh row by value. Its key is what sh2_lane() searches for, so the two "SH2" literals
// have to change together.
UnrealLaneSpec sh2_lane_row() {
    using namespace unreal_rows;
    // Designated initializers must follow the order in which the struct declares its fields, or
    // the code does not compile; a field left out here takes its default.
    return {
        .key = "SH2",
        .constant_prefix = "SH2",
        .display_name = "Silent Hill 2",
        .enabled = true,
        .uevr_row = {
            .prefix = "sh2", .steam_appid = SH2_STEAM_APPID, .profile_folder = SH2_PROFILE_FOLDER_NAME,
            .root_test = exe_pair(SH2_ROOT_EXE, SH2_SHIPPING_EXE), .root_search = Search::RootTest,
            .profile_installed = sh2_row_profile, .signature = {VALID, CHIHUAHUA, PROFILE, DELAY, MANUAL},
            .vr_ready = sh2_row_ready, .remove_files = remove_sh2_lane_files,
            .unrecorded_files = sh2_lane_unrecorded_files,
            .full_removal_paths = sh2_full_removal_paths,
            .components = {.label = "Silent Hill 2", .target_process = "SHProto-Win64-Shipping", .cleanup = SH2_FORM}
        },
        .profile_zip_name = SH2_PROFILE_ZIP_NAME,
        .name_rule = ProfileNameRule::Exact,
        .profile_markers = {STANDARD_UEVR_PROFILE_MARKERS.begin(), STANDARD_UEVR_PROFILE_MARKERS.end()},
        .temp_download_folder = "SH2",
        .source = {ProfileSourceKind::ReleaseLookup, SH2_PROFILE_REPOSITORY, "SH2", SH2_PROFILE_RELEASE_TAG, nullptr},
        .delays = {10, 20, 30},
        // After every start of the hub the setup begins again at Step 1.
        .step_machine = StepMachine::SessionGated,
        .texts = {.profile_wrapper_failure = "The SH2 profile ZIP did not extract to the expected wrapped folder.",
                  .profile_marker_failure =
                      "The SH2 profile ZIP extracted, but the expected profile files/folders were not found.",
                  .profile_unsafe_path = "The Hub update ZIP contains an unsafe file path and was not extracted.",
                  .profile_outside = "The Hub update ZIP tried to extract outside the safe version folder.",
                  .step_texts = &SH2_STEP_TEXTS,
                  .step_labels = {{STEP_DOWNLOAD_PROFILE, "Step 1/5: download SHProto-Win64-Shipping.zip."},
                                  {STEP_DETECT_PROFILE, "Step 2/5: detect SHProto-Win64-Shipping.zip."},
                                  {STEP_DOWNLOAD_CHIHUAHUA,
                                   "Step 3/5: download the Chihuahua release ZIP that contains chihuahua.exe."},
                                  {STEP_DETECT_CHIHUAHUA,
                                   "Step 4/5: detect the downloaded Chihuahua ZIP or chihuahua.exe."},
                                  {STEP_INSTALL, "Step 5/5: install the detected SH2 profile and Chihuahua files."}},
                  .guide_rows = {{STEP_DOWNLOAD_PROFILE, nullptr, nullptr,
                                  "Open the Silent Hill 2 profile page and download exactly "
                                  "SHProto-Win64-Shipping.zip. Do not download the source code files."},
                                 {STEP_INSTALL, nullptr, nullptr,
                                  "Install the detected base SH2 profile and Chihuahua files. The SH2 AppData profile "
                                  "folder will be replaced."},
                                 {"", "STEP 2", nullptr, nullptr}},
                  .profile_address_what = "the Silent Hill 2 profile releases"},
        .short_name = "SH2",
        .lenient_release_list = true,
        // The guide box stands at the shared places, in the step's own numbers, over the
        // stored root as detection left it.
        .guide_above_frame = false,
        .guide_text_renumbered = false,
        .selected_root_checked = false,
    };
}

// The lookup's result is dereferenced without a test, so the table must hold the "SH2" row before
// anything calls this, the release functions in sh2_profile.cpp included.
const UnrealLaneSpec& sh2_lane() { return *find_unreal_lane("SH2"); }

}  // namespace hub
