#include "core/zip_extract.h"

#include <zip.h>

#include <fstream>
#include <memory>
#include <set>
#include <system_error>
#include <vector>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/fs_util.h"

namespace hub {
namespace {

bool has_drive_prefix(const std::string& name) {
    return name.size() >= 2 && name[1] == ':' &&
           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

bool path_is_inside_or_equal(const std::string& path, const std::string& dir) {
    if (path == dir) return true;
    if (path.size() <= dir.size() || path.compare(0, dir.size(), dir) != 0) return false;
    const char next = path[dir.size()];
    const char last = dir.empty() ? '\0' : dir.back();
    const auto is_sep = [](char c) { return c == '/' || c == static_cast<char>(fs::path::preferred_separator); };
    return is_sep(next) || is_sep(last);
}

// Unix file-type bits kept in the high half of the external attributes.
constexpr std::uint32_t UNIX_TYPE_MASK = 0170000;
constexpr std::uint32_t UNIX_REGULAR = 0100000;
constexpr std::uint32_t UNIX_DIRECTORY = 0040000;
constexpr std::uint32_t DOS_DIRECTORY = 0x10;
constexpr std::uint32_t DOS_REPARSE_POINT = 0x400;
constexpr std::uint32_t DOS_UNIX_EXTENSION = 0x8000;  // 7-Zip: Unix mode stored in the high half

// True when the entry is anything but a plain file or folder (a link, a device, a pipe).
bool is_special_entry(zip_t* za, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attr = 0;
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attr) != 0) return false;
    if (attr & DOS_REPARSE_POINT) return true;
    if (opsys == ZIP_OPSYS_UNIX || (attr & DOS_UNIX_EXTENSION)) {
        const std::uint32_t type = (attr >> 16) & UNIX_TYPE_MASK;
        return type != 0 && type != UNIX_REGULAR && type != UNIX_DIRECTORY;
    }
    return false;
}

bool is_directory_entry(zip_t* za, zip_uint64_t index, const std::string& clean_name) {
    if (!clean_name.empty() && clean_name.back() == '/') return true;
    zip_uint8_t opsys = 0;
    zip_uint32_t attr = 0;
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attr) != 0) return false;
    zip_stat_t st;
    zip_stat_init(&st);
    const bool empty = zip_stat_index(za, index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && st.size == 0;
    if (!empty) return false;
    if (attr & DOS_DIRECTORY) return true;
    return opsys == ZIP_OPSYS_UNIX && ((attr >> 16) & UNIX_TYPE_MASK) == UNIX_DIRECTORY;
}

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

struct PlannedEntry {
    zip_uint64_t index = 0;
    fs::path target;
    bool is_dir = false;
    std::string name;
};

// Remembers what one extraction created so a failure can take it back.
class CreatedTracker {
public:
    void make_dirs(const fs::path& dir) {
        const std::string key = path_utf8(dir);
        if (known_dirs_.count(key)) return;
        std::error_code ec;
        if (fs::is_directory(fs::symlink_status(dir, ec))) {
            known_dirs_.insert(key);
            return;
        }
        if (dir.has_parent_path() && dir.parent_path() != dir) make_dirs(dir.parent_path());
        const bool created = fs::create_directory(dir, ec);
        if (ec) throw HubError("The folder " + key + " could not be created (" + ec.message() + ").");
        // false without an error: it was there already (a link to a folder, say), so it is not ours.
        if (created) created_dirs_.push_back(dir);
        known_dirs_.insert(key);
    }

    // Registers a file about to be written; true when it did not exist before.
    void note_file(const fs::path& file) {
        const std::string key = path_utf8(file);
        if (created_file_keys_.count(key)) return;
        std::error_code ec;
        if (fs::exists(fs::symlink_status(file, ec))) return;
        created_file_keys_.insert(key);
        created_files_.push_back(file);
    }

    void roll_back() noexcept {
        std::error_code ec;
        for (auto it = created_files_.rbegin(); it != created_files_.rend(); ++it) fs::remove(*it, ec);
        // fs::remove leaves a folder that still holds something (a file we did not create).
        for (auto it = created_dirs_.rbegin(); it != created_dirs_.rend(); ++it) fs::remove(*it, ec);
    }

private:
    std::set<std::string> known_dirs_;
    std::vector<fs::path> created_dirs_;
    std::set<std::string> created_file_keys_;
    std::vector<fs::path> created_files_;
};

#if !defined(_WIN32)
std::string zip_error_text(int code) {
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    std::string text = zip_error_strerror(&err);
    zip_error_fini(&err);
    return text;
}
#endif

// Opens read-only; on Windows through the wide name, so any user folder works.
zip_t* open_archive(const std::string& archive) {
#if defined(_WIN32)
    zip_error_t error;
    zip_error_init(&error);
    const std::wstring wide = to_path(archive).wstring();
    zip_source_t* src = zip_source_win32w_create(wide.c_str(), 0, -1, &error);
    zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY, &error) : nullptr;
    if (!za) {
        if (src) zip_source_free(src);
        const std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw HubError("The archive " + archive + " could not be opened (" + why + ").");
    }
    zip_error_fini(&error);
    return za;
#else
    int err = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &err);
    if (!za) throw HubError("The archive " + archive + " could not be opened (" + zip_error_text(err) + ").");
    return za;
#endif
}

void write_member(zip_t* za, const PlannedEntry& e, std::vector<char>& buffer) {
    std::unique_ptr<zip_file_t, ZipFileCloser> zf(zip_fopen_index(za, e.index, 0));
    if (!zf) throw HubError("The entry " + e.name + " could not be read (" + zip_strerror(za) + ").");
    std::ofstream out(e.target, std::ios::binary | std::ios::trunc);
    if (!out) throw HubError("The file " + path_utf8(e.target) + " could not be written.");
    for (;;) {
        const zip_int64_t n = zip_fread(zf.get(), buffer.data(), buffer.size());
        if (n < 0) {
            throw HubError("The entry " + e.name + " could not be read (" +
                           zip_error_strerror(zip_file_get_error(zf.get())) + ").");
        }
        if (n == 0) break;
        out.write(buffer.data(), static_cast<std::streamsize>(n));
        if (!out) throw HubError("The file " + path_utf8(e.target) + " could not be written.");
    }
    out.close();
    if (!out) throw HubError("The file " + path_utf8(e.target) + " could not be written.");
}

std::size_t extract_impl(const std::string& zip_path, const std::string& extract_dir, const ZipRefusalTexts& texts,
                         bool name_entry) {
    if (zip_path.empty()) throw HubError("No archive was given to extract.");
    if (extract_dir.empty()) throw HubError("No folder was given to extract the archive into.");
    const std::string archive = normalize_path(zip_path);
    const std::string dest = normalize_path(extract_dir);

    std::unique_ptr<zip_t, ZipCloser> za(open_archive(archive));

    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    if (count < 0) throw HubError("The archive " + archive + " could not be read.");

    const auto refuse = [&](const std::string& text, const std::string& entry) {
        throw HubError(name_entry ? text + "\nEntry: " + entry : text);
    };

    // Every member is checked before the first byte is written.
    std::vector<PlannedEntry> plan;
    plan.reserve(static_cast<std::size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* raw = zip_get_name(za.get(), index, ZIP_FL_ENC_GUESS);
        if (!raw) throw HubError("The archive " + archive + " could not be read (" + zip_strerror(za.get()) + ").");
        const MemberCheck check = check_archive_member_name(raw, dest);
        if (check.verdict == MemberVerdict::Outside) refuse(texts.outside, raw);
        if (!check.safe() || is_special_entry(za.get(), index)) refuse(texts.unsafe_path, raw);
        PlannedEntry e;
        e.index = index;
        e.name = check.name;
        e.target = to_path(check.target);
        e.is_dir = is_directory_entry(za.get(), index, check.name);
        // A file cannot take the place of the target folder itself.
        if (!e.is_dir && check.target == dest) refuse(texts.unsafe_path, raw);
        plan.push_back(std::move(e));
    }

    CreatedTracker tracker;
    std::size_t files = 0;
    try {
        tracker.make_dirs(to_path(dest));
        std::vector<char> buffer(1 << 20);
        for (const PlannedEntry& e : plan) {
            if (e.is_dir) {
                tracker.make_dirs(e.target);
                continue;
            }
            tracker.make_dirs(e.target.parent_path());
            tracker.note_file(e.target);
            write_member(za.get(), e, buffer);
            ++files;
        }
    } catch (const std::exception& ex) {
        tracker.roll_back();
        throw HubError("The archive " + archive + " could not be extracted: " + ex.what());
    }
    return files;
}

}  // namespace

bool is_windows_device_name(const std::string& segment) {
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
    out.verdict = MemberVerdict::UnsafeName;
    if (n.empty() || n.front() == '/' || target_dir.empty()) return out;
    if (has_drive_prefix(n)) {
        out.verdict = MemberVerdict::Outside;
        return out;
    }
    std::size_t start = 0;
    while (start <= n.size()) {
        std::size_t end = n.find('/', start);
        if (end == std::string::npos) end = n.size();
        const std::string seg = n.substr(start, end - start);
        if (seg == ".." || seg.find(':') != std::string::npos || is_windows_device_name(seg)) return out;
        start = end + 1;
    }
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

std::size_t extract_zip(const std::string& zip_path, const std::string& extract_dir) {
    return extract_impl(zip_path, extract_dir, {ZIP_UNSAFE_PATH_MESSAGE, ZIP_OUTSIDE_MESSAGE}, true);
}

std::size_t extract_zip(const std::string& zip_path, const std::string& extract_dir, const ZipRefusalTexts& texts) {
    return extract_impl(zip_path, extract_dir, texts, false);
}

}  // namespace hub
