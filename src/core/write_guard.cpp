/*
 * Guards writes into folders that may hold a user's files. Paths are examined without following
 * links, files held by another program are found before a change or named after one fails, and
 * errors become sentences for a user. CreatedPaths has to hear of a file before OutputFile opens
 * it, because opening creates the file and it would then count as already there. OutputFile throws
 * HubError on a failed open, write or close, and a writer must call close to learn of a late
 * failure.
 */
#include "core/write_guard.h"

#include <atomic>
#include <cerrno>

#include "core/errors.h"
#include "platform/platform.h"
#include "core/writers/output_file.h"

namespace hub {
namespace {

// One setting for every OutputFile in the process; null means no fault is simulated.
std::atomic<WriteFault> g_write_fault{nullptr};

constexpr const char* FILE_IN_USE_TEXT =
    "is in use by another program, most likely the game. Close the game (or the program holding the file) and try "
    "again";

}  // namespace

bool is_link_or_junction(const fs::path& path) { return platform::is_link_path(path_utf8(path)); }

fs::file_type file_type_no_follow(const fs::path& path) {
    // mingw's symlink_status follows every link: the platform is asked first.
    if (is_link_or_junction(path)) return fs::file_type::symlink;
    std::error_code ec;
    return fs::symlink_status(long_path_form(path), ec).type();
}

bool exists_no_follow(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(long_path_form(path), ec)) && !ec;
}

bool exists_no_follow(const std::string& utf8_path) { return exists_no_follow(to_path(utf8_path)); }

bool is_real_folder(const fs::path& path) { return file_type_no_follow(path) == fs::file_type::directory; }

bool is_real_file(const fs::path& path) { return file_type_no_follow(path) == fs::file_type::regular; }

// Walks with a stack instead of recursion. If dir holds folders a (with x) and b (with y), the
// result is a, b, a/x, b/y, so reading it backwards meets contents before their folder.
std::vector<fs::path> tree_entries_no_follow(const fs::path& dir) {
    std::vector<fs::path> out;
    std::vector<fs::path> pending{dir};
    while (!pending.empty()) {
        const fs::path at = std::move(pending.back());
        pending.pop_back();
        std::error_code ec;
        std::vector<fs::path> entries = folder_entries(at, ec);
        // Listed in order, entered last-first: a folder's contents follow it.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (file_type_no_follow(*it) == fs::file_type::directory) pending.push_back(*it);
        // The paths are moved out only now because the loop above still needed them.
        for (fs::path& e : entries) out.push_back(std::move(e));
    }
    return out;
}

// Checks one part at a time from the top. With base G and target G/Data/x.pak, where Data is a
// link, it answers G/Data and never looks at x.pak through the link.
std::string first_link_below(const fs::path& base, const fs::path& target) {
    const fs::path rel = relative_to(target, base);
    if (rel.empty()) return {};
    fs::path at = base;
    for (const fs::path& part : rel) {
        if (part.empty() || part == ".") continue;
        at /= part;
        const fs::file_type type = file_type_no_follow(at);
        if (type == fs::file_type::symlink) return path_utf8(at);
        if (type == fs::file_type::not_found || type == fs::file_type::none) return {};  // nothing deeper either
    }
    return {};
}

std::vector<std::string> files_in_use(const std::vector<std::string>& paths) {
    std::vector<std::string> held;
    for (const std::string& p : paths)
        if (platform::file_in_use(p)) held.push_back(p);
    return held;
}

void refuse_files_in_use(const std::vector<std::string>& paths, const std::string& nothing_done,
                         const std::string& base) {
    // The check uses the paths as given; the respelling below changes only what the message shows.
    std::vector<std::string> held = files_in_use(paths);
    if (held.empty()) return;
    if (!base.empty()) {
        for (std::string& p : held) {
            const fs::path rel = relative_to(to_path(p), to_path(base));
            // A relative path starting with ".." lies outside base, so that file keeps its given
            // spelling.
            if (!rel.empty() && *rel.begin() != "..") p = path_as_on_disk(base, path_utf8(rel));
        }
    }
    if (held.size() == 1) throw HubError("The file " + held.front() + " " + FILE_IN_USE_TEXT + ". " + nothing_done);
    std::string list;
    for (const std::string& p : held) list += "\n" + p;
    throw HubError("These files are in use by another program, most likely the game:" + list +
                   "\nClose the game (or the program holding them) and try again. " + nothing_done);
}

// Resolves part by part, each looked up in the folder found so far: "data/paks/new.pak" over an
// existing "Data/Paks" gives "Data/Paks/new.pak" when new.pak is not there yet.
std::string path_as_on_disk(const std::string& base, const std::string& rel) {
    fs::path at = to_path(base);
    for (const std::string& part : split_path_components(rel)) {
        if (part.empty() || part == ".") continue;
        std::string name;
        std::error_code ec;
        for (const fs::path& entry : folder_entries(at, ec)) {
            const std::string own = path_utf8(entry.filename());
            if (own == part) {  // a folder may hold two names that differ only in case
                name = own;
                break;
            }
            // The first match that differs only in case is held while the loop goes on, since an
            // exact match may still follow and wins.
            if (name.empty() && iequals(own, part)) name = own;
        }
        at /= to_path(name.empty() ? part : name);
    }
    return path_utf8(at);
}

std::string change_failure_text(const std::string& path, const std::string& failed, const std::error_code& ec,
                                const std::string& shown) {
    // Asked after the failure, so it reflects who holds the file now; ec was captured earlier and
    // is not disturbed.
    if (platform::file_in_use(path))
        return "The file " + (shown.empty() ? path : shown) + " " + FILE_IN_USE_TEXT + ".";
    return failed + " (" + ec.message() + ").";
}

std::string user_failure_text(const std::exception& e) {
    const auto* fe = dynamic_cast<const fs::filesystem_error*>(&e);
    if (!fe) return e.what();
    std::string where;
    if (!fe->path1().empty()) where = " on " + path_utf8(fe->path1());
    if (!fe->path2().empty()) where += " and " + path_utf8(fe->path2());
    return "A file operation" + where + " failed (" + fe->code().message() + ").";
}

std::string write_failure_text(const std::string& path, const std::error_code& ec) {
    if (ec == std::errc::no_space_on_device)
        return "The file " + path + " could not be written because the disk is full.";
    return "The file " + path + " could not be written (" + ec.message() + ").";
}

// ---------------------------------------------------------------- CreatedPaths

void CreatedPaths::make_dirs(const fs::path& dir) {
    const std::string key = path_utf8(dir);
    if (known_dirs_.count(key)) return;
    std::error_code ec;
    const fs::path at = long_path_form(dir);
    if (fs::is_directory(fs::symlink_status(at, ec))) {
        known_dirs_.insert(key);
        return;
    }
    // Parents come first, so for a missing a/b/c the list becomes a, a/b, a/b/c, the order
    // remove_empty_dirs relies on. A root is its own parent, which ends the recursion.
    if (dir.has_parent_path() && dir.parent_path() != dir) make_dirs(dir.parent_path());
    const bool made = fs::create_directory(at, ec);
    if (ec) throw HubError("The folder " + key + " could not be created (" + ec.message() + ").");
    // false without an error: it was there already (a link to a folder, say), so it is not ours.
    if (made) created_dirs_.push_back(at);
    known_dirs_.insert(key);
}

void CreatedPaths::note_file(const fs::path& file) {
    const std::string key = path_utf8(file);
    if (created_file_keys_.count(key)) return;
    std::error_code ec;
    const fs::path at = long_path_form(file);
    // A file that existed before is left out, so roll_back never deletes one that was merely
    // overwritten.
    if (fs::exists(fs::symlink_status(at, ec))) return;
    created_file_keys_.insert(key);
    created_files_.push_back(at);
}

// Compares path text, so ask with the spelling given to note_file.
bool CreatedPaths::created(const fs::path& file) const { return created_file_keys_.count(path_utf8(file)) != 0; }

void CreatedPaths::roll_back() noexcept {
    std::error_code ec;
    // Files go first, since a folder still holding one would not be removed. A failed removal does
    // not stop the rest.
    for (auto it = created_files_.rbegin(); it != created_files_.rend(); ++it) fs::remove(*it, ec);
    remove_empty_dirs();
}

void CreatedPaths::remove_empty_dirs() noexcept {
    // fs::remove leaves a folder that still holds something (a file we did not create).
    std::error_code ec;
    for (auto it = created_dirs_.rbegin(); it != created_dirs_.rend(); ++it) fs::remove(*it, ec);
}

// ---------------------------------------------------------------- OutputFile

OutputFile::OutputFile(const fs::path& path, Buffering buffering) : path_(path) {
    // Cleared so that an old errno is not reported as the cause.
    errno = 0;
#if defined(_WIN32)
    file_ = _wfopen(long_path_form(path).c_str(), L"wb");
#else
    file_ = std::fopen(path.c_str(), "wb");
#endif
    if (!file_) fail(errno);
    // Must come before any other operation on the stream.
    if (buffering == Buffering::None) std::setvbuf(file_, nullptr, _IONBF, 0);
}

OutputFile::~OutputFile() {
    // Errors are dropped here, as a destructor should not throw.
    if (file_) std::fclose(file_);
}

void OutputFile::fail(int err) {
    // Falls back to a general I/O error when the library set no errno, so the message never
    // reports success as the reason.
    const std::error_code ec(err ? err : EIO, std::generic_category());
    throw HubError(write_failure_text(path_utf8(path_), ec));
}

void OutputFile::write(const void* data, std::size_t size) {
    if (const WriteFault fault = g_write_fault.load()) {
        const std::error_code ec = fault(path_utf8(path_));
        if (ec) throw HubError(write_failure_text(path_utf8(path_), ec));
    }
    errno = 0;
    // With buffering on, success may only mean the bytes reached the buffer; a full disk can then
    // show up first in close.
    if (size && std::fwrite(data, 1, size, file_) != size) fail(errno);
}

void OutputFile::close() {
    if (!file_) return;
    errno = 0;
    const bool flushed = std::fflush(file_) == 0;
    // Saved before fclose, which may overwrite errno, so the flush failure is the one reported.
    const int err = errno;
    const bool closed = std::fclose(file_) == 0;
    // fclose releases the stream even when it fails, so the pointer is cleared before fail throws;
    // otherwise the destructor would close it twice.
    file_ = nullptr;
    if (!flushed || !closed) fail(err ? err : errno);
}

void set_write_fault_for_testing(WriteFault fault) { g_write_fault.store(fault); }

}  // namespace hub
