# The lane sources that change files by hand, for cmake/check_no_raw_lane_writes.cmake: every
# such place, as "<file under src>: <call> x<count>", under the reason it touches no file of
# the user's. A call not listed, one more of a listed kind in a file, or an entry that no longer
# matches (gone, or fewer than listed) fails the check, so a new place comes in only with its
# reason here.
set(KNOWN_RAW_WRITES
  # Build callbacks of a hub-owned folder: they fill only the staging folder the swap hands
  # them, which is swapped in whole and removed whole (core/hub_owned_folder.h): Fluffy Mod
  # Manager, the flattening of a UEVR build, Atomic Heart's profile archive (its
  # extract_profile_archive, called only from the profile swap's build callback below).
  "lanes/re/fluffy.cpp: fs::copy x1"
  "lanes/uevr/uevr_build_folder.cpp: fs::rename x1"
  "lanes/unreal/atomic_lane.cpp: copy_file_with_dirs x1"
  # RAR extraction into the folder its caller names: every caller (listed under
  # extract_rar_with_available_tool below) passes a private temporary folder or an install's
  # staging folder, from which the kit copies on.
  "lanes/uevr/rar_extract.cpp: fs::copy_file x1"
  "lanes/uevr/rar_extract.cpp: safe_makedirs x1"
  # Removals in the hub's data folder and the hub's own temporary places: the Chihuahua cache
  # (its staging folder, a copy that fails the check, the other form), the UEVR build record,
  # the Silent Hill 2 profile zip the hub downloaded into its own Downloads\SH2 folder, the
  # Atomic Heart kept paks this operation copied out when it fails, an Upscaler package's
  # nested archive unpacked in its temporary or staging folder, and the flattening inside a
  # UEVR build folder's swap staging.
  "lanes/uevr/injector.cpp: remove_file_or_dir x1"
  "lanes/uevr/injector.cpp: remove_one_path x2"
  "lanes/uevr/uevr_build_folder.cpp: remove_file_or_dir x1"
  "lanes/uevr/uevr_build_folder.cpp: remove_one_path x1"
  "lanes/unreal/sh2_profile.cpp: remove_tree_no_follow x1"
  "lanes/unreal/atomic_lane.cpp: remove_one_path x2"
  "lanes/re/upscaler_package.cpp: ensure_clean_dir x1"
  # Plain extraction into the hub's own places: a private temporary folder (the Fluffy and RE4
  # mod zips, the GTA San Andreas DE package), the staging folder of a hub-owned folder's swap
  # (a UEVR build, an Unreal-engine profile), an Upscaler package's nested archive in its
  # temporary or staging folder. The kit copies on from there.
  "lanes/re/fluffy.cpp: extract_zip x2"
  "lanes/unreal/gta_sa_de_package.cpp: extract_zip x1"
  "lanes/uevr/uevr_build_folder.cpp: extract_zip x1"
  "lanes/unreal/unreal_profile.cpp: extract_zip x1"
  "lanes/re/upscaler_package.cpp: extract_zip x1"
  # The Primed Gun zip, downloaded into the folder its caller names: its one caller (listed
  # under download_primed_gun_zip below) makes a private temporary folder for it.
  "lanes/dedicated/primed_gun_install.cpp: download_verified x1"
  # Folders made when missing before the kit writes into them, and taken back once empty when
  # the operation fails: the GTA San Andreas DE settings folder in Documents, the folder the
  # user chose for Primed Gun; the RAR extraction's own target.
  "lanes/unreal/gta_sa_de_package.cpp: CreatedPaths x1"
  "lanes/dedicated/primed_gun_install.cpp: CreatedPaths x1"
  "lanes/uevr/rar_extract.cpp: CreatedPaths x1"
  # The download mark (the Zone.Identifier stream) cleared only from what the hub has just put
  # in place: the hub-owned folder a swap has just filled (Fluffy Mod Manager, a UEVR build),
  # the mod zip the transaction has just copied into Fluffy's Mods folder, and the hub-owned
  # Subnautica 2 UEVR folder (its marker checked first) once the native fix is in.
  "lanes/re/fluffy.cpp: unblock_tree x2"
  "lanes/uevr/uevr_build_folder.cpp: unblock_tree x1"
  "lanes/unreal/sub2_native_fix.cpp: unblock_tree x1"
  # The used download (the RE2/RE3 add-on's zip, a UEVR lane's archive) deleted only when it
  # still passes the lane's validator and lies in the hub's own downloads folder, where the hub
  # downloaded it: the deletion itself refuses any other place, so a download the user saved
  # (Downloads, Desktop, a folder picked) stays, whichever wrapper of it a lane calls.
  "lanes/re/reloaded_addon.cpp: cleanup_download_file x1"
  "lanes/uevr/download_cleanup.cpp: cleanup_download_file x1"
  # The lane functions that hand a writer on with the place it writes, where they are declared
  # and defined: Atomic Heart's override of extract_profile_archive too, and in the Upscaler
  # package the overload for one folder, the recursion into the nested folder it made below the
  # one it was given and the Upscaler zip search's call with its private temporary folder.
  "lanes/uevr/rar_extract.h: extract_rar_with_available_tool x1"
  "lanes/uevr/rar_extract.cpp: extract_rar_with_available_tool x1"
  "lanes/unreal/unreal_extras.h: extract_profile_archive x1"
  "lanes/unreal/atomic_lane.cpp: extract_profile_archive x1"
  "lanes/dedicated/primed_gun_install.h: download_primed_gun_zip x1"
  "lanes/dedicated/primed_gun_install.cpp: download_primed_gun_zip x1"
  "lanes/re/upscaler_package.h: resolve_upscaler_source_root x2"
  "lanes/re/upscaler_package.cpp: resolve_upscaler_source_root x5"
  # ... and where they are called, each with a folder of the hub's own: a private temporary
  # folder (the enhanced Silent Hill 2 profile, Atomic Heart's profile archive, the Primed Gun
  # download), an install's staging folder (the Dead Island 2 DLSS mod, the Jedi performance
  # mod, the Upscaler install) or the staging folder of the profile swap.
  "lanes/unreal/sh2_enhancer.cpp: extract_rar_with_available_tool x1"
  "lanes/unreal/atomic_lane.cpp: extract_rar_with_available_tool x1"
  "lanes/unreal/di2_addons.cpp: extract_rar_with_available_tool x1"
  "lanes/unreal/swjo_performance.cpp: extract_rar_with_available_tool x1"
  "lanes/dedicated/ui/primed_gun_controller.cpp: download_primed_gun_zip x1"
  "lanes/re/upscaler_install.cpp: resolve_upscaler_source_root x1"
  "lanes/unreal/unreal_profile.cpp: extract_profile_archive x1"
)
