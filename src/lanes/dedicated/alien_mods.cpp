/*
 * Installs, recognises and removes the MotherVR and GRAND files of an Alien: Isolation folder, and
 * turns the registry fix into a checked plan before opening it. An install validates the ZIP,
 * stages it through an InstallTransaction, copies the chosen files and commits; its component name
 * is the one later calls look up as a restore point. alien_dxgi_kind decides whose dxgi.dll is
 * present, and the registry fix and the removal both build on its answer. Two mutex-guarded
 * single-entry caches keep repeated questions cheap. Removal checks for files in use, restores
 * both components, and last deletes unrecorded files the consent covers.
 */
#include "lanes/dedicated/alien_mods.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/install_transaction.h"
#include "core/kit_removal.h"
#include "core/mod_files.h"
#include "core/removal_report.h"
#include "core/restore_point.h"
#include "core/zip_archive.h"
#include "lanes/dedicated/alien_zip.h"
#include "lanes/dedicated/dedicated_detect.h"
#include "lanes/dedicated/dedicated_probes.h"
#include "platform/platform.h"

namespace hub {
namespace {

constexpr const char* MOTHERVR_PICK_MESSAGE = "Select the MotherVR .zip downloaded from the MotherVR release page.";
constexpr const char* GRAND_PICK_MESSAGE = "Select the GRAND .zip downloaded from the GrandMotherVR page.";

// Searching backwards from position 0 can match at the start alone, so a miss does not scan the
// whole string.
bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

std::string root_dir(const std::string& game_root) {
    if (!validate_alien_root(game_root)) throw HubError(ALIEN_ROOT_INVALID_MESSAGE);
    return normalize_path(game_root);
}

// Replaces the reader's own text with one that names the expected download. Errors other than
// ZipOpenError pass through unchanged.
ZipArchive open_zip(const std::string& path, const char* not_zip_message) {
    try {
        return ZipArchive(path);
    } catch (const ZipOpenError&) {
        throw HubError(not_zip_message);
    }
}

// Prefers a dxgi.dll directly inside a folder whose name starts with "mothervr", such as
// "MotherVR.0.8.1/dxgi.dll", and returns it at once. One deeper down, as in
// "MotherVR/bin/dxgi.dll", is remembered as the fallback (the first such wins) and returned when
// the whole list holds no direct match. A dxgi.dll with no such folder above it is ignored.
std::optional<std::string> find_dxgi_member(const ZipArchive& zip) {
    std::optional<std::string> fallback;
    for (const ZipMember& m : zip.members()) {
        if (m.is_dir) continue;
        const std::vector<std::string> parts = zip_name_parts(m.name);
        if (parts.empty() || parts.back() != "dxgi.dll") continue;
        if (parts.size() >= 2 && starts_with(parts[parts.size() - 2], "mothervr")) return m.name;
        if (!fallback && std::any_of(parts.begin(), parts.end() - 1,
                                     [](const std::string& p) { return starts_with(p, "mothervr"); }))
            fallback = m.name;
    }
    return fallback;
}

std::string last_component_lower(const std::string& name) {
    const std::vector<std::string> parts = zip_name_parts(name);
    return parts.empty() ? std::string() : parts.back();
}

std::string join_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += (out.empty() ? "" : "\n") + l;
    return out;
}

}  // namespace

// ---------------------------------------------------------------- what dxgi.dll is

namespace {

// MotherVR's dxgi.dll is a few megabytes; a larger file is not it.
constexpr std::uint64_t MAX_MOTHERVR_DXGI_BYTES = 64ull * 1024 * 1024;

// Stands for a file's content without reading it: two stamps are equal when path, size and write
// time all agree.
struct AlienFileStamp {
    std::string path;
    std::uintmax_t size = 0;
    fs::file_time_type time{};
    bool operator==(const AlienFileStamp&) const = default;
};

// Answers nothing when either the size or the time cannot be read, so a half-filled stamp cannot
// match a cached one.
std::optional<AlienFileStamp> alien_file_stamp(const std::string& path) {
    std::error_code ec;
    const fs::path p = to_path(path);
    AlienFileStamp stamp{path, fs::file_size(p, ec), {}};
    if (ec) return std::nullopt;
    stamp.time = fs::last_write_time(p, ec);
    if (ec) return std::nullopt;
    return stamp;
}

// Byte for byte the archive's MotherVR member.
bool dxgi_matches_mothervr_zip(const std::string& dll, std::uintmax_t dll_size, const std::string& zip_path) {
    const ZipArchive zip(zip_path);
    const std::optional<std::string> name = find_dxgi_member(zip);
    const ZipMember* member = name ? zip.find(*name) : nullptr;
    // The sizes are compared first, so an ordinary mismatch costs neither unpacking the member nor
    // reading the DLL. The cap also bounds both buffers below.
    if (!member || member->size != dll_size || dll_size > MAX_MOTHERVR_DXGI_BYTES) return false;
    const std::string packaged = zip.read(*member, MAX_MOTHERVR_DXGI_BYTES);
    std::ifstream in(to_path(dll), std::ios::binary);
    if (!in) return false;
    const std::string installed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return installed == packaged;
}

// The last comparison and what it found: the poll asks every second, the files rarely change.
struct AlienDxgiVerdict {
    AlienFileStamp dll, zip;
    bool mothervr = false;
};

// Caches a single pair of files. The comparison runs outside the lock, so a slow read does not
// block other callers; two threads may then both compare, and the later one's result stays in the
// cache.
bool dxgi_is_packaged_mothervr(const std::string& dll, const std::string& zip_path) {
    if (zip_path.empty()) return false;
    // Both stamps are taken before the files are read. If a file changes during the comparison,
    // the cached verdict carries the older stamp and the next call compares again.
    const std::optional<AlienFileStamp> dll_stamp = alien_file_stamp(dll);
    const std::optional<AlienFileStamp> zip_stamp = alien_file_stamp(zip_path);
    if (!dll_stamp || !zip_stamp) return false;
    static std::mutex guard;
    static std::optional<AlienDxgiVerdict> last;
    {
        const std::lock_guard<std::mutex> lock(guard);
        if (last && last->dll == *dll_stamp && last->zip == *zip_stamp) return last->mothervr;
    }
    bool mothervr = false;
    try {
        mothervr = dxgi_matches_mothervr_zip(dll, dll_stamp->size, zip_path);
    } catch (...) {
        note_ignored_failure();  // an unreadable archive proves nothing
    }
    const std::lock_guard<std::mutex> lock(guard);
    // A comparison that threw is stored as false too, so a broken archive is not reopened on each
    // poll until one of the two stamps changes.
    last = AlienDxgiVerdict{*dll_stamp, *zip_stamp, mothervr};
    return mothervr;
}

// MotherVR's restore point, read again only when its record file changed: the poll asks every
// second and must not parse it each time.
bool alien_mothervr_recorded(const std::string& root) {
    // No record file means no restore point, which is settled here without parsing. The stamp
    // includes the path, so asking about another game folder replaces the cached answer instead of
    // reusing it.
    const std::optional<AlienFileStamp> stamp =
        alien_file_stamp(get_restore_manifest_path(root, ALIEN_MOTHERVR_COMPONENT));
    if (!stamp) return false;
    static std::mutex guard;
    static std::optional<std::pair<AlienFileStamp, bool>> last;
    {
        const std::lock_guard<std::mutex> lock(guard);
        if (last && last->first == *stamp) return last->second;
    }
    const bool recorded = manifest_exists(root, ALIEN_MOTHERVR_COMPONENT);
    const std::lock_guard<std::mutex> lock(guard);
    last = std::pair{*stamp, recorded};
    return recorded;
}

}  // namespace

// The restore point is asked before the archive, so a recorded install is recognised even when
// mothervr_zip is empty or gone. Without a record, a byte-for-byte match with the archive's member
// decides, and anything else is Other. An invalid root, a missing file or an exception gives None.
AlienDxgi alien_dxgi_kind(const std::string& game_root, const std::string& mothervr_zip) {
    try {
        if (!validate_alien_root(game_root)) return AlienDxgi::None;
        const std::string root = normalize_path(game_root);
        const std::string dll = path_utf8(to_path(root) / ALIEN_MOTHERVR_FILE);
        if (!path_is_file(to_path(dll))) return AlienDxgi::None;
        if (alien_mothervr_recorded(root)) return AlienDxgi::MotherVr;
        return dxgi_is_packaged_mothervr(dll, mothervr_zip) ? AlienDxgi::MotherVr : AlienDxgi::Other;
    } catch (...) {
        note_ignored_failure();
        return AlienDxgi::None;
    }
}

bool is_alien_mothervr_installed(const std::string& game_root, const std::string& mothervr_zip) {
    return alien_dxgi_kind(game_root, mothervr_zip) == AlienDxgi::MotherVr;
}

// The MotherVR test runs first, and when it fails GRAND is not looked at.
bool is_alien_vr_ready(const std::string& game_root, const std::string& mothervr_zip) {
    return is_alien_mothervr_installed(game_root, mothervr_zip) && is_alien_grand_installed(game_root);
}

// ---------------------------------------------------------------- MotherVR

std::optional<std::string> find_mothervr_dxgi_member(const std::string& zip_path) {
    return find_dxgi_member(ZipArchive(zip_path));
}

// Answers the normalised path for the installer to use. A valid ZIP without a matching member is
// refused with a different text from a file that is no ZIP at all.
std::string validate_alien_mothervr_zip(const std::string& path) {
    require_zip_file_path(path, MOTHERVR_PICK_MESSAGE);
    const ZipArchive zip = open_zip(path, "The selected MotherVR file is not a valid ZIP.");
    if (!find_dxgi_member(zip)) throw HubError("That ZIP does not contain MotherVR.0.8.1\\dxgi.dll.");
    return normalize_path(path);
}

// The validator doubles as the search filter, so a download found here meets the same conditions
// as one the user picks.
std::optional<std::string> find_downloaded_alien_mothervr_zip() {
    return find_downloaded_zip_by_validator(validate_alien_mothervr_zip);
}

std::string install_alien_mothervr_zip(const std::string& zip_path, const std::string& game_root,
                                       std::vector<HeldFile>* held) {
    // The archive and the game folder are both checked before the transaction is created, so a
    // wrong pick fails without starting one.
    const std::string zip_file = validate_alien_mothervr_zip(zip_path);
    const std::string root = root_dir(game_root);
    // Validation hands back just the path, so the member's name is looked up again here. It is
    // needed twice: to select the entry and to find it in the staging folder.
    const std::optional<std::string> member = find_mothervr_dxgi_member(zip_file);
    if (!member) throw HubError("MotherVR dxgi.dll could not be found inside the ZIP.");

    InstallTransaction tx(root, ALIEN_MOTHERVR_COMPONENT, {"MotherVR", LANE_ALIEN_ISOLATION_KEY});
    ZipExtractOptions only;
    // Compares the full stored name, so a second dxgi.dll elsewhere in the archive is not staged.
    // The lambda refers to `member`, which must outlive the stage_archive call.
    only.select = [&](const ZipMember& m) { return m.name == *member; };
    const std::string staged = tx.stage_archive(zip_file, "mothervr", only);
    // The staged file keeps its archive folders; the copy drops them, so "MotherVR.0.8.1/dxgi.dll"
    // lands under the plain name ALIEN_MOTHERVR_FILE.
    tx.copy_file(safe_join_relative(staged, *member), ALIEN_MOTHERVR_FILE);
    tx.commit();
    // Read after the commit, so the caller's list is left untouched when the install throws.
    // Callers that do not need it pass null.
    if (held) *held = tx.held_files();
    return path_utf8(to_path(root) / ALIEN_MOTHERVR_FILE);
}

// ---------------------------------------------------------------- GRAND

std::vector<std::string> grand_zip_members(const std::string& zip_path) { return ZipArchive(zip_path).file_names(); }

// Compares file names alone, in whatever folder they sit. That the files also land in the game's
// root folder is tested later, by the commit check of install_alien_grand_zip.
std::string validate_alien_grand_zip(const std::string& path) {
    require_zip_file_path(path, GRAND_PICK_MESSAGE);
    const ZipArchive zip = open_zip(path, "The selected GRAND file is not a valid ZIP.");
    std::vector<std::string> names;
    for (const std::string& n : zip.file_names()) names.push_back(last_component_lower(n));
    // All missing names are collected before raising, so the user sees the full list at once.
    std::vector<std::string> missing;
    for (const char* required : ALIEN_GRAND_REQUIRED_FILES)
        if (std::find(names.begin(), names.end(), ascii_lower(required)) == names.end()) missing.push_back(required);
    if (!missing.empty())
        throw HubError("That ZIP does not contain the expected GRAND files:\n\n" + join_lines(missing));
    return normalize_path(path);
}

std::optional<std::string> find_downloaded_alien_grand_zip() {
    return find_downloaded_zip_by_validator(validate_alien_grand_zip);
}

// Drops packaging leftovers: a readme or a folder-view file at any depth, and everything below a
// "__MACOSX" folder. The literals are lower case, so the test depends on zip_name_parts giving
// lower-case parts.
bool should_skip_grand_member(const std::string& rel_path) {
    const std::vector<std::string> parts = zip_name_parts(rel_path);
    if (parts.empty()) return true;
    const std::string& last = parts.back();
    if (last == "readme.txt" || last == ".ds_store" || last == "thumbs.db") return true;
    return std::find(parts.begin(), parts.end(), "__macosx") != parts.end();
}

std::vector<std::string> install_alien_grand_zip(const std::string& zip_path, const std::string& game_root,
                                                 std::vector<HeldFile>* held) {
    const std::string zip_file = validate_alien_grand_zip(zip_path);
    const std::string root = root_dir(game_root);

    InstallTransaction tx(root, ALIEN_GRAND_COMPONENT, {"GRAND VR Mod", LANE_ALIEN_ISOLATION_KEY});
    const std::string staged = tx.stage_archive(zip_file, "grand");
    const std::vector<std::string> files = list_all_files(staged);

    // The package root is the folder holding grand.ini (the shallowest one), wherever the
    // archive keeps it: a "__MACOSX" folder beside it must not hide it in a subfolder.
    std::optional<std::vector<std::string>> source_parts;
    for (const std::string& rel : files) {
        // Skipping comes first, so a grand.ini inside "__MACOSX" cannot be taken for the package
        // root.
        if (should_skip_grand_member(rel)) continue;
        std::vector<std::string> parts = split_path_components(rel);
        if (parts.empty() || !iequals(parts.back(), "grand.ini")) continue;
        parts.pop_back();
        // With files "GRAND/grand.ini" and "GRAND/old/grand.ini" the root becomes {"GRAND"},
        // whichever comes first, as one part is fewer than two. At equal depth the first one
        // listed stays. A grand.ini at the top gives an empty list, which still counts as found.
        if (!source_parts || parts.size() < source_parts->size()) source_parts = parts;
    }
    if (!source_parts) throw HubError("The GRAND ZIP does not hold grand.ini in a folder the Hub can install from.");

    std::vector<std::string> copied;
    for (const std::string& rel : files) {
        const std::vector<std::string> parts = split_path_components(rel);
        // The size test has to come before std::equal, which reads as many elements of `parts` as
        // source_parts holds. Files beside the package root fail the comparison and are not
        // copied.
        if (parts.size() <= source_parts->size() ||
            !std::equal(source_parts->begin(), source_parts->end(), parts.begin()))
            continue;
        // The path below the package root: with the root {"GRAND"}, "GRAND/cfg/a.ini" becomes
        // "cfg\a.ini".
        std::string inner;
        for (std::size_t i = source_parts->size(); i < parts.size(); ++i)
            inner += (inner.empty() ? "" : "\\") + parts[i];
        // Tested on the inner path, so the folders above the package root have no say in what is
        // skipped.
        if (should_skip_grand_member(inner)) continue;
        const std::string source = safe_join_relative(staged, rel);
        if (source.empty() || !path_is_file(to_path(source))) continue;
        tx.copy_file(source, inner);
        copied.push_back(inner);
    }

    InstallTransaction::CommitOptions options;
    // Compares whole relative paths, unlike the earlier ZIP check: "sub\grand.ini" does not count
    // as "grand.ini". The lambda reads `copied` by reference during commit, so the list must be
    // complete by then.
    options.validate = [&](const InstallTransaction&) {
        std::vector<std::string> missing;
        for (const char* required : ALIEN_GRAND_REQUIRED_FILES)
            if (std::none_of(copied.begin(), copied.end(), [&](const std::string& c) { return iequals(c, required); }))
                missing.push_back(required);
        if (!missing.empty())
            throw HubError("These GRAND files would not land in the Alien: Isolation root folder, so nothing was "
                           "copied:\n\n" + join_lines(missing));
    };
    tx.commit(options);
    if (held) *held = tx.held_files();
    return copied;
}

// ---------------------------------------------------------------- registry fix

namespace {

// Kept in lower case because it is compared with a key that went through ascii_lower. The leading
// backslash joins it to the hive name.
constexpr const char* LAYERS_KEY_TAIL = "\\software\\microsoft\\windows nt\\currentversion\\appcompatflags\\layers";

// Being [[noreturn]] matters to the callers: they dereference optionals right after a refusal,
// relying on control not coming back.
[[noreturn]] void refuse_fix(const std::string& what) {
    throw HubError("AIWin11Fix.reg holds changes the Hub does not expect, so it was not applied.\n\n" + what);
}

// Writes one code point in one to four bytes: U+00E9 takes the second branch and gives C3 A9. It
// does not test for surrogates; both decoders below replace them before a value gets here.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

constexpr char32_t REPLACEMENT = 0xFFFD;

// UTF-16 code units as code points; a lone surrogate reads as '?'.
std::u32string from_utf16(const std::string& bytes, std::size_t start, bool big_endian) {
    std::u32string out;
    const auto unit = [&](std::size_t i) {
        const auto lo = static_cast<unsigned char>(bytes[i]), hi = static_cast<unsigned char>(bytes[i + 1]);
        return big_endian ? char16_t((lo << 8) | hi) : char16_t((hi << 8) | lo);
    };
    // Rounds down to whole units, so an odd last byte is dropped and unit() does not read past the
    // end. With 7 bytes and start 2, end is 6.
    const std::size_t end = start + (bytes.size() - start) / 2 * 2;
    for (std::size_t i = start; i < end; i += 2) {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 2 < end) {
            const char16_t v = unit(i + 2);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                // A pair carries 20 bits above 0x10000, ten in each half: D83D DE00 gives 0x10000
                // + 0xF400 + 0x200 = 0x1F600.
                out += char32_t(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                i += 2;
                continue;
            }
        }
        out += (u >= 0xD800 && u <= 0xDFFF) ? char32_t('?') : char32_t(u);
    }
    return out;
}

// UTF-8 as code points; each byte outside a well-formed sequence reads as U+FFFD.
std::u32string from_utf8(const std::string& bytes) {
    std::u32string out;
    std::size_t i = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;  // a leading byte-order mark
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // `need` is the number of continuation bytes and `lowest` the smallest value that requires
        // this length. The lead bytes C0, C1 and F5 to FF fit no branch, as no well-formed
        // sequence starts with them.
        int need = 0;
        char32_t c = 0, lowest = 0;
        if (b < 0x80) {
            out += char32_t(b);
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            need = 1, c = b & 0x1F, lowest = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2, c = b & 0x0F, lowest = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3, c = b & 0x07, lowest = 0x10000;
        } else {
            out += REPLACEMENT;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < need; ++k, ++j) {
            if (j >= bytes.size() || (static_cast<unsigned char>(bytes[j]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (static_cast<unsigned char>(bytes[j]) & 0x3F);
        }
        // `lowest` refuses overlong forms: E0 80 80 decodes to 0, below 0x800. Surrogates and
        // values past 0x10FFFF are refused as well.
        if (ok && c >= lowest && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF)) {
            out += c;
            i = j;
        } else {
            out += REPLACEMENT;
            // Steps over one byte, not the whole failed sequence, so valid text after it survives:
            // E2 82 41 reads as two replacement characters and then 'A'.
            ++i;
        }
    }
    return out;
}

// White space as Unicode counts it (the separators, tab to carriage return, NEL).
bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The .reg file as UTF-8 lines, each trimmed (the editor writes UTF-16 with a byte-order mark).
std::vector<std::string> reg_lines(const std::string& bytes) {
    std::u32string text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        // A second mark after the first decides the byte order of the rest.
        bool big_endian = false;
        std::size_t start = 2;
        // Bytes 2 and 3 exist from length 4 on. FF FE FF FE skips both marks and stays
        // little-endian, while FF FE FE FF switches to big-endian from offset 4.
        if (bytes.size() >= 4) {
            const auto a = static_cast<unsigned char>(bytes[2]), b = static_cast<unsigned char>(bytes[3]);
            if (a == 0xFF && b == 0xFE) start = 4;
            if (a == 0xFE && b == 0xFF) start = 4, big_endian = true;
        }
        text = from_utf16(bytes, start, big_endian);
    } else {
        text = from_utf8(bytes);
    }
    // Drops a mark that the decoding left in front. It does not count as white space below, so it
    // would stick to the header line and make that comparison fail.
    if (!text.empty() && text.front() == 0xFEFF) text.erase(0, 1);
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (;;) {
        // find answers npos on the last line, and min turns that into the end of the text. The
        // carriage return of a Windows line ending goes with the trimming. Empty text still yields
        // one empty line.
        const std::size_t end = std::min(text.find(U'\n', begin), text.size());
        std::size_t a = begin, b = end;
        while (a < b && is_unicode_space(text[a])) ++a;
        while (b > a && is_unicode_space(text[b - 1])) --b;
        std::string line;
        for (std::size_t k = a; k < b; ++k) append_utf8(line, text[k]);
        lines.push_back(std::move(line));
        if (end == text.size()) break;
        begin = end + 1;
    }
    return lines;
}

// A quoted .reg string from `pos`; answers its text and moves `pos` past it.
std::optional<std::string> quoted(const std::string& line, std::size_t& pos) {
    if (pos >= line.size() || line[pos] != '"') return std::nullopt;
    std::string out;
    for (++pos; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == '\\' && pos + 1 < line.size()) {
            out += line[++pos];
        } else if (c == '"') {
            ++pos;
            return out;
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

// A registry fix is a few lines; anything larger is not the file the mod ships.
constexpr std::uintmax_t MAX_FIX_BYTES = 64 * 1024;

std::string read_fix_bytes(const std::string& file) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(to_path(file), ec);
    // Checked before reading, so an oversized file is not loaded. A size that cannot be read is
    // refused the same way, and exactly 64 KiB still passes.
    if (ec || size > MAX_FIX_BYTES) refuse_fix("The file is larger than a registry fix.");
    std::ifstream in(to_path(file), std::ios::binary);
    if (!in) throw HubError("AIWin11Fix.reg could not be read.");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Takes words such as "~ RUNASADMIN": ASCII letters, digits, '_', '~' and spaces. Empty data is
// refused, as is a path or a quote mark.
bool is_layer_text(const std::string& data) {
    return !data.empty() && std::all_of(data.begin(), data.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '~' ||
               c == ' ';
    });
}

}  // namespace

// Reads the file in a fixed order, header, then key, then values, and accepts just the forms
// listed here. Any other line refuses the whole file, so a returned plan accounts for each line
// that is neither blank nor a comment.
AlienWin11FixPlan read_alien_win11_fix(const std::string& game_root, const std::string& mothervr_zip) {
    if (game_root.empty() || !is_alien_vr_ready(game_root, mothervr_zip))
        throw HubError("Alien: Isolation must be VR Ready before applying the AIWin11Fix.");
    const std::string file = path_utf8(to_path(normalize_path(game_root)) / ALIEN_WIN11_FIX_FILE);
    if (!path_is_file(to_path(file))) throw HubError("AIWin11Fix.reg was not found in the Alien: Isolation root folder.");

    AlienWin11FixPlan plan;
    plan.path = file;
    // Until the header is seen, the first line that is neither blank nor a comment has to match
    // one of the two headers exactly.
    bool header = false;
    for (const std::string& line : reg_lines(read_fix_bytes(file))) {
        if (line.empty() || line[0] == ';') continue;
        if (!header) {
            if (line != "Windows Registry Editor Version 5.00" && line != "REGEDIT4") refuse_fix("Unknown file header: " + line);
            header = true;
            continue;
        }
        if (line.front() == '[') {
            // Without a closing bracket the key becomes empty and fails the comparison below. A
            // key deletion, "[-HKEY_...]", keeps its minus sign and fails it too.
            const std::string key = line.back() == ']' ? line.substr(1, line.size() - 2) : std::string();
            const std::string lower = ascii_lower(key);
            const bool expected = lower == std::string("hkey_current_user") + LAYERS_KEY_TAIL ||
                                  lower == std::string("hkey_local_machine") + LAYERS_KEY_TAIL;
            // The same key may be opened again, in any letter case. A second, different one is
            // refused, even if it is the other expected hive, because the plan has room for one
            // key.
            if (!expected || (!plan.key.empty() && !iequals(plan.key, key))) refuse_fix("Registry key: " + line);
            plan.key = key;
            continue;
        }
        std::size_t pos = 0;
        const std::optional<std::string> name = quoted(line, pos);
        // A value needs a key line before it and a quoted name with '=' directly behind. This
        // refuses the default value, written as @=, and a space before the '='.
        if (plan.key.empty() || !name || pos >= line.size() || line[pos] != '=') refuse_fix("Line: " + line);
        ++pos;
        const std::optional<std::string> data = quoted(line, pos);
        const std::vector<std::string> parts = zip_name_parts(*name);
        // The data must be a quoted string that ends the line, so dword: and hex: data, the
        // deletion form "name"=- and trailing text are all refused. The name has to be a path or
        // bare name ending in ai.exe.
        if (!data || pos != line.size() || parts.empty() || parts.back() != "ai.exe" || !is_layer_text(*data))
            refuse_fix("Value: " + line);
        plan.values.emplace_back(*name, *data);
    }
    // Catches files that broke no line rule but lack a part, such as an empty one or a key without
    // values.
    if (!header || plan.key.empty() || plan.values.empty()) refuse_fix("The file names no compatibility setting for AI.exe.");
    return plan;
}

// Shows the parsed key and values instead of the raw file text, one "name = data" line for each
// value, in file order.
std::string describe_alien_win11_fix(const AlienWin11FixPlan& plan) {
    std::string out = "Registry key:\n" + plan.key + "\n\nValues:";
    for (const auto& [name, data] : plan.values) out += "\n" + name + " = " + data;
    return out;
}

// Hands the plan's file to the platform's opener. Success means that the opener reported ok; it
// does not tell whether the registry was changed.
std::string apply_alien_win11_fix(const AlienWin11FixPlan& plan) {
    const platform::LaunchResult r = platform::open_file(plan.path);
    if (!r.ok) throw HubError("Windows did not open AIWin11Fix.reg" + (r.error.empty() ? "." : ": " + r.error));
    return plan.path;
}

// ---------------------------------------------------------------- removal

namespace {

// Whether the restore point that covers `name` is there: MotherVR's for dxgi.dll, GRAND's
// for the other three.
bool alien_file_recorded(const std::string& root, const std::string& name) {
    return manifest_exists(root, name == ALIEN_MOTHERVR_FILE ? ALIEN_MOTHERVR_COMPONENT : ALIEN_GRAND_COMPONENT);
}

// Another program's dxgi.dll is not a mod file: no removal lists, deletes or keeps it.
bool alien_foreign_dxgi(const std::string& root, const std::string& name, const std::string& mothervr_zip) {
    return name == ALIEN_MOTHERVR_FILE && alien_dxgi_kind(root, mothervr_zip) == AlienDxgi::Other;
}

// `paths` without the game's own files a restore put back (or a record keeps for it) at the mods'
// names. A dxgi.dll its archive shows as MotherVR's is never the game's: one put there by hand
// after the removal put back another program's is still offered.
std::vector<std::string> without_the_games(const std::string& root, const std::vector<std::string>& paths,
                                           const std::string& mothervr_zip) {
    const std::vector<std::string> others = without_names_kept_for_the_game(root, paths);
    std::vector<std::string> out;
    // Walks the input rather than `others`, so the result keeps the caller's order even when
    // dxgi.dll is added back.
    for (const std::string& p : paths)
        if (std::find(others.begin(), others.end(), p) != others.end() ||
            (path_utf8(to_path(p).filename()) == ALIEN_MOTHERVR_FILE &&
             alien_dxgi_kind(root, mothervr_zip) == AlienDxgi::MotherVr))
            out.push_back(p);
    return out;
}

}  // namespace

// Answers bare names, unlike alien_unrecorded_files, which answers full paths. A file must be on
// disk and covered by a restore point; after an error the names gathered so far are returned.
std::vector<std::string> alien_recorded_files(const std::string& game_root) {
    std::vector<std::string> out;
    try {
        const std::string root = normalize_path(game_root);
        for (const char* name : ALIEN_FULL_UNINSTALL_FILES)
            if (path_is_file(to_path(root) / name) && alien_file_recorded(root, name)) out.push_back(name);
    } catch (...) {
        note_ignored_failure();
    }
    return out;
}

// True when MotherVR's restore point lists an original for dxgi.dll, meaning that one stood there
// before the install. An unreadable record answers false.
bool alien_mothervr_keeps_earlier_dxgi(const std::string& game_root) {
    try {
        for (const std::string& rel : restore_point_originals(normalize_path(game_root), ALIEN_MOTHERVR_COMPONENT))
            if (iequals(rel, ALIEN_MOTHERVR_FILE)) return true;
    } catch (...) {
        note_ignored_failure();
    }
    return false;
}

std::vector<std::string> alien_unrecorded_files(const std::string& game_root, const std::string& mothervr_zip) {
    std::vector<std::string> out;
    try {
        const std::string root = normalize_path(game_root);
        for (const char* name : ALIEN_FULL_UNINSTALL_FILES) {
            const auto p = to_path(root) / name;
            // The cheaper tests come first: whose dxgi.dll it is gets asked only when the file
            // exists and no restore point covers it.
            if (path_is_file(p) && !alien_file_recorded(root, name) && !alien_foreign_dxgi(root, name, mothervr_zip))
                out.push_back(path_utf8(p));
        }
        out = without_the_games(root, out, mothervr_zip);
    } catch (...) {
        note_ignored_failure();
    }
    return out;
}

// Works in three steps: refuse if a file is in use, restore each component from its restore point,
// then delete by hand what no restore covered and the consent names. Errors are collected in
// `failed` rather than thrown from these steps, so one component's failure does not keep the other
// from being restored.
AlienRemoval remove_alien_vr_files(const std::string& game_root, const UnrecordedConsent& consent,
                                   const std::string& mothervr_zip) {
    AlienRemoval out;
    std::string root;
    // Set before normalising, so the result names a folder even on the early return below.
    out.store_folder = game_root;
    try {
        root = normalize_path(game_root);
        out.store_folder = root;
    } catch (const std::exception& e) {
        out.failed.push_back(game_root + ": " + e.what());
        return out;
    }
    // The game's own files a restore put back (or a record keeps for it) stand at the mods' names
    // with no record of the hub's: none of them is taken, whatever the consent names.
    std::vector<std::string> all_names;
    // Built with the same expression as the paths tested later, because the_games compares the
    // strings exactly.
    for (const char* name : ALIEN_FULL_UNINSTALL_FILES) all_names.push_back(path_utf8(to_path(root) / name));
    // Worked out before the restores below change anything, so both later uses of the_games see
    // the folder as it was at the start.
    const std::vector<std::string> not_the_games = without_the_games(root, all_names, mothervr_zip);
    const auto the_games = [&](const std::string& p) {
        return std::none_of(not_the_games.begin(), not_the_games.end(), [&](const std::string& n) { return n == p; });
    };
    try {
        // A file the game holds refuses the whole removal before its first change.
        std::vector<std::string> own, declined;
        for (const char* name : ALIEN_FULL_UNINSTALL_FILES) {
            const std::string p = path_utf8(to_path(root) / name);
            (alien_file_recorded(root, name) || (consent.agrees_to(p) && !the_games(p)) ? own : declined).push_back(p);
        }
        refuse_full_removal_in_use("", root, own, declined);
    } catch (const std::exception& e) {
        out.failed.push_back(e.what());
        return out;
    }
    const auto present = [&](const char* name) { return path_exists(to_path(root) / name); };
    bool mothervr_restored = false, grand_restored = false;
    for (const auto& [component, restored] : {std::pair{ALIEN_GRAND_COMPONENT, &grand_restored},
                                              std::pair{ALIEN_MOTHERVR_COMPONENT, &mothervr_restored}}) {
        // The std::string makes this a comparison of text, not of two pointers.
        const bool dxgi = component == std::string(ALIEN_MOTHERVR_COMPONENT);
        // Limited to the files this component's restore point covers, dxgi.dll for MotherVR and
        // the rest for GRAND, so the witness does not credit one restore with the other's files.
        std::vector<std::string> before;
        for (const char* name : ALIEN_FULL_UNINSTALL_FILES)
            if ((std::string(name) == ALIEN_MOTHERVR_FILE) == dxgi && present(name)) before.push_back(name);
        try {
            // What the restore did to each file is told by a look before and after it, not by
            // its plan: gone, or another file (the one from before the install) in its place.
            const RemovalWitness witness(root, before);
            std::vector<KeptFile> kept;  // changed since the install: still there, not removed
            *restored = restore_component_if_present(root, component, &out.failed, &kept, &out.held);
            for (const std::string& p : witness.gone()) out.removed.push_back(path_utf8(to_path(p).filename()));
            for (const std::string& p : witness.put_back(before)) out.put_back.push_back(path_utf8(to_path(p).filename()));
            out.kept.insert(out.kept.end(), kept.begin(), kept.end());
        } catch (const RestoreIncompleteError& e) {
            *restored = true;  // the restore point stays; its files are not deleted by hand
            for (const std::string& f : e.failures()) out.failed.push_back(f);
        } catch (const std::exception& e) {
            // Refused before it began (a file the game holds, a link): the restore point still
            // holds what its files replaced, so they are not deleted by hand either.
            *restored = true;
            out.failed.push_back(std::string(component) + ": " + e.what());
        }
    }
    for (const char* name : ALIEN_FULL_UNINSTALL_FILES) {
        const bool dxgi = std::string(name) == ALIEN_MOTHERVR_FILE;
        // A set flag means that the restore dealt with these files or that its restore point still
        // stands. Deleting here would take away an original just put back, or a file whose record
        // is still needed.
        if ((dxgi && mothervr_restored) || (!dxgi && grand_restored)) continue;
        const auto p = to_path(root) / name;
        if (!path_exists(p) || !path_is_file(p) || alien_foreign_dxgi(root, name, mothervr_zip)) continue;
        // Asked before the consent, so a file of the game's is neither deleted nor reported as
        // left unrecorded.
        if (the_games(path_utf8(p))) continue;
        if (!consent.agrees_to(path_utf8(p))) {
            out.left_unrecorded.push_back(path_utf8(p));  // no record of the hub's names it
            continue;
        }
        std::error_code ec;
        // An error is noted for this name and the loop goes on, so one locked file does not keep
        // the rest from being removed.
        kit_remove_path(path_utf8(p), ec);
        if (ec)
            out.failed.push_back(std::string(name) + ": " + ec.message());
        else
            out.removed.push_back(name);
    }
    // The copies held before this run are named too: each stands until the user deletes it.
    out.held = with_held_copies_standing(std::move(out.held), out.kept, LANE_ALIEN_ISOLATION_KEY, root);
    return out;
}

}  // namespace hub
