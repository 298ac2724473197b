// The member-name check every archive path shares (ZIP here, the hub's own update ZIP, RAR
// listings handed to an outside tool) and the texts of a refusal. The extraction itself is in
// core/writers/zip_extract.h.
#pragma once
#include <cstddef>
#include <string>

namespace hub {

enum class MemberVerdict {
    Safe,
    UnsafeName,  // empty, absolute, UNC, "..", ':' or a device name, a link entry
    Outside,     // drive-prefixed, or the joined path leaves the target folder
};

struct MemberCheck {
    MemberVerdict verdict = MemberVerdict::UnsafeName;
    std::string name;    // the stored name with backslashes read as slashes
    std::string target;  // normalised path inside the target folder (when Safe)
    bool safe() const { return verdict == MemberVerdict::Safe; }
};

// Checks one archive member name against a target folder, without touching the
// disk. Backslashes count as slashes. Unsafe: an empty name, a name starting with
// "/" (absolute or UNC), any ".." segment, a ':', a Windows device name (CON,
// NUL, COM1, ...), a control character (a line break) or a trailing dot or space in
// any segment. Outside: a drive prefix ("D:/x", "D:x") or a joined path that is
// neither the target nor below it.
// Callers refuse link entries themselves, with the UnsafeName verdict.
MemberCheck check_archive_member_name(const std::string& name, const std::string& target_dir);

// True for a Windows reserved device name (CON, PRN, AUX, NUL, COM0-9, LPT0-9,
// with or without an extension, letter case ignored).
bool is_windows_device_name(const std::string& segment);

// The texts an extraction raises when it refuses an archive.
struct ZipRefusalTexts {
    std::string unsafe_path;
    std::string outside;
};

inline constexpr const char* ZIP_UNSAFE_PATH_MESSAGE =
    "The archive contains an unsafe file path and was not extracted.";
inline constexpr const char* ZIP_OUTSIDE_MESSAGE =
    "The archive tried to extract outside its target folder and was not extracted.";

}  // namespace hub
