# The core and platform headers a lane (src/lanes, back ends and ui) may include, for
# cmake/check_include_direction.cmake: the install kit's forms, and helpers that read or
# write only the hub's own files. Each stands under the reason a lane may have it. A header
# not listed is refused, so a new core header (one that writes where it is told, say) reaches
# no lane until it is listed here under its reason. A listed header includes only listed
# headers (checked too), so nothing unlisted comes in behind one. The plain writers are in
# core/writers/ and are never listed: a lane file that still calls one is named in
# cmake/known_raw_lane_writes.cmake, and only such a file may include core/writers/.
set(LANE_CORE_HEADERS
  # The install kit's forms: each changes a user's folder only as its contract says (recorded,
  # backed up, taken back on failure, no link followed).
  "core/install_transaction.h"
  "core/restore_point.h"
  "core/hub_owned_folder.h"     # the umbrella of the five below
  "core/hub_folder_record.h"
  "core/hub_folder_swap.h"
  "core/hub_folder_removal.h"
  "core/hub_folder_newer_version.h"
  "core/kept_folder_copy.h"
  "core/adopted_folder.h"       # a folder taken over on the user's word, kept whole first (the swap)
  "core/owned_folder_changes.h"
  "core/overlay_record.h"
  "core/text_block_edit.h"
  "core/kit_removal.h"
  "core/removal_outcome.h"      # a removal's result by kind and its words; no file work
  "core/removal_report.h"       # a removal's popup, Activity and event log words from its kinds; reads the held records only
  "core/held_copies.h"          # the copies the kit holds for the user, in the hub's backup only
  "core/game_build.h"           # where the Epic launcher keeps its item manifests
  "core/kit_download.h"          # into an install's staging folder or the hub's data folder
  "core/unrecorded_removal.h"   # removes only what the user agreed to, through the kit's removal
  "core/work_journal.h"         # the kit's record of work under way (the hub's data folder)
  "core/interrupted_work.h"     # a lane registers the folders it writes; the finishing is the kit's
  # The hub's own files: refused anywhere else.
  "core/hub_data_file.h"
  "core/download_folders.h"     # finds downloads; makes folders only below the hub's data folder
  "core/private_temp_dir.h"     # a fresh folder of the hub's own, removed whole
  "core/state.h"                # the state file
  "core/event_log.h"            # the event log
  "core/ignored_failure.h"      # a line in the event log
  # Reading only.
  "core/addresses.h"
  "core/app_paths.h"
  "core/archive_limits.h"
  "core/clock.h"
  "core/detection.h"
  "core/detection_pass.h"
  "core/digest.h"
  "core/errors.h"
  "core/file_probe.h"
  "core/fs_util.h"
  "core/hosts.h"
  "core/http.h"                 # requests answered in memory; downloads are core/writers/download.h
  "core/hub_update.h"           # the hub update's manifest and ZIP search
  "core/json.h"
  "core/json_file.h"            # parsing; the saves are core/writers/json_file.h
  "core/lane_backend.h"
  "core/mod_files.h"            # listing, package root, write-access probe; the copies are core/writers
  "core/placed_record.h"        # what a record says the hub put at a name, and whose file is there
  "core/registry.h"
  "core/release_limiter.h"
  "core/roots_watch.h"
  "core/steam.h"
  "core/text_file.h"
  "core/used_download.h"        # the cleanup's policy and result; the deletion is core/writers
  "core/validation_result.h"
  "core/verified_download.h"    # digests and checks; the download is core/writers/download.h
  "core/write_guard.h"          # link tests, held files, failure texts; CreatedPaths is refused by name
  "core/zip_archive.h"          # listing and reading members; extraction is core/writers/zip_extract.h
  "core/zip_extract.h"          # the member-name check
  # Asks the system. Its calls that change files are refused by name
  # (cmake/check_no_raw_lane_writes.cmake): the shortcuts, the download mark's clearing, the
  # platform's copies of times and attributes, read-only mark, lock file and open_c_file for
  # writing; the places that clear the mark are listed in cmake/known_raw_lane_writes.cmake.
  "core/shell_integration.h"    # the download mark taken off what the hub has just put in place
  "platform/platform.h"
)
