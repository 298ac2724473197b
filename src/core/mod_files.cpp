/*
 * Lists, copies and removes mod files, and reports on the runtime libraries and write access of a
 * game folder. Removals, apart from the write test's own file, end in remove_one_path; the tree
 * walk and the empty-folder sweep both reach it with the deepest paths first. One copy replaces
 * its target; the other refuses an existing one, reports the file it made and can take a SHA-256
 * through BlockDigest on a second thread. That copy's buffers belong to the thread, so two such
 * copies must not interleave on one thread. Some functions throw HubError, others collect failures
 * or answer with an empty value.
 */
#include "core/mod_files.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "core/app_paths.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/kit_step.h"
#include "core/write_guard.h"
#include "core/zip_extract.h"
#include "platform/file_copy.h"
#include "platform/platform.h"
#include "core/writers/mod_files.h"

namespace hub {
namespace {

// Null unless a test sets it. Atomic, because a removal on another thread may read it while it is
// being set.
std::atomic<RemovalFault> g_removal_fault{nullptr};

}  // namespace

// Goes depth first, since a folder can only be removed once it is empty, and carries on after a
// failure so that as much as possible goes. The caller must pass first_error cleared: an error
// already in it hides every later one.
void remove_tree_no_follow(const fs::path& path, std::error_code& first_error, std::string* failed_path) {
    const auto fail = [&](const std::error_code& ec, const fs::path& at) {
        // Only the first failure is kept because it is the cause. When a/b.txt cannot be removed,
        // removing a fails too, merely for not being empty.
        if (first_error) return;
        first_error = ec;
        if (failed_path) *failed_path = path_utf8(at);
    };
    std::error_code ec;
    const fs::file_type type = file_type_no_follow(path);
    if (type == fs::file_type::not_found || type == fs::file_type::none) return;
    // The type is read without following links, so a link to a folder skips this branch and is
    // itself removed below; what it points at stays.
    if (type == fs::file_type::directory) {
        const std::vector<fs::path> children = folder_entries(path, ec);
        if (ec) fail(ec, path);
        for (const fs::path& child : children) remove_tree_no_follow(child, first_error, failed_path);
    }
    // A separate code is needed here: remove_one_path clears the one it is given, which would wipe
    // an earlier failure out of first_error.
    std::error_code rec;
    remove_one_path(path_utf8(path), rec);
    if (rec) fail(rec, path);
}

// Removes a file, a link or an empty folder; a folder with contents fails with an error in ec. A
// path that is already gone counts as success, because fs::remove reports no error for it.
void remove_one_path(const std::string& path, std::error_code& ec) {
    ec.clear();
    if (path.empty()) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return;
    }
    // Windows deletes no read-only file: the mark goes for the removal, and comes back when the
    // file stays after all.
    const bool cleared = platform::file_is_read_only(path) && platform::set_file_read_only(path, false);
    try {
        kit_step("remove", path);
        // A fault that sets ec takes the place of the real removal, so the file stays and the
        // read-only mark is put back as after a genuine failure.
        if (const RemovalFault fault = g_removal_fault.load()) ec = fault(path);
        if (!ec) fs::remove(to_path(path), ec);
    } catch (...) {
        if (cleared) platform::set_file_read_only(path, true);
        throw;
    }
    if (ec && cleared) platform::set_file_read_only(path, true);
}

void set_removal_fault_for_testing(RemovalFault fault) { g_removal_fault.store(fault); }

bool should_ignore_mod_file(const std::string& rel_path) {
    // Either separator counts, whichever comes last: for "mods\reframework_revision.txt" pos is 4
    // and the name starts at 5. Without a separator the whole path is the name.
    const auto pos = rel_path.find_last_of("/\\");
    const std::string_view path(rel_path);
    const std::string_view name = trim_whitespace(pos == std::string::npos ? path : path.substr(pos + 1));
    for (const char* ignored : IGNORED_MOD_FILE_NAMES)
        if (iequals(name, ignored)) return true;
    return false;
}

// Walks with a stack of folders still to read instead of recursion. They are held relative to the
// root, and the empty path that starts the stack stands for the root itself.
std::vector<std::string> list_all_files(const std::string& root_dir) {
    std::vector<std::pair<std::string, std::string>> found;  // (lower-case key, path)
    if (root_dir.empty() || !is_real_folder(to_path(root_dir))) return {};
    std::vector<fs::path> pending{fs::path()};
    const fs::path root = to_path(root_dir);
    while (!pending.empty()) {
        // Copied, not referenced: pop_back destroys the element, and the push_back below may move
        // the others.
        const fs::path rel_dir = pending.back();
        pending.pop_back();
        std::error_code ec;
        for (const fs::path& entry : folder_entries(root / rel_dir, ec)) {
            std::error_code sec;
            const fs::file_type type = file_type_no_follow(entry);
            if (type == fs::file_type::none || type == fs::file_type::not_found) continue;
            const fs::path rel = rel_dir / entry.filename();
            if (type == fs::file_type::directory) {
                pending.push_back(rel);
                continue;
            }
            // A link counts as a file unless it points at a folder, which is not followed.
            if (type == fs::file_type::symlink && fs::is_directory(entry, sec)) continue;
            std::string text = path_utf8(rel);
            if (should_ignore_mod_file(text)) continue;
            // The std::move is only a cast; the text is taken inside emplace_back, after
            // ascii_lower has made its key, so the order of the arguments does not matter.
            found.emplace_back(ascii_lower(text), std::move(text));
        }
    }
    // Pairs compare by key and then by path, so names that differ only in case keep a fixed order:
    // "A.txt" comes before "a.txt".
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    out.reserve(found.size());
    for (auto& f : found) out.push_back(std::move(f.second));
    return out;
}

std::string resolve_effective_source_root(const std::string& extract_dir) {
    const fs::path dir = to_path(extract_dir);
    std::error_code ec;
    const std::vector<fs::path> entries = folder_entries(dir, ec);
    if (ec) return extract_dir;
    std::vector<fs::path> folders;
    for (const fs::path& entry : entries) {
        std::error_code sec;
        const fs::file_status s = fs::status(entry, sec);
        // One regular file at the top settles it, even one with an ignored name: the package then
        // starts at the extraction folder. The status follows links, so a link to a file counts as
        // well.
        if (fs::is_regular_file(s)) return extract_dir;
        if (fs::is_directory(s)) folders.push_back(entry);
    }
    // A single folder that is empty or holds only ignored files is not taken as the package root.
    if (folders.size() == 1 && !list_all_files(path_utf8(folders.front())).empty()) {
        return path_utf8(folders.front());
    }
    return extract_dir;
}

bool is_protected_folder(const std::string& path) {
    // An empty path counts as protected, so a caller that lost its path is refused instead of
    // clearing something.
    if (path.empty()) return true;
    const fs::path p = plain_path(to_path(normalize_path(path)));
    // A root with nothing after it, such as "C:\" or "/". This test comes before the home lookup,
    // so it holds even when no home folder is known.
    if (p.has_root_path() && p.relative_path().empty()) return true;
    const std::string home = user_profile_dir();
    if (home.empty()) return false;
    const std::string text = path_utf8(p);
    if (same_path(text, home)) return true;
    for (const char* sub : {"Desktop", "Documents", "Downloads"})
        if (same_path(text, path_utf8(to_path(home) / sub))) return true;
    return false;
}

void ensure_clean_dir(const std::string& path) {
    if (path.empty()) throw HubError("No folder was given to prepare.");
    if (is_protected_folder(path)) throw HubError("Refusing to clear a protected folder: " + path);
    const fs::path p = to_path(path);
    if (is_real_folder(p)) {
        // What cannot be removed is left without an error, so a normal return does not prove that
        // the folder is empty.
        std::error_code ignored;
        remove_tree_no_follow(p, ignored);
    }
    safe_makedirs(path);
}

namespace {

// Closes files on the way out of a failed copy, where an error can only be noted. A finished
// target is closed by hand instead, because there the result of fclose matters.
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f && std::fclose(f) != 0) note_ignored_failure();
    }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;

// Blocks of a quarter megabyte, sixteen ahead of the digest at most: of the sizes measured (a
// 2 GiB pak) the fastest; a megabyte each spent a third more in the kernel's copies. A kill
// still finds a half-filled file.
constexpr std::size_t COPY_CHUNK = std::size_t(1) << 18;
// A thread that takes digests holds 16 × 262,144 = 4,194,304 bytes of blocks until it ends; one
// that only copies holds a single block.
constexpr std::size_t COPY_BLOCKS = 16;
// Each block starts on a page: the kernel's copy into a buffer a few bytes into a page took
// markedly longer.
constexpr std::align_val_t COPY_BLOCK_ALIGNMENT{4096};
// Memory from the aligned operator new must go back through the delete with the same alignment,
// which the default deleter of a char pointer would not call.
struct BlockFree {
    void operator()(char* p) const { ::operator delete(p, COPY_BLOCK_ALIGNMENT); }
};
using Block = std::unique_ptr<char, BlockFree>;

// One set of blocks per thread, never filled before use: an install of thousands of small files
// spent more time clearing a fresh megabyte per file than copying.
char* copy_block(std::size_t i) {
    // Blocks are made at their first use and outlive the copy. The pointer handed out stays valid
    // until the thread ends, but the next copy on this thread overwrites its contents.
    thread_local std::array<Block, COPY_BLOCKS> blocks;
    if (!blocks[i]) blocks[i].reset(static_cast<char*>(::operator new(COPY_CHUNK, COPY_BLOCK_ALIGNMENT)));
    return blocks[i].get();
}

// The digest of a copy's blocks, taken on a second thread once a file has more than one, so a
// pak's copy and its digest take the time of the slower of the two, not of both. The copy
// hands each block as it has read it and reuses a block only once the digest is done with it.
// A file of one block is digested in place: a thread costs more than its digest.
class BlockDigest {
public:
    BlockDigest() {
        // The pointers are gathered here because copy_block called from the worker would answer
        // with that thread's own blocks, not the ones being filled.
        for (std::size_t k = 0; k < COPY_BLOCKS; ++k) blocks_[k] = copy_block(k);  // the copying thread's
    }
    ~BlockDigest() {
        {
            // Set under the mutex, so the worker cannot miss it between testing its condition and
            // going to sleep. The lock must be released before the join, as the worker needs it to
            // finish.
            const std::lock_guard<std::mutex> hold(mutex_);
            stop_ = true;
        }
        handed_cv_.notify_one();
        if (worker_.joinable()) worker_.join();
    }
    // Block `i` of the file (counted from 0) to read into, once the digest no longer needs it.
    char* block(std::size_t i) {
        std::unique_lock<std::mutex> hold(mutex_);
        // Block i reuses the slot of block i - 16, so that one must be digested first. Blocks 0 to
        // 15 pass at once; block 16 needs done_ to be at least 1. An error also ends the wait, as
        // the worker has then stopped.
        done_cv_.wait(hold, [&] { return done_ + COPY_BLOCKS > i || error_; });
        if (error_) std::rethrow_exception(error_);
        return blocks_[i % COPY_BLOCKS];
    }
    // Block `i` holds `n` bytes; `last`: the file ends with it.
    void hand(std::size_t i, std::size_t n, bool last) {
        // No worker exists yet, so the digest can be used without the lock. Both counters stay 0,
        // which lets hex() pass its wait at once. An empty file comes through here with n = 0.
        if (i == 0 && last) return digest_.update(blocks_[0], n);
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            // The size must be in place before handed_ moves, since that count is what allows the
            // worker to read the slot.
            sizes_[i % COPY_BLOCKS] = n;
            handed_ = i + 1;
        }
        if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
        handed_cv_.notify_one();
    }
    // Waits for the digest of every block handed.
    std::string hex() {
        std::unique_lock<std::mutex> hold(mutex_);
        // Once the counts are equal the worker is asleep and leaves digest_ alone, so reading it
        // here is no race.
        done_cv_.wait(hold, [&] { return done_ == handed_ || error_; });
        if (error_) std::rethrow_exception(error_);
        return digest_.hex();
    }

private:
    void run() {
        std::unique_lock<std::mutex> hold(mutex_);
        for (;;) {
            handed_cv_.wait(hold, [&] { return done_ < handed_ || stop_; });
            // After a stop the loop still digests the blocks already handed, and returns only when
            // none is left or one fails.
            if (done_ == handed_) return;
            const std::size_t i = done_;
            // Digesting without the lock lets the copy go on. The slot cannot change meanwhile:
            // block() gives it out again only after done_ has passed i.
            hold.unlock();
            std::exception_ptr error;
            try {
                digest_.update(blocks_[i % COPY_BLOCKS], sizes_[i % COPY_BLOCKS]);
            } catch (...) {
                // An exception leaving a thread's function would end the program, so it is stored
                // here and thrown again on the copying thread by block() or hex().
                error = std::current_exception();
            }
            hold.lock();
            done_ = i + 1;
            if (error) error_ = error;
            done_cv_.notify_one();
            if (error_) return;
        }
    }

    Sha256Stream digest_;
    std::array<char*, COPY_BLOCKS> blocks_{};
    std::mutex mutex_;
    std::condition_variable handed_cv_, done_cv_;
    std::array<std::size_t, COPY_BLOCKS> sizes_{};
    // Counts of whole blocks, both guarded by mutex_. done_ never passes handed_, and handed_ is
    // at most COPY_BLOCKS ahead of it.
    std::size_t handed_ = 0, done_ = 0;
    bool stop_ = false;
    std::exception_ptr error_;
    std::thread worker_;  // last: started once the rest is there
};

// Also creates the target's folder, so it has to run before the target is opened. A bare file name
// has no parent and needs none.
void check_copy_paths(const std::string& src_file, const std::string& dst_file) {
    if (src_file.empty() || dst_file.empty()) throw HubError("A file copy was asked without a source or target.");
    const fs::path dst = to_path(dst_file);
    if (dst.has_parent_path()) safe_makedirs(path_utf8(dst.parent_path()));
}

// The times and attributes a copy keeps of its source; what cannot be set is left.
void give_copy_its_source_marks(const std::string& src_file, const std::string& dst_file) {
    const fs::path src = to_path(src_file), dst = to_path(dst_file);
    std::error_code ec;
    const auto when = fs::last_write_time(src, ec);
    if (!ec) fs::last_write_time(dst, when, ec);
    // The call resets ec, so a time that could not be set does not keep the permissions from being
    // copied.
    const auto perms = fs::status(src, ec).permissions();
    if (!ec) fs::permissions(dst, perms, fs::perm_options::replace, ec);
}

}  // namespace

// Replaces a file already at the target, which is what putting a backup back relies on. The other
// overload refuses to.
void copy_file_with_dirs(const std::string& src_file, const std::string& dst_file) {
    check_copy_paths(src_file, dst_file);
    kit_step("copy", dst_file);
    const std::error_code ec = platform::copy_file_replacing(src_file, dst_file);
    if (ec) throw HubError("Could not copy " + src_file + " to " + dst_file + " (" + ec.message() + ").");
    give_copy_its_source_marks(src_file, dst_file);
}

void copy_file_with_dirs(const std::string& src_file, const std::string& dst_file, const MadeNote& made,
                         std::string* sha256) {
    // From here the order matters: the source is opened before the target is created, so an
    // unreadable source leaves no empty file behind. A later failure leaves the partly written
    // target where it is; the note given to `made` identifies it.
    check_copy_paths(src_file, dst_file);
    const auto failure = [&](const std::error_code& ec) {
        return HubError("Could not copy " + src_file + " to " + dst_file + " (" + ec.message() + ").");
    };
    // The C calls need not set errno when they fail, so it is zeroed before them, and a zero
    // afterwards is reported as EIO instead of as success.
    const auto last_error = [] { return std::error_code(errno ? errno : EIO, std::generic_category()); };
    kit_step("copy", dst_file);
    errno = 0;
    const OpenFile in(platform::open_c_file(src_file, "rb"));
    if (!in) throw failure(last_error());
    const platform::NewFile created = platform::create_file_new(dst_file);
    if (created.error == std::errc::file_exists)
        throw TargetTakenError("Something else appeared at " + dst_file + " while the hub worked, so it wrote nothing there.");
    if (created.error) throw failure(created.error);
    OpenFile out(created.file);
    // Called while the file is still empty, so that its identity is known before any content is
    // written. The file already has an owner here and is closed if this throws.
    if (made) made(dst_file, created.identity);
    std::optional<BlockDigest> digest;
    if (sha256) digest.emplace();
    // A short read ends the loop. 600,000 bytes arrive as 262,144, 262,144 and 75,712; a file of
    // exactly 262,144 needs a second read of 0 bytes, which is handed on as the last block but not
    // written.
    for (std::size_t i = 0;; ++i) {
        char* const block = digest ? digest->block(i) : copy_block(0);
        errno = 0;
        const std::size_t n = std::fread(block, 1, COPY_CHUNK, in.get());
        // A read error also gives a short count, and without this test it would pass for the end
        // of the file.
        if (n < COPY_CHUNK && std::ferror(in.get())) throw failure(last_error());
        // The block goes to the digest before it is written: both only read it, so they can work
        // on it at the same time.
        if (digest) digest->hand(i, n, n < COPY_CHUNK);
        if (n && std::fwrite(block, 1, n, out.get()) != n) throw failure(last_error());
        if (i == 0) {
            // Pushes the first block out of the C library's buffer, so the step below is reached
            // with those bytes already in the file.
            if (std::fflush(out.get()) != 0) throw failure(last_error());
            kit_step("copy: fill", dst_file);
        }
        if (n < COPY_CHUNK) break;
    }
    errno = 0;
    // Buffered bytes may reach the disk only now, so a full disk can first show here. release()
    // keeps the deleter from closing the file a second time.
    if (std::fclose(out.release()) != 0) throw failure(last_error());
    // What CopyFileW would have carried over on Windows: the hidden and system attributes.
    platform::copy_file_attributes(src_file, dst_file);
    // Must follow the close, because a late write would replace the copied modification time.
    give_copy_its_source_marks(src_file, dst_file);
    // Set only after everything else has succeeded. The digest covers the bytes read from the
    // source; the target is not read back.
    if (digest) *sha256 = digest->hex();
}

ValidationResult validate_write_access(const std::string& game_root) {
    if (game_root.empty()) return {false, "No game folder was given."};
    try {
        const fs::path test = long_path_form(to_path(game_root) / WRITE_TEST_FILE);
        {
            errno = 0;
            std::ofstream out(test, std::ios::binary | std::ios::trunc);
            // Saved at once, before another call can change it. The stream need not set errno,
            // hence the plain text used when it is 0.
            const int open_errno = errno;
            if (!out) {
                const std::string why = open_errno ? std::strerror(open_errno) : "cannot be written";
                return {false, why + ": " + path_utf8(test)};
            }
            out << "test";
            // Closing flushes the few buffered bytes, so a write that fails only then is still
            // caught. The file must also be closed before Windows will delete it.
            out.close();
            if (!out) return {false, "The test file could not be written: " + path_utf8(test)};
        }
        std::error_code ec;
        fs::remove(test, ec);
        // A folder where files can be made but not deleted fails the test too.
        if (ec) return {false, ec.message() + ": " + path_utf8(test)};
        return {true, ""};
    } catch (const std::exception& e) {
        return {false, user_failure_text(e)};
    }
}

std::pair<std::string, std::string> runtime_choice_to_files(const std::string& runtime_choice) {
    if (runtime_choice == "OpenXR") return {OPENXR_DLL, OPENVR_DLL};
    return {OPENVR_DLL, OPENXR_DLL};
}

std::string detect_runtime_layout(const std::string& game_root) {
    try {
        if (game_root.empty()) return RUNTIME_LAYOUT_NOT_INSTALLED;
        const fs::path root = to_path(game_root);
        std::error_code ec;
        if (!fs::is_directory(root, ec)) return RUNTIME_LAYOUT_NOT_INSTALLED;
        const bool vr = path_is_file(root / OPENVR_DLL);
        const bool xr = path_is_file(root / OPENXR_DLL);
        if (vr && xr) return RUNTIME_LAYOUT_MIXED;
        if (vr) return RUNTIME_LAYOUT_OPENVR;
        if (xr) return RUNTIME_LAYOUT_OPENXR;
        // Backup is looked at only when the root holds neither library, so copies kept there do
        // not affect the answer for an active one.
        const fs::path backup = root / "Backup";
        if (path_is_file(backup / OPENVR_DLL) || path_is_file(backup / OPENXR_DLL)) return RUNTIME_LAYOUT_NONE_ACTIVE;
    } catch (...) {
        note_ignored_failure();
    }
    return RUNTIME_LAYOUT_NOT_INSTALLED;
}

std::string safe_join_relative(const std::string& base_dir, const std::string& rel_path) {
    if (base_dir.empty() || rel_path.empty()) return {};
    try {
        const MemberCheck check = check_archive_member_name(rel_path, base_dir);
        // A path that comes out as the base folder itself is refused, so that a caller about to
        // replace or remove a file is not handed the whole folder. Callers must test for the empty
        // answer.
        if (!check.safe() || check.target == normalize_path(base_dir)) return {};
        return check.target;
    } catch (...) {
        return {};
    }
}

// For callers with no use for the list of folders that could not be removed.
void cleanup_empty_dirs_for_new_files(const std::string& game_root, const std::vector<std::string>& rel_paths) {
    remove_empty_dirs_for_new_files(game_root, rel_paths);
}

std::vector<FolderRemovalFailure> remove_empty_dirs_for_new_files(const std::string& game_root,
                                                                  const std::vector<std::string>& rel_paths) {
    std::vector<FolderRemovalFailure> failures;
    if (game_root.empty()) return failures;
    try {
        // Deepest first; ties in a fixed order so the result does not depend on the list order.
        std::map<std::pair<std::size_t, std::string>, fs::path, std::greater<>> folders;
        const fs::path root = to_path(game_root);
        for (const std::string& rel : rel_paths) {
            if (safe_join_relative(game_root, rel).empty()) continue;
            std::vector<std::string> parts = split_path_components(rel);
            // A "." would count as a level of its own and spoil the depths that the removal order
            // rests on.
            std::erase(parts, std::string("."));
            fs::path acc;
            // Stops before the file name. "a/b/c.txt" gives (1, "a") and (2, "a/b"); the map
            // yields the second first, so "a" may be empty by its turn. The game folder itself is
            // not entered, and a folder shared by several files is entered once.
            for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
                acc /= to_path(parts[i]);
                folders.emplace(std::make_pair(i + 1, path_utf8(acc)), acc);
            }
        }
        for (const auto& [key, rel_dir] : folders) {
            const fs::path p = long_path_form(root / rel_dir);
            if (!is_real_folder(p)) continue;
            std::error_code ec;
            // A folder that still holds something, or cannot be read, is passed over without
            // counting as a failure. Only an empty folder that will not go is reported.
            if (!fs::is_empty(p, ec) || ec) continue;
            remove_one_path(path_utf8(p), ec);
            if (ec) failures.push_back({path_utf8(rel_dir), ec.message()});
        }
    } catch (...) {
        // Failures gathered before the exception are still returned.
        note_ignored_failure();
    }
    return failures;
}

void remove_file_or_dir(const std::string& path, std::vector<std::string>& removed_items,
                        std::vector<std::string>& failed_items) {
    if (path.empty()) return;
    try {
        const fs::path p = to_path(path);
        const fs::file_type type = file_type_no_follow(p);
        // A path with nothing there goes into neither list, so the two together may be shorter
        // than what was asked for.
        if (type == fs::file_type::not_found || type == fs::file_type::none) return;
        std::error_code err;
        if (type == fs::file_type::directory) {
            // Checked for real folders only; a link to a protected folder may go, as just the link
            // is removed.
            if (is_protected_folder(path)) {
                failed_items.push_back(path + " (Refusing to remove a protected folder.)");
                return;
            }
            remove_tree_no_follow(p, err);
        } else if (type == fs::file_type::regular && platform::file_in_use(path)) {
            failed_items.push_back(path + " (" + FILE_IN_USE_REASON + ")");
            return;
        } else {
            remove_one_path(path, err);
        }
        // For a folder this is the first error of the whole walk, so a tree that was only partly
        // removed is listed as failed.
        if (err) failed_items.push_back(path + " (" + err.message() + ")");
        else removed_items.push_back(path);
    } catch (const std::exception& e) {
        failed_items.push_back(path + " (" + user_failure_text(e) + ")");
    }
}

}  // namespace hub
