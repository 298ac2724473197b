// RE9 after its framework: the alternative renderer's check and install, the driver and
// renderer questions, the one-time detected-driver popup, the releases page, the guide
// step, and the completion message that waits for every answer.
#include "core/addresses.h"
#include "core/errors.h"
#include "core/event_log.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/mod_files.h"
#include "core/release_limiter.h"
#include "lanes/re/alt_renderer.h"
#include "lanes/re/re9_guide.h"
#include "lanes/re/re_probes.h"
#include "lanes/re/ui/re_controller.h"
#include "platform/platform.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/lane/unchecked_download.h"
#include "ui/popups.h"

namespace hub {
namespace {

// Takes RE9 from an installed framework to a finished setup: it checks for and installs the
// Morlith renderer, asks the driver and renderer questions, and picks the guide step. The release
// check fills morlith_release_data, and the install refuses to start without it. Both answers are
// stored, and the guide and the completion message read them back. Finished items gather in
// re9_completion_pending until show_re9_deferred_completion_if_ready gets a message for them and
// empties the list. update_re9_guided_step schedules the questions on a short timer, and the
// prompts themselves guard against being asked twice.
constexpr int QUESTION_DELAY_MS = 150;
constexpr int DETECTED_POPUP_DELAY_MS = 100;

// A missing key and a null both give an empty string. A value that is not a string is dumped as
// JSON instead of throwing, so the number 12 becomes "12" in the log.
std::string text_of(const Json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// The key is tested before it is read because operator[] on a const Json needs the key to exist.
// An asset that is null or a plain string counts as having no name.
std::string asset_name_of(const Json& release_data) {
    return release_data.contains("asset") && release_data["asset"].is_object() ? text_of(release_data["asset"], "name")
                                                                               : std::string();
}

}  // namespace

// ---------------------------------------------------------------- renderer check and install

void ReController::execute_check_morlith() {
    const std::optional<std::string> key = host().selected_game();
    if (!host().require_in_game_settings_acknowledged_for_setup(key)) return;
    // The wait comes from the history kept in the hub state under Morlith's own key. At zero or
    // below, the check goes ahead.
    const std::int64_t remaining =
        get_release_check_remaining_seconds(host().hub_state(), MORLITH_RELEASE_CHECK_HISTORY_KEY);
    if (remaining > 0) {
        host().popups().show_info("Morlith GitHub was checked recently.\n\nPlease wait " +
                                  format_remaining_time(remaining) + " before checking again.");
        return;
    }
    // The fetch runs off the UI thread, so its status line has to be posted back. The key is
    // captured by value: the closing status still belongs to the game that was selected at the
    // click, even if the selection has moved since.
    host().run_in_background<Json>(
        [this, key] {
            host().post_to_ui([this, key] { host().set_status("Checking Morlith GitHub...", key); });
            return fetch_latest_morlith_release();
        },
        [this, key](Json data) {
            // Held in memory for execute_install_morlith, which installs exactly the release found
            // here.
            morlith_release_data = data;
            const std::string asset = asset_name_of(data);
            host().renderer_status_var().set("Morlith: " + text_of(data, "release_name") + " (" + asset + ")");
            host().log("Checked Morlith GitHub successfully.", true);
            host().log("Release: " + text_of(data, "release_name"));
            host().log("Tag: " + text_of(data, "tag_name"));
            host().log("Asset: " + asset);
            // Recorded in the success callback, so a fetch that throws does not start the waiting
            // time and can be tried again at once.
            record_release_check(host().hub_state(), MORLITH_RELEASE_CHECK_HISTORY_KEY);
            host().save_state_safely();
            append_event_log("check_morlith", "RE9", Json{{"release", text_of(data, "tag_name")}, {"asset", asset}});
            host().refresh_details();
            host().set_status("Morlith release check complete", key);
        },
        "Could not check Morlith GitHub");
}

void ReController::execute_install_morlith() {
    const std::optional<std::string> root = host().selected_game_root();
    if (host().selected_game() != std::optional<std::string>("RE9") || !root || root->empty()) return;
    if (!host().require_in_game_settings_acknowledged_for_setup(std::string("RE9"))) return;
    PopupToolkit& popups = host().popups();
    if (!morlith_release_data) {
        popups.show_info("Check Morlith for Update first.");
        return;
    }
    // Morlith goes on top of the other two, so both must be found in the game folder before
    // anything is asked or written.
    if (!is_tarnvik_installed(*root) || !is_brannic_re9_installed(*root)) {
        popups.show_error("Install Tarnvik REFramework first, then Brannic's RE9 VR mod, then Morlith.");
        return;
    }
    if (host().refuse_if_game_busy("RE9")) return;
    if (!popups.ask_yes_no("Morlith should be installed after Tarnvik REFramework and Brannic's RE9 VR mod.\n\n"
                           "Continue installing/updating Morlith?"))
        return;
    // The worker gets its own copies of the release and the folder. A later check may replace
    // morlith_release_data, and the selection may change, while the install is still running.
    const Json data = *morlith_release_data;
    const std::string game_root = *root;
    host().run_game_operation<InstallDone>(
        "RE9",
        [this, data, game_root, ask = ask_user_about_unchecked_file(host(), std::string("RE9"))] {
            host().post_to_ui([this] { host().set_status("Installing Morlith renderer...", std::string("RE9")); });
            InstallDone done;
            // The manifest comes back as the return value and the held files through the pointer,
            // so both reach the completion callback in one InstallDone.
            done.manifest = install_morlith_re9(data, game_root, ask, &done.held);
            return done;
        },
        [this](InstallDone done) {
            const Json& manifest = done.manifest;
            host().log("RE9: Morlith renderer install/update complete.", true);
            host().log("Release: " + text_of(manifest, "release_tag"));
            host().log("Asset: " + text_of(manifest, "asset_name"));
            Json details{{"release", text_of(manifest, "release_tag")}, {"asset", text_of(manifest, "asset_name")}};
            // This can add a "held" count to the details, so it has to run before the event is
            // written.
            log_held_at_install(done.held, details);
            append_event_log("install_morlith", "RE9", details);
            // Added before the deferred popup is tried below, because that popup is built from the
            // pending list.
            add_re9_completion_item("Morlith renderer");
            host().refresh_details();
            host().set_status("Morlith install complete", std::string("RE9"));
            // The deferred popup does not name the files held; this one does.
            const bool deferred = show_re9_deferred_completion_if_ready();
            // With the deferred popup shown and no files held, a second message would only repeat
            // it. With the deferred popup shown and two files held, both appear. Without the
            // deferred popup, this message is the one that reports the install.
            if (!deferred || !done.held.empty())
                host().popups().show_info("Morlith renderer install/update complete." + held_at_install_note(done.held));
        },
        "Morlith install failed");
}

void ReController::on_open_morlith_releases_page() {
    try {
        // When the handoff does not report an opened page, the method leaves without a status or
        // log line claiming that it was.
        if (!host().popups().open_external_page_with_handoff(
                address_url(MORLITH_RELEASE_PAGE_ADDRESS), "Morlith Releases Page",
                "please return to the Hub to continue the Morlith Renderer install or update."))
            return;
        host().set_status("Opened Morlith releases page", std::string("RE9"));
        host().log("Opened Morlith releases page in your browser.");
    } catch (const std::exception& e) {
        host().handle_error(std::string("Could not open Morlith releases page: ") + e.what());
    }
}

// ---------------------------------------------------------------- questions

bool ReController::maybe_show_re9_vigembus_detected_popup() {
    // Returns true when the popup has been scheduled by this call, which tells the guide to leave
    // its box alone. The stored flag makes every later call return false.
    if (host().hub_state().get_bool("re9_vigembus_detected_popup_shown")) return false;
    // An answer that is not known yet is treated like "not found", so nothing is stored or
    // reported for it.
    if (!known_vigembus_answer().value_or(false)) return false;
    set_re9_vigembus_choice("installed");
    // Set and saved before the popup appears, so further guide updates during the delay, or a
    // restart, do not report the driver again.
    host().hub_state().set("re9_vigembus_detected_popup_shown", true);
    host().save_state_safely();
    host().set_status("ViGEmBus Detected", std::string("RE9"));
    // The callback runs from a timer after this method has returned, so no caller is left to catch
    // an exception. It is noted here and goes no further.
    host().after(DETECTED_POPUP_DELAY_MS, [this] {
        try {
            host().popups().show_info("ViGEmBus was detected. You can continue setup in the Hub.", "ViGEmBus Detected");
            host().refresh_details();
        } catch (...) {
            note_ignored_failure();
        }
    });
    return true;
}

std::optional<std::string> ReController::prompt_re9_vigembus_choice() {
    // Detection comes before the stored answer: a player who chose "needs_install" and has
    // installed the driver since is moved to "installed" without being asked again.
    if (known_vigembus_answer().value_or(false)) {
        set_re9_vigembus_choice("installed");
        add_re9_completion_item("ViGEmBus");
        maybe_show_re9_vigembus_detected_popup();
        host().refresh_details();
        return std::string("installed");
    }
    // Several timers may lead here. An earlier answer is returned as it stands, and while the
    // popup is open a second call returns without opening another.
    if (get_re9_vigembus_choice() || re9_vigembus_popup_open) return get_re9_vigembus_choice();
    std::optional<std::string> choice;
    {
        ReFlagScope open(re9_vigembus_popup_open);
        choice = show_re9_choice_popup("RE9 ViGEmBus Requirement", "ViGEmBus Driver Required",
                                       "Brannic (the mod maker) states that the ViG Em Bus Driver is required to play "
                                       "RE9 in VR.\n\nPlease make a selection below to continue the guide.",
                                       {{"I already have it installed", "installed"},
                                        {"Ok, I need to install it", "needs_install"}});
    }
    // Closing the popup without choosing stores nothing, so the question can come again on a later
    // guide update.
    if (!choice) return std::nullopt;
    set_re9_vigembus_choice(*choice);
    add_re9_completion_item("ViGEmBus");
    if (*choice == "needs_install" &&
        host().popups().open_external_page_with_handoff(
            address_url(VIGEMBUS_ADDRESS), "ViGEmBus Page",
            "please install or confirm ViGEmBus, then return to the Hub to continue the installation.")) {
        // Marked only when the page was really opened; without that there is no return from the
        // browser to wait for.
        mark_vigembus_focus_check_pending(std::string("RE9"));
        host().set_status("Opened ViGEmBus page", std::string("RE9"));
    }
    host().refresh_details();
    return choice;
}

std::optional<std::string> ReController::prompt_re9_morlith_choice() {
    // Same guard as in the driver question: one popup at a time, and none once an answer is
    // stored.
    if (get_re9_morlith_choice() || re9_morlith_popup_open) return get_re9_morlith_choice();
    std::optional<std::string> choice;
    {
        ReFlagScope open(re9_morlith_popup_open);
        choice = show_re9_choice_popup(
            "Optional Morlith Renderer", "Optional Morlith Renderer",
            "If you have an additional 500MB of VRAM, it is highly recommended you install the Morlith renderer.\n\n"
            "The Morlith renderer uses about 500MB more VRAM than the normal renderer. If something breaks, you can "
            "come back to the Hub and restore the normal renderer.",
            {{"Ok, let's install it", "install"}, {"I'll start with the normal renderer first", "skip"}});
    }
    if (!choice) return std::nullopt;
    set_re9_morlith_choice(*choice);
    host().refresh_details();
    // Skipping may be the last answer the completion message was waiting for. After "install" the
    // message is left to execute_install_morlith, which tries it once the renderer is in place.
    if (*choice == "skip") show_re9_deferred_completion_if_ready();
    return choice;
}

// ---------------------------------------------------------------- completion

void ReController::add_re9_completion_item(const std::string& item) { add_completion_item(re9_completion_pending, item); }

bool ReController::show_re9_deferred_completion_if_ready() {
    Re9CompletionInput in;
    const std::optional<std::string> root = host().detected_game_paths().get("RE9");
    // Without a known folder both install flags stay false. The && in the lines below also keeps
    // an empty root from being dereferenced.
    in.root_known = root && !root->empty();
    in.mod_installed = in.root_known && is_brannic_re9_installed(*root);
    in.driver_choice = get_re9_vigembus_choice();
    in.renderer_choice = get_re9_morlith_choice();
    in.renderer_installed = in.root_known && is_morlith_installed(*root);
    const std::optional<std::string> message = re9_completion_message(re9_completion_pending, in);
    if (!message) return false;
    // Emptied before the popup opens, so the same items are not announced a second time by a later
    // call.
    re9_completion_pending.clear();
    host().popups().show_info(*message, "RE9 setup complete");
    return true;
}

// ---------------------------------------------------------------- guide

void ReController::update_re9_guided_step(const std::string& game_root) {
    Re9GuideInput in;
    in.release_known = release_data.has_value();
    in.framework_present = is_tarnvik_installed(game_root);
    const std::string layout = detect_runtime_layout(game_root);
    in.runtime_active = layout == RUNTIME_LAYOUT_OPENVR || layout == RUNTIME_LAYOUT_OPENXR;
    in.mod_installed = is_brannic_re9_installed(game_root);
    in.mod_page_opened = brannic_page_opened;
    const std::string zip = brannic_zip_var.trimmed();
    // A path left in the field counts only while the file exists, so a zip that was moved or
    // deleted sends the guide back to choosing one.
    in.mod_zip_chosen = !zip.empty() && path_is_file(to_path(zip));
    in.renderer_installed = is_morlith_installed(game_root);
    in.renderer_release_known = morlith_release_data.has_value();
    in.driver_choice = get_re9_vigembus_choice();
    in.renderer_choice = get_re9_morlith_choice();
    // The step is worked out from a fresh look at the folder plus the stored answers. The early
    // return below skips the panel update and the scheduling of questions as well.
    const Re9GuideStep s = re9_guided_step(in, false);
    // Past the mod install, a driver found in the meantime is reported once and the guide box stays.
    if (s.row > 5 && in.driver_choice == "installed" && maybe_show_re9_vigembus_detected_popup()) return;
    if (s.view.hidden) {
        host().hide_guide_panel();
        return;
    }
    host().update_guide_panel(s.view.step, s.view.message, s.view.detail, host().visual_color(s.view.color_role),
                              GuideKeys(s.view.button_keys));
    // The questions open after this update has returned, not in the middle of it. Each update can
    // start another timer; the guards at the top of the prompts absorb the extra ones.
    if (s.ask_driver) host().after(QUESTION_DELAY_MS, [this] { prompt_re9_vigembus_choice(); });
    if (s.ask_renderer) host().after(QUESTION_DELAY_MS, [this] { prompt_re9_morlith_choice(); });
}

}  // namespace hub
