# The lane sources that still change files by hand, for cmake/check_no_raw_lane_writes.cmake:
# each "<file under src>: <call> x<count>", under the reason it touches no file of the user's
# or what it waits for. This list only shrinks.
set(KNOWN_RAW_WRITES
  # Build callbacks of a hub-owned folder: they fill only the staging folder the swap hands
  # them, which is swapped in whole and removed whole (core/hub_owned_folder.h).
  "lanes/re/fluffy.cpp: fs::copy x1"
  "lanes/uevr/uevr_build_folder.cpp: fs::rename x1"
  "lanes/unreal/atomic_lane.cpp: copy_file_with_dirs x1"
  # RAR extraction into the folder its caller names: every caller passes a private temporary
  # folder or an install's staging folder, from which the kit copies on.
  "lanes/uevr/rar_extract.cpp: fs::copy_file x1"
  "lanes/uevr/rar_extract.cpp: safe_makedirs x1"
  # RE4 through Fluffy. Inside the hub-owned Fluffy folder (removed whole): its Mods folder and
  # the Brannic zip staged there for the manager. The ready marker an earlier version wrote
  # without a restore point, the hub's own name, cleared when the mod is staged again.
  "lanes/re/fluffy.cpp: copy_file_with_dirs x1"
  "lanes/re/fluffy.cpp: safe_makedirs x1"
  "lanes/re/fluffy.cpp: fs::remove x1"
  # The System Shock removal rewrites the hub's own list of its paks (installed through the
  # kit) to name the paks the user chose to keep.
  "lanes/unreal/systemshock_lane.cpp: save_json_file x1"
  # The Trepang2 add-on an earlier version installed without a restore point: its removal puts
  # back the backups that install took.
  "lanes/unreal/trepang2_alt_controls.cpp: copy_file_with_dirs x1"
  # Removals in the hub's data folder and the hub's own temporary places: the Chihuahua cache
  # (its staging folder, a copy that fails the check, the other form), the UEVR build record, a
  # profile download's temporary folder, the Atomic Heart kept paks this operation copied out
  # when it fails, an Upscaler package's nested archive unpacked in its temporary or staging
  # folder, and the flattening inside a UEVR build folder's swap staging.
  "lanes/uevr/injector.cpp: remove_file_or_dir x1"
  "lanes/uevr/injector.cpp: remove_one_path x2"
  "lanes/uevr/uevr_build_folder.cpp: remove_file_or_dir x1"
  "lanes/uevr/uevr_build_folder.cpp: remove_one_path x1"
  "lanes/unreal/sh2_profile.cpp: remove_tree_no_follow x1"
  "lanes/unreal/atomic_lane.cpp: remove_one_path x2"
  "lanes/re/upscaler_package.cpp: ensure_clean_dir x1"
  # Removals of what the hub put there, by its own records or markers, or by the hub's own
  # names for what an earlier version installed without a restore point (the lanes list those
  # before their confirmation where "What no record names" in docs/ARCHITECTURE.md says so):
  # the RE full uninstall's named files and folders (sparing what the user keeps) and the hub's
  # part of Backup; the manager's earlier unpacked copies of the Brannic mod inside the hub-owned
  # Fluffy folder; the SH2 enhancer's marker; System Shock's old list; the earlier Subnautica 2
  # backup once its restore point adopted it; Trepang2's legacy pak and its add-on's own
  # record, backups and marker; the Primed Gun files its marker lists in its own folder; the
  # Ready or Not pak and the Alien Isolation files without their restore points.
  "lanes/re/re_removal.cpp: remove_one_path x1"
  "lanes/re/re_removal.cpp: remove_file_or_dir x3"
  "lanes/re/fluffy.cpp: remove_file_or_dir x1"
  "lanes/unreal/sh2_enhancer.cpp: remove_tree_no_follow x1"
  "lanes/unreal/systemshock_lane.cpp: remove_file_or_dir x1"
  "lanes/unreal/sub2_native_fix.cpp: remove_one_path x1"
  "lanes/unreal/trepang2_lane.cpp: remove_file_or_dir x1"
  "lanes/unreal/ui/trepang2_window.cpp: remove_one_path x1"
  "lanes/unreal/trepang2_alt_controls.cpp: remove_one_path x3"
  "lanes/unreal/trepang2_alt_controls.cpp: remove_file_or_dir x2"
  "lanes/dedicated/primed_gun_install.cpp: remove_file_or_dir x1"
  "lanes/dedicated/primed_gun_install.cpp: remove_one_path x3"
  "lanes/dedicated/ron_vro.cpp: remove_one_path x1"
  "lanes/dedicated/alien_mods.cpp: remove_one_path x1"
)
