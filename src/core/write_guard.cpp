#include "core/write_guard.h"

#include <atomic>
#include <cerrno>

#include "core/errors.h"
#include "platform/platform.h"

namespace hub {
namespace {

std::atomic<WriteFault> g_write_fault{nullptr};

}  // namespace

bool is_link_or_junction(const fs::path& path) { return platform::is_link_path(path_utf8(path)); }

fs::file_type file_type_no_follow(const fs::path& path) {
    // mingw's symlink_status follows every link: the platform is asked first.
    if (is_link_or_junction(path)) return fs::file_type::symlink;
    std::error_code ec;
    return fs::symlink_status(path, ec).type();
}

bool exists_no_follow(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec)) && !ec;
}

bool exists_no_follow(const std::string& utf8_path) { return exists_no_follow(to_path(utf8_path)); }

bool is_real_folder(const fs::path& path) { return file_type_no_follow(path) == fs::file_type::directory; }

bool is_real_file(const fs::path& path) { return file_type_no_follow(path) == fs::file_type::regular; }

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
    if (fs::is_directory(fs::symlink_status(dir, ec))) {
        known_dirs_.insert(key);
        return;
    }
    if (dir.has_parent_path() && dir.parent_path() != dir) make_dirs(dir.parent_path());
    const bool made = fs::create_directory(dir, ec);
    if (ec) throw HubError("The folder " + key + " could not be created (" + ec.message() + ").");
    // false without an error: it was there already (a link to a folder, say), so it is not ours.
    if (made) created_dirs_.push_back(dir);
    known_dirs_.insert(key);
}

void CreatedPaths::note_file(const fs::path& file) {
    const std::string key = path_utf8(file);
    if (created_file_keys_.count(key)) return;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(file, ec))) return;
    created_file_keys_.insert(key);
    created_files_.push_back(file);
}

bool CreatedPaths::created(const fs::path& file) const { return created_file_keys_.count(path_utf8(file)) != 0; }

void CreatedPaths::roll_back() noexcept {
    std::error_code ec;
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
    errno = 0;
#if defined(_WIN32)
    file_ = _wfopen(path.c_str(), L"wb");
#else
    file_ = std::fopen(path.c_str(), "wb");
#endif
    if (!file_) fail(errno);
    if (buffering == Buffering::None) std::setvbuf(file_, nullptr, _IONBF, 0);
}

OutputFile::~OutputFile() {
    if (file_) std::fclose(file_);
}

void OutputFile::fail(int err) {
    const std::error_code ec(err ? err : EIO, std::generic_category());
    throw HubError(write_failure_text(path_utf8(path_), ec));
}

void OutputFile::write(const void* data, std::size_t size) {
    if (const WriteFault fault = g_write_fault.load()) {
        const std::error_code ec = fault(path_utf8(path_));
        if (ec) throw HubError(write_failure_text(path_utf8(path_), ec));
    }
    errno = 0;
    if (size && std::fwrite(data, 1, size, file_) != size) fail(errno);
}

void OutputFile::close() {
    if (!file_) return;
    errno = 0;
    const bool flushed = std::fflush(file_) == 0;
    const int err = errno;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!flushed || !closed) fail(err ? err : errno);
}

void set_write_fault_for_testing(WriteFault fault) { g_write_fault.store(fault); }

}  // namespace hub
