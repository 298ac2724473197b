/*
 * Gives the shared Unreal flow what is special to Dead Island 2: extra files to remove or report,
 * and its own wording. The flow's text comes in by reference, and the functions here overwrite it
 * when they know the name and otherwise leave it as it came. The file hooks hand straight on to
 * the DLSS mod's functions. The tables are constant, and the two accessors return references to
 * objects that live until the program ends.
 */
#include "lanes/unreal/di2_lane.h"

#include "lanes/unreal/di2_addons.h"
#include "lanes/unreal/unreal_flow.h"

namespace hub {

namespace {

class Di2LaneExtras : public UnrealLaneExtras {
public:
    // The user's consent is read from the removal and passed on, and the mod's own result is
    // appended rather than put in its place.
    void remove_extra_files(const std::string& game_root, LaneRemovalResult& removal) const override {
        removal.append(uninstall_di2_dlss_mod(game_root, removal.consent));
    }
    std::vector<std::string> unrecorded_files(const std::string& game_root) const override {
        return di2_dlss_unrecorded_files(game_root);
    }
    bool has_extra_files(const std::string& game_root) const override { return is_di2_dlss_mod_installed(game_root); }
};

// The five steps' labels are the row's; a step the lane does not know reads as the first.
void step_label(const std::string& step, std::string& label) {
    // A known step returns early, which leaves the caller's label untouched.
    for (const char* known : {STEP_DOWNLOAD_PROFILE, STEP_DETECT_PROFILE, STEP_DOWNLOAD_CHIHUAHUA,
                              STEP_DETECT_CHIHUAHUA, STEP_INSTALL})
        if (step == known) return;
    label = "Step 1/5: download the DI2 UEVR profile.";
}

// Dead Island 2's wording of the flow's popups and lines; "{value}" takes the value each names.
struct OwnPopup {
    // Compared with the name the flow passes. A misspelt entry raises no error: it is never
    // matched, and the pattern's text shows instead.
    const char* name;
    const char* heading;  // nullptr: the pattern's
    const char* message;  // nullptr: the pattern's
};
constexpr OwnPopup POPUPS[] = {
    {"profile_needed_before_injector_page", nullptr,
     "Step 2 is not complete yet. Detect DeadIsland-Win64-Shipping.zip first.\n\nThe Hub installs Dead Island 2 in "
     "order: profile ZIP first, Chihuahua second."},
    {"chihuahua_page", "Download Chihuahua Auto-Injector",
     "The Chihuahua auto-injector page is about to open.\n\nOn that page, download the Chihuahua release ZIP that "
     "contains:\n\nchihuahua.exe\n\nAfter the download finishes, return to the Hub and click:\n\nDetect Chihuahua "
     "Zip / Install DI2 Setup"},
    {"profile_not_found", "Select Dead Island 2 Profile ZIP",
     "The Hub could not find DeadIsland-Win64-Shipping.zip in Downloads, Desktop, or the Hub DI2 downloads folder."
     "\n\nSelect DeadIsland-Win64-Shipping.zip manually from the DeadIsland2VR release download."},
    {"chihuahua_not_found", nullptr,
     "The Hub could not find a Chihuahua ZIP or chihuahua.exe in Downloads, Desktop, or the Hub DI2 downloads "
     "folder.\n\nSelect the downloaded Chihuahua release file manually."},
    {"chihuahua_detected", nullptr,
     "Step 4 complete. Detected Chihuahua:\n\n{value}\n\nNext step: click Step 5 to install the DI2 UEVR profile and "
     "Chihuahua files."},
    {"install_question", "Step 5: Install DI2 UEVR Setup", nullptr},
    {"not_ready", "DI2 Not UEVR Ready", nullptr},
    {"uninstall_warning", "DI2 Uninstall Warning", nullptr},
    {"uninstall_done", "DI2 UEVR Removed", nullptr},
};

struct OwnLine {
    const char* name;
    // Must not be nullptr, as it is made into a std::string. An empty text still replaces the
    // pattern's line, while a name left out of the table keeps it.
    const char* text;  // "": none written
};
constexpr OwnLine LINES[] = {
    {"invalid_root_page", "Dead Island 2 was not detected on Steam or Epic, or the selected folder is invalid."},
    {"chihuahua_page_log",
     "DI2: Opened Chihuahua release page. Download the release ZIP that contains chihuahua.exe and return to the Hub."},
    // The detections tell the user in their popup only.
    {"profile_detected_log", ""},
    {"profile_detected_status", ""},
    {"chihuahua_detected_log", ""},
    {"chihuahua_detected_status", ""},
    {"installing_status", "Installing DI2 UEVR setup from local files..."},
    {"ready_status", "DI2 UEVR Ready"},
    {"ready_log_injector", "DI2: Chihuahua installed from {value}"},
    {"ready_log_profile", "DI2: Profile installed from {value}"},
    {"ready_log_profile_cleanup", ""},
    {"ready_log_injector_cleanup", ""},
    {"launch_log", "DI2: Launched via Chihuahua with --delay {value} --uevr-build Nightly"},
    {"delay_status", "DI2 injection delay set to {value} seconds"},
    {"uninstall_log", "DI2: Full mod uninstall complete."},
};

std::string with_value(std::string text, const std::string& value) {
    // Only the first placeholder is replaced; 7 is the length of "{value}". With the value 10,
    // "DI2 injection delay set to {value} seconds" becomes "DI2 injection delay set to 10
    // seconds".
    if (const std::size_t at = text.find("{value}"); at != std::string::npos) text.replace(at, 7, value);
    return text;
}

void own_popup(const std::string& name, const std::string& value, PopupText& popup) {
    // Handled outside the table because it needs part of the message that came in.
    if (name == "wrong_file") {
        // The refusal's reason stays as the second paragraph.
        const std::size_t reason = popup.message.find("\n\n");
        // A message "Wrong.\n\nNo exe inside." with the value "ZIP" gives "That is not the correct
        // ZIP.\n\nNo exe inside.": the cut starts at the blank line, so the paragraph break stays.
        // Without a second paragraph the sentence stands alone.
        popup = {"Wrong DI2 Manual File", "That is not the correct " + value + "." +
                                              (reason == std::string::npos ? "" : popup.message.substr(reason))};
        return;
    }
    for (const OwnPopup& own : POPUPS) {
        if (name != own.name) continue;
        // Heading and message are replaced separately, so "install_question" puts its own heading
        // over the pattern's message.
        if (own.heading) popup.heading = own.heading;
        if (own.message) popup.message = with_value(own.message, value);
        return;
    }
}

void own_line(const std::string& name, const std::string& value, std::string& line) {
    for (const OwnLine& own : LINES)
        if (name == own.name) {
            line = with_value(own.text, value);
            return;
        }
}

// The slots are filled by position, so the order here must follow the fields of UnrealStepTexts.
const UnrealStepTexts DI2_STEP_TEXTS{step_label, nullptr, nullptr, own_popup, own_line};

}  // namespace

const UnrealStepTexts& di2_step_texts() { return DI2_STEP_TEXTS; }

const UnrealLaneExtras& di2_lane_extras() {
    static const Di2LaneExtras extras;
    return extras;
}

bool is_di2_uevr_ready(const std::string& game_root) {
    const UnrealLaneSpec* lane = find_unreal_lane("DI2");
    // A missing lane row reads as not ready rather than as an error.
    return lane && is_unreal_uevr_ready(*lane, game_root);
}

}  // namespace hub
