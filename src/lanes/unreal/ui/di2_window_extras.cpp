/*
 * Connects the Dead Island 2 panel to its optional add-ons: a DLSS mod, a set of Lua scripts and a
 * film grain switch in Engine.ini. Each refresh probes the disk and the saved state, hands the
 * facts to the di2_view functions and writes the resulting texts into the panel and the add-on
 * box. Clicks arrive through on_flow_button, and each handler first asks ready_root whether DI2 is
 * selected and its UEVR setup is ready. Installs run through run_game_operation with a separate
 * completion callback, while removals and the film grain switch run directly in the handler. The
 * DLSS button moves through several stages, which it remembers in two hub state keys.
 */
#include "lanes/unreal/ui/di2_window_extras.h"

#include <filesystem>

#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/event_log.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/removal_report.h"
#include "lanes/uevr/injector.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/uevr/ui/uevr_setup_frame.h"
#include "lanes/unreal/di2_addons.h"
#include "lanes/unreal/di2_film_grain.h"
#include "lanes/unreal/ui/di2_view.h"
#include "lanes/unreal/ui/unreal_controller.h"
#include "platform/platform.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/lane/unrecorded_prompt.h"
#include "ui/lane/unchecked_download.h"
#include "ui/popups.h"

namespace hub {

namespace {

// Settings of this build: the DLSS mod's file page and the hub maker's website.
constexpr const char* DI2_DLSS_PAGE = "di2_dlss_mod_page";  // address file entries
constexpr const char* HUB_MAKER_WEBSITE = "hub_maker_website";

// Serves as the game key for busy checks, status and cached roots, and also as the name of the
// add-on box, so build_di2_addon_box and update_addon_ui must agree on it.
constexpr const char* KEY = "DI2";
// Separates the first DLSS click, which opens the page, from the next one, which looks for the
// downloaded archive. It is set by open_dlss_page and reset once an install has succeeded.
constexpr const char* DLSS_PAGE_OPENED = "di2_dlss_page_opened";
constexpr const char* DLSS_RAR_PATH = "di2_dlss_rar_path";

// The texts are only starting values; update_addon_ui replaces them with ones that fit what is
// installed. The first string of each row is the key that on_flow_button compares and
// adjust_di2_flow_visibility shows or hides, so a renamed key has to change in all of those
// places.
const FlowButtonSpec DI2_BOX_BUTTONS[] = {
    {"di2_dlss_addon", "di2_dlss_button", "Install DLSS Mod", STYLE_GHOST, FlowAction::Lane},
    {"di2_scripts_addon", "di2_scripts_button", "Install DI2 Enhancement Scripts", STYLE_GHOST, FlowAction::Lane},
    {"di2_film_grain_toggle", "di2_film_grain_button", "Remove Film Grain", STYLE_GHOST, FlowAction::Lane},
};

// The separator depends on whether any text has been collected, not on the position in the list:
// {"a", "b"} gives "a", a blank line, then "b", and an empty first part adds no leading gap.
std::string paragraphs(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "\n\n") + p;
    return out;
}

// The event log is a side record. A failure to write it is swallowed here, so it cannot turn a
// finished install or removal into a reported error.
void event(const std::string& action, const Json& details) {
    try {
        append_event_log(action, KEY, details);
    } catch (...) {
        note_ignored_failure();
    }
}

// The size and time of each Engine.ini candidate: a change of the toggle's state, without
// reading the files every second.
Json engine_ini_stamps(const std::string& root) {
    Json out = Json::array();
    for (const std::string& p : get_di2_engine_ini_candidate_paths(root)) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(to_path(p), ec);
        // A file whose size cannot be read still gets a null entry. This keeps one entry per
        // candidate in a fixed order, so a file that appears or disappears changes the result.
        if (ec) {
            out.push_back(nullptr);
            continue;
        }
        const auto time = std::filesystem::last_write_time(to_path(p), ec);
        // A readable size with an unreadable time is recorded as the size and 0, so the entry
        // still follows size changes.
        out.push_back(Json{size, ec ? 0 : static_cast<long long>(time.time_since_epoch().count())});
    }
    return out;
}

// Has no data members, and most helpers are static. Everything is read again from the disk, the
// cached roots or the hub state on each call, so there is no copy here to keep in step after an
// install or a removal.
class Di2WindowExtras : public UnrealWindowExtras {
public:
    void extend_status_items(UnrealLaneController& c, const UnrealLaneSpec& lane,
                             const std::optional<std::string>& root, StatusItems& items) override {
        Di2PanelFacts f;
        f.root = root;
        f.platform_label = platform_label(root);
        f.several_platforms = detected_count() > 1;
        f.delay = c.get_delay(lane);
        f.profile_installed = is_unreal_profile_installed(lane);
        // These checks need the game folder. Without a root they are skipped and the facts keep
        // their false defaults, so the rows show as not found.
        if (root) {
            const std::filesystem::path r = to_path(*root);
            f.ready = is_unreal_uevr_ready(lane, *root);
            f.root_exe_found = path_is_file(join_relative(r, lane.root_exe()));
            f.shipping_exe_found = path_is_file(join_relative(r, lane.shipping_exe()));
            f.chihuahua_installed = is_chihuahua_installed(*root);
            f.license_found = path_is_file(r / CHIHUAHUA_LICENSE_FILE);
            f.manual_uevr_installed = is_optional_manual_uevr_installed(KEY, *root);
            f.afw_installed = is_morlith_uevr_afw_installed(*root);
            f.dlss_installed = is_di2_dlss_mod_installed(*root);
        }
        // Asked even without a root, because the scripts sit in the UEVR profile folder and not
        // under the game. The row itself still appears only when the setup is ready.
        f.scripts_installed = is_di2_enhancement_scripts_installed();
        items = di2_status_items(f);
    }

    // Replaces the header and the status line with the DI2 wording, which names the platform. It
    // also updates the add-on box, so the box follows the same root and ready values as the texts
    // above it.
    void refresh(UnrealLaneController& c, const UnrealLaneSpec&, const std::optional<std::string>& root,
                 bool ready) override {
        LaneHost& host = c.lane_host();
        const std::string label = platform_label(root);
        host.set_selected_header("Dead Island 2", di2_path_line(label, root));
        host.set_status_line(di2_status_line(label, root.has_value(), ready));
        SelectedGamePanel& p = host.selected_panel();
        // Once the setup is ready there is no further step to point to, so the hint is both
        // emptied and hidden.
        if (ready) {
            c.setup_frame().next_step.set("");
            c.setup_frame().set_next_step_visible(p, false);
        }
        update_addon_ui(c, root, ready);
    }

    void adjust_flow_visibility(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                const std::optional<std::string>& root, FlowVisibility& visibility) override {
        (void)c;
        // A missing root makes both conditions false, so the platform switch and the three add-on
        // buttons are hidden together.
        const bool ready = root && is_unreal_uevr_ready(lane, *root);
        adjust_di2_flow_visibility(visibility, ready, root && detected_count() > 1);
    }

    void append_status_signature(UnrealLaneController&, const UnrealLaneSpec&, const std::string& root,
                                 Json& signature) override {
        // Covers what the add-on texts depend on, so a change made outside the Hub can be noticed
        // too. Film grain is represented by file stamps, so an edit of Engine.ini that has nothing
        // to do with film grain changes the signature as well.
        signature.push_back(Json{is_di2_dlss_mod_installed(root), is_di2_enhancement_scripts_installed(),
                                 engine_ini_stamps(root)});
    }

    // False means the key belongs to none of the three add-ons. A handler that refuses, or that
    // the user cancels, still counts as handled and gives true.
    bool on_flow_button(UnrealLaneController& c, const UnrealLaneSpec& lane, std::string_view button_key) override {
        if (button_key == "di2_dlss_addon") on_dlss_button(c, lane);
        else if (button_key == "di2_scripts_addon") on_scripts_button(c, lane);
        else if (button_key == "di2_film_grain_toggle") on_film_grain_toggle(c, lane);
        else return false;
        return true;
    }

private:
    // Relies on the cached detection result. If nothing is cached the count is 0, which reads as
    // "not several platforms" and keeps the platform switch hidden.
    static std::size_t detected_count() { return cached_platform_roots(KEY).value_or(PlatformRoots{}).size(); }
    static std::string platform_label(const std::optional<std::string>& root) {
        return di2_platform_label(cached_platform_roots(KEY).value_or(PlatformRoots{}), root);
    }

    static void update_addon_ui(UnrealLaneController& c, const std::optional<std::string>& root, bool ready) {
        SelectedGamePanel& p = c.lane_host().selected_panel();
        // Hiding the box returns early, so its texts may be out of date while it is hidden. They
        // are all set again on the next pass that shows it.
        if (!root || !ready) {
            c.setup_frame().set_box_visible(p, KEY, false);
            return;
        }
        c.setup_frame().set_box_visible(p, KEY, true);
        Di2AddonFacts f;
        f.dlss_installed = is_di2_dlss_mod_installed(*root);
        f.dlss_page_opened = c.lane_host().hub_state().get_bool(DLSS_PAGE_OPENED);
        f.scripts_installed = is_di2_enhancement_scripts_installed();
        f.film_grain_removed = is_di2_film_grain_removed(*root);
        const Di2AddonView v = di2_addon_view(f);
        // Taken once for all three buttons, so they change together while a DI2 operation is
        // running.
        const bool idle = !c.lane_host().is_game_busy(KEY);
        // A failure while updating a button is noted and passed over, so the status line below is
        // still brought up to date.
        try {
            p.apply_button_view("di2_dlss_addon", {v.dlss_button, std::nullopt, idle});
            p.apply_button_view("di2_scripts_addon", {v.scripts_button, std::nullopt, idle});
            p.apply_button_view("di2_film_grain_toggle", {v.film_grain_button, std::nullopt, idle});
        } catch (...) {
            note_ignored_failure();
        }
        if (UevrAddonBox* box = c.setup_frame().box(KEY)) box->line(1).set(v.status_line);
    }

    // The three buttons' guard: DI2 selected and UEVR Ready, else the info; the root.
    static std::optional<std::string> ready_root(UnrealLaneController& c, const UnrealLaneSpec& lane) {
        LaneHost& host = c.lane_host();
        // A click that arrives while another game is selected is dropped without a message. The
        // popup is kept for the case where DI2 is selected but its setup is not ready.
        if (host.selected_game() != std::optional<std::string>(KEY)) return std::nullopt;
        const std::optional<std::string> root = c.get_root(lane);
        if (!root || !is_unreal_uevr_ready(lane, *root)) {
            host.popups().show_info(
                "Install the Dead Island 2 UEVR setup first. Optional add-ons appear after DI2 is UEVR Ready.",
                "DI2 Add-ons");
            return std::nullopt;
        }
        return root;
    }

    static void save(LaneHost& host) { host.save_state_safely(); }

    // ---------------------------------------------------------------- DLSS

    static std::optional<std::string> saved_rar(LaneHost& host) {
        // Gives the saved archive only if it still passes the file check, because it may have been
        // moved or deleted since it was found. A path that fails is cleared and the state saved,
        // so detect_rar goes on to search. A key that is already null causes no write.
        const std::optional<std::string> saved = host.hub_state().get_optional_string(DLSS_RAR_PATH);
        if (saved && looks_like_di2_dlss_rar(*saved).ok) return normalize_path(*saved);
        if (!host.hub_state().is_null(DLSS_RAR_PATH)) {
            host.hub_state().set(DLSS_RAR_PATH, nullptr);
            save(host);
        }
        return std::nullopt;
    }

    // Tries the saved path, then the download folders, and asks the user last. An empty result
    // means the user cancelled or picked a file that failed the check; in both cases the state is
    // not given a new path.
    static std::optional<std::string> detect_rar(LaneHost& host, const UnrealLaneSpec& lane) {
        std::optional<std::string> rar = saved_rar(host);
        if (!rar) rar = find_downloaded_di2_dlss_rar(unreal_manual_search_dirs(lane));
        if (!rar) {
            host.popups().show_warning(
                paragraphs({"The Hub could not find the Dead Island 2 DLSS .rar in Downloads, Desktop, or the Hub "
                            "DI2 downloads folder.",
                            "Select the Nexus download manually. The file name should look like:",
                            DI2_DLSS_EXAMPLE_NAME}),
                "Select DLSS Download");
            const std::optional<std::string> picked =
                host.ask_for_path({.title = "Select DLSS for Dead Island 2 RAR", .filter = "RAR files (*.rar);;All files (*.*)"});
            if (!picked || picked->empty()) return std::nullopt;
            // The file dialog also offers "All files", so the choice has to be checked before it
            // is accepted. The reason for a refusal is passed on to the user.
            const ValidationResult check = looks_like_di2_dlss_rar(*picked);
            if (!check.ok) {
                host.popups().show_error("That is not the correct Dead Island 2 DLSS download.\n\n" + check.reason,
                                         "Wrong DLSS File");
                return std::nullopt;
            }
            rar = normalize_path(*picked);
        }
        // Stored before the install question is asked. A user who declines there does not have to
        // find the file again on the next click, because saved_rar returns it.
        host.hub_state().set(DLSS_RAR_PATH, *rar);
        save(host);
        return rar;
    }

    // One button covers the whole life of the mod. If it is installed, a click uninstalls it; if
    // the page has not been opened yet, a click opens it; otherwise a click detects the archive,
    // asks and installs. The order of the tests matters, since an installed mod must offer removal
    // whatever the page flag says.
    void on_dlss_button(UnrealLaneController& c, const UnrealLaneSpec& lane) {
        const std::optional<std::string> root = ready_root(c, lane);
        if (!root) return;
        LaneHost& host = c.lane_host();
        if (host.refuse_if_game_busy(KEY)) return;
        if (is_di2_dlss_mod_installed(*root)) {
            on_uninstall_dlss(c, *root);
            return;
        }
        if (!host.hub_state().get_bool(DLSS_PAGE_OPENED)) {
            open_dlss_page(host);
            return;
        }
        const std::optional<std::string> rar = detect_rar(host, lane);
        if (!rar) {
            host.refresh_details();
            return;
        }
        // Needed only for the question, so that the user sees the exact folder the files will go
        // to. The install itself is given the game root.
        const std::string win64 = get_di2_win64_dir(*root);
        if (!host.popups().ask_yes_no(
                paragraphs({"Install the Dead Island 2 DLSS mod from this downloaded file?", *rar,
                            "The Hub will copy the DLSS files next to:", win64 + "\\DeadIsland-Win64-Shipping.exe"}),
                "Install DI2 DLSS Mod")) {
            host.refresh_details();
            return;
        }
        host.set_status("Installing DI2 DLSS mod...", KEY, true);
        host.log("DI2: Installing DLSS mod from Nexus RAR.", true);
        // Plain copies for the callbacks to capture by value, so they do not depend on this
        // handler's locals after it returns. The host is captured by reference instead and has to
        // outlive the operation.
        const std::string game_root = *root, archive = *rar;
        const std::string platform = platform_label(root);
        const bool started = host.run_game_operation<Di2DlssInstallResult>(
            KEY, [game_root, archive] { return install_di2_dlss_mod_from_rar(game_root, archive); },
            [&host, platform](Di2DlssInstallResult result) {
                // Both keys are reset only after a successful install. A failed one keeps the
                // archive and the page flag, so the next click can try again without opening the
                // page; after a later uninstall the button starts from the page again.
                host.hub_state().set(DLSS_PAGE_OPENED, false);
                host.hub_state().set(DLSS_RAR_PATH, nullptr);
                save(host);
                event("di2_dlss_install", Json{{"files", result.installed_files.size()}, {"platform", platform}});
                host.set_status("DI2 DLSS Mod Installed", KEY, true);
                host.log("DI2: DLSS mod installed to " + result.win64_dir, true);
                host.refresh_details();
                std::vector<std::string> lines = {
                    "The Dead Island 2 DLSS mod was installed successfully.",
                    "Recommended next step:\nUse DLSS Swapper to change the DLSS version to 4.5 for better "
                    "performance and cleaner visuals."};
                // Without the website's address the pointer to it is left out.
                const std::string website = address_url(HUB_MAKER_WEBSITE);
                if (!website.empty()) {
                    lines.push_back("The Hub cannot do this part for you, but DLSS Swapper and a tutorial video are "
                                    "available on my website:");
                    lines.push_back(website);
                }
                host.popups().show_info(paragraphs(lines), "DLSS Mod Installed");
            },
            "Dead Island 2 DLSS install failed");
        if (started) host.refresh_details();
    }

    // Leads to the detect stage by three routes: the page opened, the page failed to open, or no
    // address is set for it. Only a cancelled question leaves the stage unchanged.
    static void open_dlss_page(LaneHost& host) {
        const std::string message = paragraphs(
            {"The Dead Island 2 DLSS mod page is about to open.", "In the Main Files section, download this exact file:",
             "DLSS for Dead Island 2", "It is the 2nd file in the Main Files list.",
             "Important: This optional DLSS mod downloads as a .rar file.",
             "The Hub can extract the .rar and place the files for you automatically, but your PC needs 7-Zip, "
             "WinRAR, or another supported RAR extractor installed for that to work.",
             "After Nexus finishes downloading it, return to the Hub and click this same button again.",
             "Expected file name will look like:", DI2_DLSS_EXAMPLE_NAME});
        const std::string page = address_url(DI2_DLSS_PAGE);
        std::string failure;
        if (page.empty()) {
            // The archive can still come from elsewhere: the same button detects it next.
            host.popups().show_info(unset_address_message("the Dead Island 2 DLSS mod page",
                                                          "If you have the DLSS for Dead Island 2 .rar from "
                                                          "elsewhere, put it in your Downloads folder and click this "
                                                          "same button again to detect it."),
                                    "Download DI2 DLSS Mod");
        } else {
            // Cancelling returns before the page flag is set, so the next click offers the page
            // again instead of searching for a file nobody has downloaded.
            if (!host.popups().ask_open_page_cancel(message, "Download DI2 DLSS Mod", 900, 24)) return;
            const platform::LaunchResult opened = platform::open_url(page);
            // The failure text is kept for later instead of ending the method. The stage still
            // moves on, because the user may have reached the page or obtained the archive in some
            // other way.
            if (!opened.ok) failure = "DI2: The page could not be opened: " + opened.error;
        }
        // The saved archive path is dropped along with setting the flag, so the next click starts
        // with a fresh search and not with a file from an earlier visit.
        host.hub_state().set(DLSS_PAGE_OPENED, true);
        host.hub_state().set(DLSS_RAR_PATH, nullptr);
        save(host);
        if (page.empty()) {
            host.set_status("No Dead Island 2 DLSS mod page address in this build", KEY, false);
            host.log("DI2: " + unset_address_message("the Dead Island 2 DLSS mod page"), true);
        } else if (!failure.empty()) {
            host.set_status("The DI2 DLSS Nexus page could not be opened", KEY, false);
            host.log(failure, true);
        } else {
            host.set_status("Opened DI2 DLSS Nexus page", KEY, false);
            host.log("DI2: Opened Nexus DLSS page. Download 'DLSS for Dead Island 2' from Main Files, then click "
                     "Detect Downloaded DLSS Mod.",
                     true);
        }
        host.refresh_details();
    }

    // `store_folder`: the game's folder for a removal there ("" for the profile's scripts).
    static void report_removal(LaneHost& host, const LaneRemovalResult& removal, const std::string& store_folder,
                               const std::string& done_line, const std::string& warning,
                               const std::string& warning_heading, const std::string& info,
                               const std::string& info_heading) {
        // Sorts the result into removed, failed and kept items, which the log and the popup below
        // both draw on. Both uninstall paths come through here, so their reports have the same
        // form.
        const RemovalOutcome outcome = lane_removal_outcome(removal, store_folder);
        host.log(done_line, true);
        // Only the list of removed files is capped in the log. Every failed item is written out,
        // because the warning popup sends the user to the log for those details.
        for (std::size_t i = 0; i < outcome.removed.size() && i < REMOVAL_LOGGED_ITEMS; ++i)
            host.log("Removed: " + outcome.removed[i]);
        for (const std::string& failed : outcome.failed) host.log("Not removed: " + failed);
        for (const std::string& line : removal_stays_lines(outcome)) host.log(line);
        host.refresh_details();
        // What the user kept, or the restore kept as changed since the install, is not reported as removed.
        const std::string stays = removal_stays_note(outcome);
        // The first two characters are cut because the popups below put their own blank line
        // before the note. An empty note is passed over first: substr(2) throws on a string
        // shorter than two characters.
        const std::string note = stays.empty() ? stays : stays.substr(2);
        // When nothing changed but there is a note explaining what stayed, the usual success text
        // would be untrue and is replaced. Without a note the normal text is used, even if nothing
        // changed.
        const std::string done = removal_changed_nothing(outcome) && !note.empty() ? "Nothing was removed." : info;
        if (outcome.failed.empty())
            host.popups().show_info(note.empty() ? done : done + "\n\n" + note, info_heading);
        else
            host.popups().show_warning(note.empty() ? warning : warning + "\n\n" + note, warning_heading);
    }

    static void on_uninstall_dlss(UnrealLaneController& c, const std::string& root) {
        LaneHost& host = c.lane_host();
        // An empty consent means the user backed out, and nothing has been touched by then. The
        // files without an install record are handed to the prompt, and the answer goes on to the
        // uninstaller, which needs it to know what it may do with them.
        const std::optional<UnrecordedConsent> consent =
            confirm_removal(host.popups(),
                            paragraphs({"Uninstall the Dead Island 2 DLSS mod?",
                                        "This removes only the known DLSS mod files from the Dead Island 2 Win64 folder.",
                                        "The base game files and UEVR setup will be left alone."}),
                            "Uninstall DI2 DLSS Mod", di2_dlss_unrecorded_files(root));
        if (!consent) return;
        // The removal is called directly and not through run_game_operation, so nothing else in
        // this handler would catch its exceptions. Files that merely could not be removed are no
        // exception; they arrive in the result and lead to the warning popup.
        try {
            const LaneRemovalResult removal = uninstall_di2_dlss_mod(root, *consent);
            event("di2_dlss_uninstall", unreal_uninstall_event_details(removal));
            report_removal(host, removal, root, "DI2: DLSS mod uninstall complete.",
                           "DI2 DLSS uninstall finished, but some files could not be removed. Check the Activity "
                           "log for details.",
                           "DI2 DLSS Uninstall Warning", "The Dead Island 2 DLSS mod files were removed.",
                           "DI2 DLSS Removed");
        } catch (const std::exception& e) {
            host.handle_error(std::string("DI2 DLSS uninstall failed: ") + e.what());
        }
    }

    // ---------------------------------------------------------------- scripts

    void on_scripts_button(UnrealLaneController& c, const UnrealLaneSpec& lane) {
        // Only the guard is wanted here and the returned root is dropped, since the scripts go
        // into the UEVR profile folder.
        if (!ready_root(c, lane)) return;
        LaneHost& host = c.lane_host();
        if (host.refuse_if_game_busy(KEY)) return;
        if (is_di2_enhancement_scripts_installed()) {
            on_uninstall_scripts(host);
            return;
        }
        // Tested before the install question, so the user is not asked to agree to a download that
        // has no address. Removal is handled above this point and therefore works without one.
        if (di2_scripts_source().url.empty()) {
            host.popups().show_info(unset_address_message("the Dead Island 2 enhancement scripts download"),
                                    "Install DI2 Enhancement Scripts");
            return;
        }
        if (!host.popups().ask_yes_no(
                paragraphs({"Install the optional Dead Island 2 UEVR enhancement scripts?",
                            "The Hub will download the DeadIsland-scripts GitHub repo ZIP directly, then copy the "
                            "included Lua scripts into:",
                            get_di2_scripts_dir(),
                            "These scripts improve things like spatial audio behavior, camera shake handling, gesture "
                            "pushing, gesture blocking, physical crouching, melee rate scaling, kicking behavior, "
                            "attachments behavior, and counter attack aiming behavior."}),
                "Install DI2 Enhancement Scripts"))
            return;
        host.set_status("Installing DI2 enhancement scripts...", KEY, true);
        host.log("DI2: Downloading and installing enhancement scripts.", true);
        // The source and the payload folder are fetched before the operation starts and captured
        // by value, so the work uses the settings as they stood at the click.
        const Di2ScriptsSource source = di2_scripts_source();
        const std::string payload = get_di2_payload_scripts_dir();
        // The ask callback is created here and carried into the work, so the installer can put a
        // question about an unchecked download to the user partway through. It gets its own copy
        // of the game key.
        const bool started = host.run_game_operation<Di2ScriptsInstallResult>(
            KEY,
            [source, payload, ask = ask_user_about_unchecked_file(host, std::string(KEY))] {
                return install_di2_enhancement_scripts(source, payload, ask);
            },
            [&host](Di2ScriptsInstallResult result) {
                // There are no state keys to reset, unlike after the DLSS install: this add-on has
                // no page stage and no saved archive, and its button depends only on whether the
                // scripts are installed.
                event("di2_scripts_install", Json{{"files", result.installed_files.size()}});
                host.set_status("DI2 Enhancement Scripts Installed", KEY, true);
                host.log("DI2: Enhancement scripts installed to " + result.scripts_dir, true);
                host.refresh_details();
                host.popups().show_info(paragraphs({"The Dead Island 2 enhancement scripts were installed "
                                                    "successfully.",
                                                    "They were copied into the DI2 UEVR profile scripts folder."}),
                                        "DI2 Enhancement Scripts Installed");
            },
            "DI2 enhancement scripts install failed");
        if (started) host.refresh_details();
    }

    // Takes no game root, because the scripts belong to the profile. As with the DLSS removal, an
    // empty consent stops before anything is deleted, and a thrown error is shown through
    // handle_error.
    static void on_uninstall_scripts(LaneHost& host) {
        const std::optional<UnrecordedConsent> consent = confirm_removal(
            host.popups(),
            paragraphs({"Uninstall the Dead Island 2 enhancement scripts?",
                        "This removes only the known optional DI2 Lua script files from the UEVR profile scripts "
                        "folder.",
                        "The DI2 UEVR profile folder, Chihuahua, and base game files will be left alone."}),
            "Uninstall DI2 Enhancement Scripts", di2_scripts_unrecorded_files());
        if (!consent) return;
        try {
            const LaneRemovalResult removal = uninstall_di2_enhancement_scripts(*consent);
            event("di2_scripts_uninstall", unreal_uninstall_event_details(removal));
            report_removal(host, removal, {}, "DI2: Enhancement scripts uninstall complete.",
                           "DI2 scripts uninstall finished, but some files could not be removed. Check the Activity "
                           "log for details.",
                           "DI2 Scripts Uninstall Warning", "The Dead Island 2 enhancement script files were removed.",
                           "DI2 Scripts Removed");
        } catch (const std::exception& e) {
            host.handle_error(std::string("DI2 scripts uninstall failed: ") + e.what());
        }
    }

    // ---------------------------------------------------------------- film grain

    void on_film_grain_toggle(UnrealLaneController& c, const UnrealLaneSpec& lane) {
        const std::optional<std::string> root = ready_root(c, lane);
        if (!root) return;
        LaneHost& host = c.lane_host();
        try {
            // The block in Engine.ini is itself the record of the switch. If a marked file is
            // found, the click adds film grain back; if none is found, it removes film grain.
            // Since no flag is kept in the hub state, a block deleted by hand is taken into
            // account at the next click.
            if (const std::optional<std::string> holder = find_di2_film_grain_marker_path(root)) {
                if (!host.popups().ask_yes_no(
                        paragraphs({"Add film grain back for Dead Island 2?",
                                    "This removes only the film-grain-off block that the Hub added to Engine.ini.",
                                    *holder}),
                        "Add Film Grain"))
                    return;
                const Di2FilmGrainRestoreResult r = restore_di2_film_grain_override(root);
                event("di2_film_grain_restore", Json{{"changed", r.changed}, {"engine_ini", r.engine_ini}});
                // Possible even though a marker was found above, for instance if Engine.ini was
                // edited while the question was open. The user is then told that nothing changed
                // instead of being shown a success message.
                if (!r.changed) {
                    host.refresh_details();
                    host.popups().show_info("No Hub film-grain block was found in Engine.ini, so nothing was changed.",
                                            "Film Grain");
                    return;
                }
                host.log("DI2: Film grain override removed from " + r.engine_ini, true);
                host.refresh_details();
                host.popups().show_info("The Hub's Dead Island 2 film-grain-off block was removed from Engine.ini.",
                                        "Film Grain Added Back");
                return;
            }
            if (!host.popups().ask_yes_no(
                    paragraphs({"Remove film grain for Dead Island 2?",
                                "The Hub will add a marked film-grain-off block to the bottom of Engine.ini.\nClick "
                                "Add Film Grain later to remove only that Hub-added block.",
                                get_di2_engine_ini_path()}),
                    "Remove Film Grain"))
                return;
            // Reached only when no marker was found and the user agreed. The event and the log use
            // the path from the result, which is the file actually chosen, while the question
            // showed the path from get_di2_engine_ini_path.
            const Di2FilmGrainRemoveResult r = remove_di2_film_grain_override(root);
            event("di2_film_grain_remove", Json{{"changed", r.changed}, {"engine_ini", r.engine_ini}});
            host.log("DI2: Film grain override added to " + r.engine_ini, true);
            host.refresh_details();
            host.popups().show_info("Dead Island 2 film grain has been disabled in Engine.ini.", "Film Grain Removed");
        } catch (const std::exception& e) {
            host.handle_error(std::string("DI2 film grain toggle failed: ") + e.what());
        }
    }
};

}  // namespace

// Has to run before update_addon_ui can show anything, since that looks the box up under the same
// key. The second line is left empty on purpose: it is filled with the add-on status at each
// refresh.
void build_di2_addon_box(SelectedGamePanel& panel, UevrSetupFrame& frame) {
    frame.add_box(panel, KEY,
                  {.title = "Dead Island 2 Optional Add-ons",
                   .lines = {{"Virtual Desktop is not recommended for Dead Island 2 UEVR. In testing, injection failed "
                              "with both OpenXR and OpenVR through Virtual Desktop. Recommended connection methods: Air "
                              "Link, Link cable, or Steam Link.",
                              "warn", 10, 5},
                             {}},
                   .buttons = DI2_BOX_BUTTONS});
}

std::unique_ptr<UnrealWindowExtras> make_di2_window_extras() { return std::make_unique<Di2WindowExtras>(); }

}  // namespace hub
