// Alien: Isolation's two mods and its registry fix, as files: the archive checks, the
// installs (through the install kit, so what they overwrite is kept in a restore point),
// the registry file's check and hand-over, and the removal.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/removal_outcome.h"
#include "core/unrecorded_removal.h"

namespace hub {

inline constexpr const char* LANE_ALIEN_ISOLATION_KEY = "ALIEN";
inline constexpr const char* ALIEN_STEAM_APPID = "214490";
inline constexpr const char* ALIEN_PRIMARY_EXE = "AI.exe";
inline constexpr const char* ALIEN_WIN11_FIX_FILE = "AIWin11Fix.reg";
inline constexpr const char* ALIEN_FULL_UNINSTALL_FILES[] = {"dxgi.dll", "grand.ini", "XINPUT1_3.dll",
                                                             "AIWin11Fix.reg"};
// The two mods' pages: entries of the address file.
inline constexpr const char* ALIEN_MOTHERVR_RELEASE_PAGE = "alien_mothervr_release_page";
inline constexpr const char* ALIEN_GRAND_VR_DOWNLOAD_PAGE = "alien_grand_vr_page";
// The restore points of the two installs.
inline constexpr const char* ALIEN_MOTHERVR_COMPONENT = "ALIEN-MotherVR";
inline constexpr const char* ALIEN_GRAND_COMPONENT = "ALIEN-GRAND";

inline constexpr const char* ALIEN_ROOT_INVALID_MESSAGE =
    "Alien: Isolation is not detected or the game folder is invalid.";

// What "<root>\dxgi.dll" is. MotherVR's when the hub's MotherVR restore point is there, or
// when it is byte for byte the dxgi.dll the MotherVR archive at `mothervr_zip` carries; any
// other file (ReShade, DXVK, an overlay) is another program's. The archive comparison is made
// once per change of either file's size or time, so the status poll stays cheap. Never raises.
enum class AlienDxgi { None, MotherVr, Other };
AlienDxgi alien_dxgi_kind(const std::string& game_root, const std::string& mothervr_zip);
// A valid root whose dxgi.dll is MotherVR's.
bool is_alien_mothervr_installed(const std::string& game_root, const std::string& mothervr_zip);
// MotherVR installed and GRAND's three files in the root.
bool is_alien_vr_ready(const std::string& game_root, const std::string& mothervr_zip);

// ---------------------------------------------------------------- MotherVR
// The stored name of MotherVR's dxgi.dll: the first one directly in a folder whose name
// starts with "mothervr", else the first below any such folder; nothing otherwise.
// Raises ZipOpenError for a file that is not a zip archive.
std::optional<std::string> find_mothervr_dxgi_member(const std::string& zip_path);
// The normalised path of an acceptable MotherVR archive; raises HubError.
std::string validate_alien_mothervr_zip(const std::string& path);
std::optional<std::string> find_downloaded_alien_mothervr_zip();
// Installs the one dxgi.dll as "<root>\dxgi.dll" and answers that path. Blocking. `held`: the
// files the install found changed and held before writing over them, for its result to name.
std::string install_alien_mothervr_zip(const std::string& zip_path, const std::string& game_root,
                                       std::vector<HeldFile>* held = nullptr);

// ---------------------------------------------------------------- GRAND
// The names of the file entries, in archive order.
std::vector<std::string> grand_zip_members(const std::string& zip_path);
std::string validate_alien_grand_zip(const std::string& path);
std::optional<std::string> find_downloaded_alien_grand_zip();
// readme.txt, .DS_Store, Thumbs.db and anything below a "__MACOSX" folder.
bool should_skip_grand_member(const std::string& rel_path);
// Copies the package (the folder holding grand.ini) into the root and answers the
// relative paths copied. Refuses, before the game is touched, a package whose three
// required files would not land directly in the root. Blocking. `held` as for MotherVR.
std::vector<std::string> install_alien_grand_zip(const std::string& zip_path, const std::string& game_root,
                                                 std::vector<HeldFile>* held = nullptr);

// ---------------------------------------------------------------- registry fix
// What AIWin11Fix.reg would change: one key and its string values.
struct AlienWin11FixPlan {
    std::string path;  // the .reg file
    std::string key;
    std::vector<std::pair<std::string, std::string>> values;  // name, data
};
// Reads and checks the registry file of a VR-ready root (`mothervr_zip` as for
// is_alien_vr_ready). Only compatibility-layer strings
// for AI.exe under AppCompatFlags\Layers are accepted; anything else raises HubError.
AlienWin11FixPlan read_alien_win11_fix(const std::string& game_root, const std::string& mothervr_zip);
// The text form of the plan, for the confirmation.
std::string describe_alien_win11_fix(const AlienWin11FixPlan& plan);
// Hands the checked file to Windows (its default action asks the user to merge it).
// Raises HubError when Windows refused to start it.
std::string apply_alien_win11_fix(const AlienWin11FixPlan& plan);

// ---------------------------------------------------------------- removal
// Each of the four files in one kind: gone, the earlier file back in its place, kept as
// changed since the install, or failed.
// Its outcome's kinds: removed and put back are file names; kept, the files changed since the
// install, left as they are; failed "<name>: <error>"; left_unrecorded, the unrecorded files the
// user kept (full paths); store_folder, the game's folder.
struct AlienRemoval : RemovalOutcome {};
// The names of the four mod files that are there with a restore point of the hub's covering
// them: what the removal's confirmation says the hub copied. Never raises.
std::vector<std::string> alien_recorded_files(const std::string& game_root);
// Whether MotherVR's restore point holds the dxgi.dll that was there before it (another
// program's): the removal puts that one back. Never raises.
bool alien_mothervr_keeps_earlier_dxgi(const std::string& game_root);
// The four mod files that are there with no restore point of the hub's covering them (an
// earlier version's install): the removal's confirmation lists them. A dxgi.dll that is not
// MotherVR's (alien_dxgi_kind) is not a mod file and is never listed. Never raises.
std::vector<std::string> alien_unrecorded_files(const std::string& game_root, const std::string& mothervr_zip = {});
// Puts back what the two restore points hold, then deletes those of the four mod files no
// restore point covers that the user agreed to (the others are kept); another program's
// dxgi.dll stays untouched and unlisted. Never raises; failures are listed. A file of either
// that another program holds changes nothing: its refusal is the one failure listed.
AlienRemoval remove_alien_vr_files(const std::string& game_root, const UnrecordedConsent& consent,
                                   const std::string& mothervr_zip = {});

}  // namespace hub
