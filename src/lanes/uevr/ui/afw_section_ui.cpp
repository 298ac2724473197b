/*
 * Runs the optional Morlith UEVR AFW box of the setup frame: one main button that moves through
 * download, detect, install and launch, plus an uninstall button. The current stage is not stored
 * but worked out on each refresh and press from the installed folder, the saved zip path and the
 * page-opened flags. Handlers check the game again, and those that change files also check the
 * root, since a press may come after the disk has changed. The release lookup and the install run
 * in the background and finish in callbacks that update hub state and the panel.
 */
#include "lanes/uevr/ui/afw_section_ui.h"

#include <algorithm>

#include "core/removal_report.h"
#include "core/app_paths.h"
#include "core/registry.h"
#include "core/event_log.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "lanes/uevr/afw_builds.h"
#include "lanes/uevr/afw_section.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/uevr/ui/uevr_setup_frame.h"
#include "platform/platform.h"
#include "ui/guided_mode.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/popups.h"

namespace hub {
namespace {

// Shared by the button spec and refresh_button, so the text and enabled state are applied to the
// very button the box created.
constexpr const char* MAIN_BUTTON = "atomic_morlith_afw";

const FlowButtonSpec AFW_BOX_BUTTONS[] = {
    {MAIN_BUTTON, "atomic_morlith_afw_button", "Download Morlith UEVR AFW", STYLE_GHOST, FlowAction::Lane},
    {"atomic_morlith_afw_uninstall", "atomic_morlith_afw_uninstall_button", "Uninstall Morlith UEVR AFW", STYLE_GHOST,
     FlowAction::Lane},
};

}  // namespace

// Goes by lane type and decides only about the status line. The button handlers use
// is_morlith_uevr_afw_game, which reads the component row instead.
bool is_morlith_uevr_afw_status_game(std::string_view game_key) {
    // The AFW renderer build is a UEVR one: every game of the UEVR lane may carry it.
    return get_game_profile(game_key).lane_type == LANE_UEVR_CHIHUAHUA;
}

StatusItems with_afw_status_item(StatusItems items, const std::optional<std::string>& selected_game_key,
                                 bool afw_installed) {
    if (!selected_game_key || !is_morlith_uevr_afw_status_game(*selected_game_key)) return items;
    // A line with the same text that is already in the list stays as it is, including its own
    // installed flag; afw_installed is used only for a line added here.
    const bool has_line = std::any_of(items.begin(), items.end(),
                                      [](const StatusItem& i) { return i.text == MORLITH_UEVR_AFW_ITEM_TEXT; });
    if (!has_line) items.push_back({MORLITH_UEVR_AFW_ITEM_TEXT, afw_installed});
    return items;
}

void AfwSection::build_box(SelectedGamePanel& panel, UevrSetupFrame& frame) {
    frame.add_box(panel, AFW_BOX,
                  {.title = "Atomic Heart Optional Renderer",
                   .lines = {{"Optional Morlith UEVR AFW renderer. Try this first. If it does not work well, uninstall it "
                              "here and use the UEVR Nightly option or any other available injection method in the HUB "
                              "instead."}},
                   .buttons = AFW_BOX_BUTTONS});
}

std::optional<std::string> AfwSection::game_root(const std::string& game_key) {
    return optional_build_root(host_, game_key);
}

void AfwSection::refresh(const std::string& game_key, const std::optional<std::string>& root, bool ready) {
    // A missing root is passed as "", so visibility is decided even before a game folder is known.
    // A hidden box skips refresh_button and the disk probes behind it.
    const bool visible = morlith_uevr_afw_section_visible(game_key, root.value_or(""), ready);
    set_visible(visible, game_key);
    if (visible) refresh_button(game_key, root);
}

void AfwSection::set_visible(bool visible, const std::string& game_key) {
    SelectedGamePanel& p = host_.selected_panel();
    UevrAddonBox* box = frame_.box(AFW_BOX);
    // The frame may not hold this box, in which case there is nothing to title or show.
    if (!box) return;
    try {
        box->title.set(morlith_uevr_afw_section_title(game_key));
        // Taken out and put back last, below whatever the lane placed.
        frame_.set_box_visible(p, AFW_BOX, false);
        if (visible) frame_.set_box_visible(p, AFW_BOX, true);
    } catch (...) {
        note_ignored_failure();
    }
}

// With clear_invalid false this only reads, which suits button_state as it runs on every refresh.
// The detect and install actions pass true, so a saved path that the check rejects is removed from
// the state and saved at once.
std::optional<std::string> AfwSection::saved_zip(const std::string& game_key, bool clear_invalid) {
    HubState& state = host_.hub_state();
    const std::string key = morlith_uevr_afw_zip_key(game_key);
    const Json* value = state.find(key);
    const SavedDownloadCheck check = check_saved_morlith_uevr_afw_zip(value ? *value : Json(), game_key);
    if (check.clear_saved && clear_invalid) {
        state.set(key, nullptr);
        host_.save_state_safely();
    }
    return check.path;
}

std::string AfwSection::button_state(const std::string& game_key, const std::optional<std::string>& given_root) {
    // A root given by the caller spares a second lookup; without one the game's own root is
    // resolved here.
    const std::optional<std::string> root = given_root ? given_root : game_root(game_key);
    const bool installed = root && !root->empty() && is_morlith_uevr_afw_installed(*root);
    // The saved zip is checked only while the build is not installed, because an installed build
    // makes it irrelevant to the button.
    const bool zip = !installed && is_morlith_uevr_afw_game(game_key) && saved_zip(game_key, false).has_value();
    // Either source is enough: the set remembers pages opened since the section was created, and
    // the saved flag carries the fact over a restart.
    const bool page = page_opened_this_run.count(game_key) != 0 ||
                      host_.hub_state().get_bool(morlith_uevr_afw_page_opened_key(game_key));
    return morlith_uevr_afw_button_state(game_key, installed, zip, page);
}

void AfwSection::refresh_button(const std::string& game_key, const std::optional<std::string>& given_root) {
    try {
        const std::optional<std::string> root = given_root ? given_root : game_root(game_key);
        const bool installed = root && !root->empty() && is_morlith_uevr_afw_installed(*root);
        const std::string state = button_state(game_key, root);
        SelectedGamePanel& p = host_.selected_panel();
        // A running lookup overrides the state's text and disables the button, whatever
        // button_state answered. The status line below still shows the real state.
        p.apply_button_view(MAIN_BUTTON, {lookup_running_ ? std::string("Looking up Morlith UEVR AFW...")
                                                          : morlith_uevr_afw_button_text(state),
                                          std::nullopt, !lookup_running_});
        if (UevrAddonBox* box = frame_.box(AFW_BOX)) box->line(0).set(morlith_uevr_afw_status_text(game_key, state, installed));
    } catch (...) {
        note_ignored_failure();
    }
}

// Shows the error popup itself, so callers just return on false. root is written only on success.
bool AfwSection::check_root(const std::string& game_key, std::string& root) {
    const std::optional<std::string> r = game_root(game_key);
    if (!r || !validate_morlith_uevr_afw_game_root(game_key, *r)) {
        host_.popups().show_error(morlith_uevr_afw_invalid_root_text(game_key));
        return false;
    }
    root = *r;
    return true;
}

void AfwSection::on_button(const std::string& game_key) {
    if (!is_morlith_uevr_afw_game(game_key)) return;
    std::string root;
    if (!check_root(game_key, root)) return;
    // Worked out anew at the press rather than taken from the button's text, since files may have
    // changed since the last refresh. A state other than the three named opens the download page.
    const std::string state = button_state(game_key, root);
    if (state == AFW_STATE_LAUNCH)
        launch(game_key);
    else if (state == AFW_STATE_INSTALL)
        install(game_key);
    else if (state == AFW_STATE_DETECT)
        detect_zip(game_key);
    else
        open_download_page(game_key);
}

void AfwSection::open_download_page(const std::string& game_key) {
    if (!is_morlith_uevr_afw_game(game_key)) return;
    std::string root;
    // A second press during a lookup ends here, so two lookups cannot run side by side.
    if (!check_root(game_key, root) || lookup_running_) return;
    // Set before refresh_button, which reads the flag to show the lookup text and disable the
    // button.
    lookup_running_ = true;
    refresh_button(game_key, root);
    host_.run_in_background<MorlithAfwRelease>(
        [game_key] { return resolve_latest_morlith_uevr_afw_asset(game_key, true); },
        [this, game_key](MorlithAfwRelease metadata) {
            lookup_running_ = false;
            refresh_button(game_key, std::nullopt);
            // The user may have picked another game while the lookup ran. Its result is then
            // dropped, so no popup or page appears for a game no longer in view.
            if (host_.selected_game() != game_key) return;
            const PopupText popup = morlith_uevr_afw_download_popup(game_key, metadata);
            const PopupValue answer =
                host_.popups().show_hub_popup(popup.heading, popup.message, "confirm",
                                              {{MORLITH_AFW_OPEN_PAGE_BUTTON, true, "Accent.TButton"},
                                               {"Cancel", false, "Ghost.TButton"}},
                                              {}, nullptr, 940, 28);
            // The type is tested before the value, so an answer that is not a boolean counts as
            // Cancel and does not throw in get.
            if (!(answer.is_boolean() && answer.get<bool>())) return;
            // A release without a page of its own falls back to the general release page.
            const std::string page =
                metadata.release_page.empty() ? morlith_uevr_afw_release_page() : metadata.release_page;
            const platform::LaunchResult opened = platform::open_url(page);
            if (!opened.ok) host_.log("Could not open the Morlith UEVR AFW page: " + opened.error);
            page_opened_this_run.insert(game_key);
            host_.hub_state().set(morlith_uevr_afw_page_opened_key(game_key), true);
            // Forgets an earlier zip, so the next detect_zip searches the downloads again and does
            // not reuse the old path.
            host_.hub_state().set(morlith_uevr_afw_zip_key(game_key), nullptr);
            host_.save_state_safely();
            host_.set_status(morlith_uevr_afw_page_opened_status(game_key), game_key, false);
            host_.log(morlith_uevr_afw_page_opened_log(game_key, metadata), true);
            host_.refresh_details();
        },
        "Morlith UEVR AFW lookup failed");
}

void AfwSection::detect_zip(const std::string& game_key) {
    if (!is_morlith_uevr_afw_game(game_key)) return;
    std::string root;
    if (!check_root(game_key, root)) return;
    // The cached resolution (or the family's placeholder): no lookup on this thread.
    const MorlithAfwRelease metadata = get_morlith_uevr_afw_metadata(game_key);
    // The candidates go from least to most effort for the user: the saved path, then a search of
    // the downloads, then a file prompt. The first one found skips the rest.
    std::optional<std::string> zip = saved_zip(game_key, true);
    if (!zip) zip = find_downloaded_morlith_uevr_afw_zip(game_key);
    if (!zip) {
        const PopupText missing = morlith_uevr_afw_not_found_popup(metadata, game_key);
        host_.popups().show_warning(missing.message, missing.heading);
        const std::optional<std::string> chosen =
            host_.ask_for_path({.title = morlith_uevr_afw_prompt_title(metadata, game_key), .filter = ZIP_FILE_FILTERS});
        if (chosen && !chosen->empty()) {
            // A file picked by hand may be anything, so it has to pass the zip check before its
            // path is kept. On failure zip stays empty and the method ends below without saving.
            const ValidationResult check = looks_like_morlith_uevr_afw_zip(*chosen, game_key);
            if (check.ok) {
                zip = normalize_path(*chosen);
            } else {
                const PopupText wrong = morlith_uevr_afw_wrong_file_popup(check.reason);
                host_.popups().show_error(wrong.message, wrong.heading);
            }
        }
    }
    if (!zip) {
        host_.refresh_details();
        return;
    }
    // Saving the path is what carries the result to install, which reads it back through saved_zip
    // and takes no argument for it.
    host_.hub_state().set(morlith_uevr_afw_zip_key(game_key), *zip);
    host_.save_state_safely();
    host_.set_status(morlith_uevr_afw_detected_status(), game_key, false);
    host_.log(morlith_uevr_afw_detected_log(game_key, *zip), true);
    const PopupText done = morlith_uevr_afw_detected_popup();
    host_.popups().show_info(done.message, done.heading);
    host_.refresh_details();
}

void AfwSection::install(const std::string& game_key) {
    if (!is_morlith_uevr_afw_game(game_key)) return;
    std::string root;
    if (!check_root(game_key, root)) return;
    // The build may have appeared since the button was last drawn; installing over it is avoided
    // and the press launches it instead.
    if (is_morlith_uevr_afw_installed(root)) {
        launch(game_key);
        return;
    }
    // Checked again because the zip may have been moved or deleted since it was detected. A
    // rejected path is also cleared, so the refresh below shows the matching stage.
    const std::optional<std::string> zip = saved_zip(game_key, true);
    if (!zip) {
        const PopupText needed = morlith_uevr_afw_needed_popup();
        host_.popups().show_warning(needed.message, needed.heading);
        host_.refresh_details();
        return;
    }
    const PopupText question = morlith_uevr_afw_install_question(game_key);
    if (!host_.popups().ask_yes_no(question.message, question.heading)) {
        host_.refresh_details();
        return;
    }
    // Carries both results from the background job to the completion callback, which needs the
    // asset name for the event and the cleanup for the event and the log.
    struct Outcome {
        MorlithAfwInstallResult result;
        DownloadCleanupResult cleanup;
    };
    // The job captures the host pointer and copies of its strings rather than this, so it does not
    // touch the section's members off the UI thread.
    LaneHost* host = &host_;
    const std::string source = *zip;
    host_.run_game_operation<Outcome>(
        game_key,
        [host, game_key, root, source] {
            // The job runs in the background, so the status and log updates are posted to the UI
            // thread.
            host->post_to_ui([host, game_key] {
                host->set_status(morlith_uevr_afw_installing_status(game_key), game_key);
                host->log(morlith_uevr_afw_installing_log(game_key), true);
            });
            Outcome o;
            o.result = install_morlith_uevr_afw_from_file(game_key, root, source, true);
            // Must follow the install, which reads the zip. If the install throws, this line is
            // not reached and the zip is left for another try.
            o.cleanup = cleanup_installed_morlith_uevr_afw_zip(source, game_key);
            return o;
        },
        [this, game_key](Outcome o) {
            HubState& state = host_.hub_state();
            // The zip has served its purpose and may be gone after the cleanup, so the path and
            // both page flags are reset. After a later uninstall the stages then start again from
            // the download page.
            state.set(morlith_uevr_afw_zip_key(game_key), nullptr);
            state.set(morlith_uevr_afw_page_opened_key(game_key), false);
            page_opened_this_run.erase(game_key);
            host_.save_state_safely();
            append_event_log(MORLITH_AFW_INSTALL_EVENT, game_key,
                             {{"asset", o.result.asset_name}, {"cleanup", o.cleanup.to_json()}});
            host_.set_status(morlith_uevr_afw_ready_status(game_key), game_key);
            for (const std::string& line : morlith_uevr_afw_ready_log(game_key, &o.cleanup)) host_.log(line);
            host_.refresh_details();
            const PopupText done = morlith_uevr_afw_ready_popup(game_key);
            host_.popups().show_info(done.message, done.heading);
        },
        failure_context(morlith_uevr_afw_install_failed_prefix()));
}

// Also reached from install, so it checks the game and the installed files itself and does not
// rely on on_button having done so.
void AfwSection::launch(const std::string& game_key) {
    if (!is_morlith_uevr_afw_game(game_key)) return;
    const std::string root = game_root(game_key).value_or("");
    if (root.empty() || !is_morlith_uevr_afw_installed(root)) {
        const PopupText p = morlith_uevr_afw_not_installed_popup();
        host_.popups().show_info(p.message, p.heading);
        return;
    }
    if (!path_is_file(to_path(get_morlith_uevr_afw_injector_path(root)))) {
        const PopupText p = morlith_uevr_afw_missing_injector_popup();
        host_.popups().show_error(p.message, p.heading);
        return;
    }
    try {
        start_morlith_uevr_afw_elevated(game_key, root);
        // Written only once the start has returned without throwing; a failed start goes to
        // handle_error and leaves no launch event.
        append_event_log(MORLITH_AFW_LAUNCH_EVENT, game_key,
                         {{"manual_injection", true}, {"elevated", platform::WINDOWS_BUILD}});
        host_.set_status(morlith_uevr_afw_launched_status(game_key), game_key);
        host_.log(morlith_uevr_afw_launched_log(game_key), true);
        // The delayed refresh captures the host pointer and not this, so it needs only the host to
        // be alive when it runs.
        LaneHost* host = &host_;
        host_.after(2500, [host] { host->refresh_details(); });
    } catch (const std::exception& e) {
        host_.handle_error(morlith_uevr_afw_launch_failed_prefix() + e.what());
    }
}

void AfwSection::on_uninstall(const std::string& game_key) {
    if (!is_morlith_uevr_afw_game(game_key)) return;
    std::string root;
    if (!check_root(game_key, root)) return;
    HubState& state = host_.hub_state();
    if (!is_morlith_uevr_afw_installed(root)) {
        state.set(morlith_uevr_afw_zip_key(game_key), nullptr);
        state.set(morlith_uevr_afw_page_opened_key(game_key), false);
        host_.save_state_safely();
        host_.refresh_details();
        const PopupText p = morlith_uevr_afw_nothing_to_uninstall_popup(game_key);
        host_.popups().show_info(p.message, p.heading);
        return;
    }
    const PopupText question = morlith_uevr_afw_uninstall_question(game_key);
    if (!host_.popups().ask_yes_no(question.message + morlith_uevr_afw_removal_question_note(root), question.heading))
        return;
    // Asked after the confirmation, right before the removal, because the game may have been
    // started while the question was open.
    if (host_.refuse_if_game_busy(game_key)) return;
    RemovalOutcome outcome;
    // A reference into outcome, not a copy: the removal below fills it, and the log lines and
    // popup choice further down read it.
    std::vector<std::string>& failed = outcome.failed;
    remove_morlith_uevr_afw_if_hub_owned(root, outcome);
    // Cleared whether or not every file could be removed; leftovers are reported through the log
    // and popup, not through the saved state.
    state.set(morlith_uevr_afw_zip_key(game_key), nullptr);
    state.set(morlith_uevr_afw_page_opened_key(game_key), false);
    page_opened_this_run.erase(game_key);
    host_.save_state_safely();
    append_event_log(MORLITH_AFW_UNINSTALL_EVENT, game_key, removal_event_details(outcome));
    host_.refresh_details();
    for (const std::string& line : morlith_uevr_afw_uninstall_log(failed)) host_.log(line);
    for (const std::string& line : removal_stays_lines(outcome)) host_.log(line);
    const PopupText done = morlith_uevr_afw_uninstall_done_popup(game_key, !failed.empty());
    // Failed removals turn the closing popup into a warning. The note on what stays is added in
    // both cases, since items can stay without any failure.
    if (failed.empty())
        host_.popups().show_info(done.message + removal_stays_note(outcome), done.heading);
    else
        host_.popups().show_warning(done.message + removal_stays_note(outcome), done.heading);
}

}  // namespace hub
