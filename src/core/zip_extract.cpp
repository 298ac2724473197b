/*
 * Decides whether an archive member name may be written below a target folder, and forwards
 * extraction to ZipArchive. Both extract_zip overloads fill their options in extract_with, which
 * opens the archive and goes through extract_zip_archive to ZipExtraction, the friend allowed to
 * call the private extract. The name check and the clash search work on strings, keep no state
 * between calls and need no order. They answer with a verdict or a text, while extract_with raises
 * on an empty path.
 */
#include "core/zip_extract.h"

#include <map>
#include <set>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/writers/zip_extract.h"
#include "core/zip_archive.h"

namespace hub {
namespace {

// "D:x" counts as well as "D:/x": without a slash Windows reads it relative to that drive's
// current folder, which is just as far from the target.
bool has_drive_prefix(const std::string& name) {
    return name.size() >= 2 && name[1] == ':' &&
           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

// Expects both paths normalised the same way. A bare prefix test is not enough: "/mods/ab" starts
// with "/mods/a" but is its neighbour, so a separator must follow the prefix or end it (as in a
// root folder "/").
bool path_is_inside_or_equal(const std::string& path, const std::string& dir) {
    if (path == dir) return true;
    if (path.size() <= dir.size() || path.compare(0, dir.size(), dir) != 0) return false;
    const char next = path[dir.size()];
    const char last = dir.empty() ? '\0' : dir.back();
    const auto is_sep = [](char c) { return c == '/' || c == static_cast<char>(fs::path::preferred_separator); };
    return is_sep(next) || is_sep(last);
}

}  // namespace

bool is_windows_device_name(const std::string& segment) {
    // Cutting at the first dot, then dropping spaces, reduces "NUL.tar.gz" and "con .txt" to "nul"
    // and "con", which Windows treats as the devices despite the extension.
    std::string base = segment.substr(0, segment.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    base = ascii_lower(base);
    static const char* const fixed[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
    for (const char* f : fixed)
        if (base == f) return true;
    if (base.size() == 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0) &&
        base[3] >= '0' && base[3] <= '9')
        return true;
    // COM and LPT with a superscript digit (UTF-8 for ¹ ² ³).
    if (base.size() == 5 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0) &&
        static_cast<unsigned char>(base[3]) == 0xC2) {
        const auto c = static_cast<unsigned char>(base[4]);
        return c == 0xB9 || c == 0xB2 || c == 0xB3;
    }
    return false;
}

MemberCheck check_archive_member_name(const std::string& name, const std::string& target_dir) {
    MemberCheck out;
    out.name = name;
    for (char& c : out.name)
        if (c == '\\') c = '/';
    const std::string& n = out.name;
    // Set before the checks, so every plain return below refuses the name. Safe is assigned at the
    // very end, together with the target.
    out.verdict = MemberVerdict::UnsafeName;
    if (n.empty() || n.front() == '/' || target_dir.empty()) return out;
    // Must run before the segment loop: there the ':' of "D:/x" would give UnsafeName, and the
    // caller would raise the wrong text.
    if (has_drive_prefix(n)) {
        out.verdict = MemberVerdict::Outside;
        return out;
    }
    std::size_t start = 0;
    // With <= the empty segment after a closing slash is visited too. "a/b" is cut at 0 to 1 and 2
    // to 3, then start becomes 4 and the loop ends.
    while (start <= n.size()) {
        std::size_t end = n.find('/', start);
        if (end == std::string::npos) end = n.size();
        const std::string seg = n.substr(start, end - start);
        if (seg == ".." || seg.find(':') != std::string::npos || is_windows_device_name(seg)) return out;
        // Windows takes no control character in a name, and a line break splits a tool's listing.
        for (const char c : seg)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return out;
        // Windows drops trailing dots and spaces: "dinput8.dll." would be dinput8.dll under another name.
        if (seg != "." && !seg.empty() && (seg.back() == '.' || seg.back() == ' ')) return out;
        start = end + 1;
    }
    // Both sides go through normalize_path so that the prefix comparison sees one spelling of the
    // folder, with "." segments and doubled slashes treated alike.
    const std::string dest = normalize_path(target_dir);
    const std::string joined = normalize_path(path_utf8(to_path(dest) / to_path(n)));
    if (!path_is_inside_or_equal(joined, dest)) {
        out.verdict = MemberVerdict::Outside;
        return out;
    }
    out.target = joined;
    out.verdict = MemberVerdict::Safe;
    return out;
}

// The one way into ZipArchive's extraction, so that only the writers' header offers it.
struct ZipExtraction {
    static std::size_t run(const ZipArchive& archive, const std::string& target_dir,
                           const ZipExtractOptions& options) {
        return archive.extract(target_dir, options);
    }
};

std::size_t extract_zip_archive(const ZipArchive& archive, const std::string& target_dir,
                                const ZipExtractOptions& options) {
    return ZipExtraction::run(archive, target_dir, options);
}

namespace {

std::size_t extract_with(const std::string& zip_path, const std::string& extract_dir, const ZipRefusalTexts& texts,
                         bool name_entry) {
    if (zip_path.empty()) throw HubError("No archive was given to extract.");
    if (extract_dir.empty()) throw HubError("No folder was given to extract the archive into.");
    ZipExtractOptions options;
    options.texts = texts;
    options.name_entry = name_entry;
    return extract_zip_archive(ZipArchive(zip_path), extract_dir, options);
}

}  // namespace

std::size_t extract_zip(const std::string& zip_path, const std::string& extract_dir) {
    return extract_with(zip_path, extract_dir, {ZIP_UNSAFE_PATH_MESSAGE, ZIP_OUTSIDE_MESSAGE}, true);
}

std::size_t extract_zip(const std::string& zip_path, const std::string& extract_dir, const ZipRefusalTexts& texts) {
    return extract_with(zip_path, extract_dir, texts, false);
}

// Works on the keys alone, so the Windows test program's stand-in reader shares it.
std::optional<std::string> find_windows_name_clash(const std::vector<ArchiveName>& names) {
    // The pointers refer to elements of the caller's vector, which outlives this map.
    std::map<std::string, const ArchiveName*> files;  // Windows name key -> first entry of that key
    std::set<std::string> folders;                    // keys of folders, stated or implied
    for (const ArchiveName& n : names) {
        const std::string key = windows_name_key(n.name);
        // "a/b/c.txt" records "a" and "a/b", so a file named "a" clashes even when the archive has
        // no entry for the folder itself.
        for (std::size_t at = key.find('/'); at != std::string::npos; at = key.find('/', at + 1))
            folders.insert(key.substr(0, at));
        if (n.is_dir) {
            folders.insert(key);
            continue;
        }
        // On Windows the second would silently replace the first.
        const auto [it, fresh] = files.emplace(key, &n);
        if (!fresh) return n.name + " (the same file as " + it->second->name + " on Windows)";
    }
    // Waits until all names are read, because a folder may be listed after the file it clashes
    // with.
    for (const auto& [key, n] : files)
        if (folders.count(key)) return n->name + " (a file where the archive also has a folder)";
    return std::nullopt;
}

}  // namespace hub
