// Borderlands 3's window parts: the profile stage of two downloads (Borderlands3.zip and
// ADDON.zip, detected together in Step 2, both needed before the injector steps), the
// search text on the clipboard, its status lines, the install question and the launch
// program's check.

#include "core/file_probe.h"
#include "core/fs_util.h"
#include "lanes/uevr/injector.h"
#include "ui/clipboard.h"
#include "ui/popups.h"
#include "ui/panel/selected_game_panel.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/unreal/bl3_lane.h"
#include "lanes/unreal/ui/lane_window_parts.h"
#include "lanes/unreal/ui/unreal_view.h"
#include "lanes/unreal/unreal_profile.h"
#include "lanes/uevr/download_search.h"

namespace hub {

namespace {

// The second archive's path is kept under its own key in the saved hub state, while the first uses
// the lane's manual_profile_zip_path key. Opening the profile page and finishing an install both
// reset it to null, so an ADDON.zip chosen for an earlier round cannot complete the next one.
constexpr const char* ADDON_PATH_KEY = "bl3_manual_addon_zip_path";

// Holds no members of its own. What must last between calls lives in the hub state behind the
// controller, so every hook looks the add-on path up again through saved_addon.
class Bl3Window : public UnrealWindowExtras {
public:
    void extend_status_items(UnrealLaneController& c, const UnrealLaneSpec& lane,
                             const std::optional<std::string>& root, StatusItems& items) override {
        if (!root) {
            items = unreal_not_detected_items(lane);
            return;
        }
        // The list is assigned, not appended to, so whatever rows the caller passed in are
        // replaced. "Steam Detected" can be a plain true because the branch without a root has
        // already returned.
        items = {
            {"Steam Detected", true},
            {"Launch EXE Found", get_bl3_launch_exe_path(*root).has_value()},
            {"Shipping EXE Found", path_is_file(join_relative(to_path(*root), lane.shipping_exe()))},
            {"Borderlands 3 UEVR Profile Found", is_unreal_profile_installed(lane)},
            {"ADDON Scripts Found", is_bl3_addon_installed()},
            {"Auto-Injector Found", is_chihuahua_installed(*root)},
            {"Injection Delay: " + std::to_string(c.get_delay(lane)) + " sec", true},
            {"Manual UEVR Nightly Found", is_optional_manual_uevr_installed(lane.key, *root)},
            {"Morlith UEVR AFW Found", is_morlith_uevr_afw_installed(*root)},
        };
    }

    // Only the detect step returns true, because it is carried out entirely here. The download
    // step merely gets its clipboard text and then falls through to the same false as the steps
    // not named here.
    bool run_step(UnrealLaneController& c, const UnrealLaneSpec& lane, const std::string& step) override {
        if (step == STEP_DETECT_PROFILE) {
            detect_profile_files(c, lane);
            return true;
        }
        if (step == STEP_DOWNLOAD_PROFILE && c.checked_root(lane)) {
            // The site's own search box takes it; a clipboard that refuses changes nothing.
            copy_text_to_clipboard(BL3_PROFILE_SEARCH_NAME);
        }
        return false;
    }

    void on_profile_page_opened(UnrealLaneController& c, const UnrealLaneSpec&) override {
        c.set_key(ADDON_PATH_KEY, nullptr);
    }

    // Answers for the ADDON half alone. With clear_invalid set, a saved path that no longer passes
    // the check is also erased from the state, so the call can write as well as read.
    bool profile_stage_complete(UnrealLaneController& c, const UnrealLaneSpec&, bool clear_invalid) override {
        return saved_addon(c, clear_invalid).has_value();
    }

    std::optional<PopupText> install_question(UnrealLaneController& c, const UnrealLaneSpec&, const std::string&,
                                              const std::string& profile_zip, const std::string& chihuahua,
                                              const std::string& facts) override {
        // The lookup passes false so that composing a question never alters the saved state. If no
        // valid add-on is saved, the text is built with an empty path.
        return PopupText{"Step 5: Install Borderlands 3 UEVR Setup",
                         bl3_install_question_text(profile_zip, saved_addon(c, false).value_or(""), chihuahua, facts)};
    }

    Json install_sources(UnrealLaneController& c, const UnrealLaneSpec&) override {
        return Json{{"addon_zip", saved_addon(c, false).value_or("")}};
    }

    void after_setup_install(UnrealLaneController& c, const UnrealLaneSpec&, const std::string&) override {
        c.set_key(ADDON_PATH_KEY, nullptr);
        c.save_state();
    }

    // A false return comes only after the error popup, so the user has already been told why by
    // the time the caller sees it.
    bool before_launch(UnrealLaneController& c, const UnrealLaneSpec&, const std::string& root) override {
        if (get_bl3_launch_exe_path(root)) return true;
        c.lane_host().popups().show_error(
            "Borderlands 3 launch EXE was not found. Verify the game files in Steam and refresh the Hub.",
            "Borderlands 3 Launch EXE Missing");
        return false;
    }

private:
    std::optional<std::string> saved_addon(UnrealLaneController& c, bool clear_invalid) {
        const Json* saved = c.lane_host().hub_state().find(ADDON_PATH_KEY);
        // A key that was never stored is passed on as a null Json, so "not stored" and "cleared"
        // take the same path. The archive is checked again at each lookup, since the user may have
        // moved or replaced it after it was detected.
        const SavedDownloadCheck check = check_saved_download(saved ? *saved : Json(), looks_like_bl3_addon_zip);
        if (check.path) return check.path;
        // State is written only when there is a real value to drop. With the key absent or already
        // null, repeated lookups cause no save.
        if (clear_invalid && saved && !saved->is_null()) {
            c.set_key(ADDON_PATH_KEY, nullptr);
            c.save_state();
        }
        return std::nullopt;
    }

    // Both files or neither: one found alone is not kept.
    void detect_profile_files(UnrealLaneController& c, const UnrealLaneSpec& lane) {
        if (!c.checked_root(lane)) return;
        LaneHost& host = c.lane_host();
        // The cheapest source comes first for each file: the saved path, then a search of the
        // download folders, and only after that a question to the user. The two files are looked
        // up independently, so one can come from the state and the other from the search.
        std::optional<std::string> profile = c.get_saved_profile_zip_path(lane, true);
        if (!profile) profile = find_downloaded_unreal_profile_zip(lane);
        std::optional<std::string> addon = saved_addon(c, true);
        if (!addon) addon = find_downloaded_bl3_addon_zip();
        if (!profile || !addon) {
            // Lists just the absent names, one per line. With both absent the result is two lines;
            // with only the add-on absent the separator stays empty, so the list does not start
            // with a line break.
            std::string missing;
            if (!profile) missing += BL3_PROFILE_ZIP_NAME;
            if (!addon) missing += std::string(missing.empty() ? "" : "\n") + BL3_ADDON_ZIP_NAME;
            host.popups().show_warning("The Hub could not find these Borderlands 3 downloads in Downloads, Desktop, "
                                       "or the Hub BL3 downloads folder:\n\n" +
                                           missing + "\n\nYou can select the missing file(s) manually.",
                                       "Borderlands 3 Files Missing");
            if (!profile)
                profile = c.prompt_for_manual_file(
                    "Select Borderlands3.zip",
                    [&lane](const std::string& p) { return looks_like_unreal_profile_zip(lane, p); },
                    "Borderlands 3 base profile ZIP");
            if (!addon) addon = c.prompt_for_manual_file("Select ADDON.zip", looks_like_bl3_addon_zip,
                                                         "Borderlands 3 ADDON ZIP");
        }
        // Reached with a gap when the user cancels or no fitting file is picked. Returning before
        // the set_key calls is what keeps a half-finished pair out of the saved state.
        if (!profile || !addon) {
            host.refresh_details();
            return;
        }
        c.set_key(unreal_state_keys(lane).manual_profile_zip_path, *profile);
        c.set_key(ADDON_PATH_KEY, *addon);
        c.flags(lane.key).setup_active = true;
        c.flags(lane.key).profile_page_opened = true;
        c.set_key(unreal_state_keys(lane).profile_page_opened, false);
        c.save_state();
        host.log("Borderlands 3: Detected base profile ZIP: " + *profile, true);
        host.log("Borderlands 3: Detected ADDON ZIP: " + *addon);
        host.set_status("Borderlands 3 profile files detected", lane.key, false);
        std::string message = "Step 2 complete. Detected both Borderlands 3 files:\n\nBase Profile:\n" + *profile +
                              "\n\nAdd-on:\n" + *addon +
                              "\n\nNext step: click Step 3 to open the Auto-Injector download page.";
        // The default text sends the user to the Auto-Injector download page. Where the lane's
        // steps are renumbered that pointer would not fit, so the message is rebuilt together with
        // the injector's own detected text.
        if (chihuahua_steps_renumbered(std::string(lane.key)))
            message = chihuahua_cached_next_step(message, unreal_chihuahua_detected_popup(lane, "").message);
        host.popups().show_info(message, "Borderlands 3 Files Detected");
        host.refresh_details();
    }
};

}  // namespace

std::unique_ptr<UnrealWindowExtras> make_bl3_window_extras() { return std::make_unique<Bl3Window>(); }

}  // namespace hub
