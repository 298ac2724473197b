// Atomic Heart's window parts: its status lines, the install question naming the legacy
// paks the install moves into the backup, and the reading of a RAR profile (an outside
// tool) on a worker: the refresh and the poll only ever use a listing already kept.
#include "lanes/unreal/ui/lane_window_parts.h"

#include <functional>
#include <set>

#include "core/app_paths.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "lanes/uevr/injector.h"
#include "ui/popups.h"
#include "ui/panel/selected_game_panel.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/unreal/atomic_lane.h"
#include "lanes/unreal/unreal_profile.h"
#include "lanes/unreal/ui/unreal_view.h"

namespace hub {

namespace {

// Keeps slow archive reads away from the UI thread. atomic_archive_check_is_quick splits the work:
// a quick archive is checked in place or left to the shared flow, any other goes to a worker
// first, and the interrupted step then continues. Callbacks hold the controller, the lane and
// sometimes this object by reference or pointer, so all three must outlive a running read.
class AtomicWindow : public UnrealWindowExtras {
public:
    // Replaces the list it is given instead of adding to it, with or without a root.
    void extend_status_items(UnrealLaneController& c, const UnrealLaneSpec& lane,
                             const std::optional<std::string>& root, StatusItems& items) override {
        if (!root) {
            items = unreal_not_detected_items(lane);
            return;
        }
        // The two rows with a fixed true need no probe: a root exists at this point, and the delay
        // row only shows a value. A delay of 30 reads "Injection Delay: 30 sec".
        items = {
            {"Steam Detected", true},
            {"AtomicHeart.exe Found", path_is_file(join_relative(to_path(*root), lane.root_exe()))},
            {"AtomicHeart Shipping EXE Found", path_is_file(join_relative(to_path(*root), lane.shipping_exe()))},
            {"Atomic Heart UEVR Profile Found", is_unreal_profile_installed(lane)},
            {"Auto-Injector Found", is_chihuahua_installed(*root)},
            {"Injection Delay: " + std::to_string(c.get_delay(lane)) + " sec", true},
            {"Manual UEVR Nightly Found", is_optional_manual_uevr_installed(lane.key, *root)},
            {"Morlith UEVR AFW Found", is_morlith_uevr_afw_installed(*root)},
        };
    }
    // Step 2 searches on a worker (a RAR is read by an outside tool); Steps 3 to 5 first read
    // a saved RAR there when its listing is not kept yet.
    bool run_step(UnrealLaneController& c, const UnrealLaneSpec& lane, const std::string& step) override {
        // Handled ahead of the saved-archive test, because detection does its own reading on the
        // worker.
        if (step == STEP_DETECT_PROFILE) {
            detect_profile_archive(c, lane);
            return true;
        }
        // Opening the download page needs no archive, so it goes to the shared flow without
        // waiting for a read.
        if (step == STEP_DOWNLOAD_PROFILE) return false;
        const std::optional<std::string> saved = saved_archive(c, lane);
        if (!saved || atomic_archive_check_is_quick(*saved)) return false;
        // Runs the same step again once the archive is read. By then its listing is kept, so the
        // second pass finds the check quick, returns false and lets the shared flow do the step.
        // The result is ignored here because that flow judges the archive itself.
        read_archive(c, lane, *saved, [&c, &lane, step](const ValidationResult&) { c.run_step(lane, step); });
        return true;
    }

    // With the gate open, a saved RAR not read yet counts as saved until a background read
    // tells (the refresh after it drops one that fails).
    std::optional<std::string> manual_setup_step(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                                 const std::optional<std::string>& root) override {
        const UnrealLaneController::RunFlags& f = c.flags(lane.key);
        const std::optional<std::string> saved = saved_archive(c, lane);
        // With the gate closed, no saved archive, or a check that is quick, nullopt leaves the
        // choice of step to the caller.
        if (!f.setup_active || !saved || atomic_archive_check_is_quick(*saved)) return std::nullopt;
        const std::optional<std::string> r = root ? root : c.stored_root(lane);
        UnrealStepInputs in;
        in.has_root = r.has_value();
        in.ready = r && is_unreal_uevr_ready(lane, *r);
        // Assumed, not checked: reading the archive here would hold up the refresh that asks for
        // the step.
        in.profile_zip_saved = true;
        // Looked up only while the setup is not ready. A ready game therefore reports false here,
        // and also starts no background read below.
        in.chihuahua_available = !in.ready && c.get_saved_chihuahua_path(lane, true).has_value();
        in.profile_page_opened = f.profile_page_opened;
        in.chihuahua_page_opened = f.chihuahua_page_opened;
        in.setup_active = true;
        // insert().second is true only when the path was not in the set yet. Three refreshes
        // during one long read thus start a single read, not three.
        if (!in.ready && reading.insert(*saved).second) {
            LaneHost& host = c.lane_host();
            const std::string path = *saved;
            host.run_in_background<bool>([path] { return looks_like_atomic_profile_archive(path).ok; },
                                         [this, &host, path](bool) {
                                             // The path leaves the set before the refresh, so a
                                             // later read of the same file can start again. The
                                             // outcome is dropped, since the refresh judges the
                                             // archive from the kept listing. The set has no lock,
                                             // so this callback and manual_setup_step must run on
                                             // the same thread.
                                             reading.erase(path);
                                             host.refresh_details();
                                         });
        }
        return compute_unreal_step(lane, in);
    }

    std::optional<PopupText> install_question(UnrealLaneController&, const UnrealLaneSpec&, const std::string& root,
                                              const std::string& archive, const std::string& chihuahua,
                                              const std::string& facts) override {
        // The paks are looked up under this root as the question is built, so the text names those
        // present now.
        return atomic_install_question(archive, chihuahua, facts, present_atomic_legacy_paks(root),
                                       atomic_legacy_paks_backup_dir(root));
    }

private:
    std::set<std::string> reading;  // saved RARs a background read is listing

    // The saved archive as the user left it (normalised), checked or not.
    static std::optional<std::string> saved_archive(UnrealLaneController& c, const UnrealLaneSpec& lane) {
        const std::optional<std::string> saved =
            c.lane_host().hub_state().get_optional_string(unreal_state_keys(lane).manual_profile_zip_path);
        // A missing key, an empty string and a path that cannot be normalised all count as no
        // saved archive, so callers test one condition. The stored key itself is not changed here.
        if (!saved || saved->empty()) return std::nullopt;
        try {
            return normalize_path(*saved);
        } catch (...) {
            return std::nullopt;
        }
    }

    // Checks an archive on a worker, then `then` on the UI thread.
    static void read_archive(UnrealLaneController& c, const UnrealLaneSpec& lane, const std::string& path,
                             std::function<void(const ValidationResult&)> then) {
        LaneHost& host = c.lane_host();
        host.log("Atomic Heart: Reading the profile archive " + path + " ...");
        // `then` is posted with after(0) instead of being called directly, so it runs after the
        // operation's own callback has returned. It may start another operation for the same game,
        // as a rerun step can.
        host.run_game_operation<ValidationResult>(
            lane.key, [path] { return looks_like_atomic_profile_archive(path); },
            [&host, then](ValidationResult check) { host.after(0, [then, check] { then(check); }); },
            "Atomic Heart profile archive check failed");
    }

    // What the worker hands back. When saved_valid is true, found is the saved path itself;
    // otherwise found is the search result, or empty.
    struct Search {
        bool saved_valid = false;
        std::optional<std::string> found;
    };

    // The saved archive, else the newest one in the download folders; else the user's pick.
    void detect_profile_archive(UnrealLaneController& c, const UnrealLaneSpec& lane) {
        if (!c.checked_root(lane)) return;
        LaneHost& host = c.lane_host();
        const std::optional<std::string> saved = saved_archive(c, lane);
        host.log("Atomic Heart: Looking for the profile archive in Downloads, Desktop, and the Hub Atomic Heart "
                 "downloads folder...",
                 true);
        const bool started = host.run_game_operation<Search>(
            lane.key,
            [&lane, saved] {
                Search s;
                // The && skips the read when nothing is saved. If a saved archive fails and a
                // newer one lies in Downloads, saved_valid is false and found is the download;
                // finish_detection then clears the old key and stores the new path.
                s.saved_valid = saved && looks_like_atomic_profile_archive(*saved).ok;
                s.found = s.saved_valid ? saved : find_downloaded_unreal_profile_zip(lane);
                return s;
            },
            [&c, &lane, &host, saved](Search s) {
                host.after(0, [&c, &lane, saved, s] { finish_detection(c, lane, saved, s); });
            },
            "Atomic Heart profile detection failed");
        if (started) host.refresh_details();
    }

    static void finish_detection(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                 const std::optional<std::string>& saved, const Search& s) {
        LaneHost& host = c.lane_host();
        // The user may have switched games while the worker ran. The result is then dropped, with
        // no popup and no state change for a game no longer shown.
        if (host.selected_game() != std::optional<std::string>(lane.key)) return;
        const std::string key = unreal_state_keys(lane).manual_profile_zip_path;
        // A saved archive that failed is forgotten before anything else, so cancelling the dialog
        // below does not leave its path stored.
        if (saved && !s.saved_valid) {
            c.set_key(key, nullptr);
            c.save_state();
        }
        if (s.found) {
            accept(c, lane, *s.found);
            return;
        }
        const PopupText warning = unreal_profile_not_found_popup(lane);
        host.popups().show_warning(warning.message, warning.heading);
        const std::optional<std::string> picked =
            unreal_ask_open_file(host, unreal_profile_prompt_title(lane), lane.texts.file_filter);
        if (!picked || picked->empty()) {
            host.refresh_details();
            return;
        }
        const std::string path = *picked;
        // One verdict for both routes below. It may run much later, after a worker read, so it
        // owns a copy of the path and does not refer to the local pick.
        const auto judge = [&c, &lane, path](const ValidationResult& check) {
            if (!check.ok) {
                c.lane_host().popups().show_error(
                    "That is not the expected " + unreal_profile_description(lane) + ".\n\n" + check.reason,
                    "Wrong File");
                c.lane_host().refresh_details();
                return;
            }
            // If the path cannot be normalised, accept is not reached: nothing is stored and the
            // panel is only refreshed.
            try {
                accept(c, lane, normalize_path(path));
            } catch (...) {
                c.lane_host().refresh_details();
            }
        };
        // A quick check is judged at once on this thread; any other archive is read on the worker,
        // and judge is called with that result.
        if (atomic_archive_check_is_quick(path))
            judge(looks_like_atomic_profile_archive(path));
        else
            read_archive(c, lane, path, judge);
    }

    // Common end for a found and a picked archive, both checked by now. The path is saved before
    // the report, so it is already stored when the user is told.
    static void accept(UnrealLaneController& c, const UnrealLaneSpec& lane, const std::string& path) {
        const UnrealStateKeys k = unreal_state_keys(lane);
        c.set_key(k.manual_profile_zip_path, path);
        c.save_state();
        // Having the archive settles the download step, even if its page was not opened in this
        // run.
        c.flags(lane.key).profile_page_opened = true;
        c.report_detected(lane, k.profile_page_opened, unreal_profile_detected_log(lane, path),
                          unreal_profile_detected_status(lane),
                          unreal_profile_detected_popup(lane, path, chihuahua_steps_renumbered(std::string(lane.key))));
    }
};

}  // namespace

// The only way to the class from outside, as it sits in an unnamed namespace; the caller owns the
// object and sees just the base type.
std::unique_ptr<UnrealWindowExtras> make_atomic_window_extras() { return std::make_unique<AtomicWindow>(); }

}  // namespace hub
