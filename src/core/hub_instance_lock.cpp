#include "core/hub_instance_lock.h"

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "platform/platform.h"

namespace hub {
namespace {

std::mutex g_hub_lock_mutex;
std::string g_hub_lock_folder;  // "" while none is held
std::intptr_t g_hub_lock_handle = -1;
bool g_hub_lock_when_asked = false;

// The process id a holder wrote into the lock file; 0 when it cannot be read (yet).
long hub_lock_holder_in(const std::string& file) {
    std::FILE* f = platform::open_c_file(file, "rb");
    if (!f) return 0;
    char text[32] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    long pid = 0;
    for (std::size_t i = 0; i < n && std::isdigit(static_cast<unsigned char>(text[i])) && pid < 100000000; ++i)
        pid = pid * 10 + (text[i] - '0');
    return pid;
}

// Empty, or a process id and a line end: what a hub writes into its lock file.
bool hub_lock_file_is_ours(const std::string& file) {
    const platform::FileIdentity id = platform::file_identity(file);
    if (!id.found || id.folder || id.links != 1 || id.size > 24) return false;
    std::FILE* f = platform::open_c_file(file, "rb");
    if (!f) return false;
    char text[32] = {};
    const std::size_t n = std::fread(text, 1, sizeof text, f);
    std::fclose(f);
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])) && text[i] != '\n' && text[i] != '\r') return false;
    return true;
}

// With g_hub_lock_mutex held.
void release_hub_lock_held() {
    if (g_hub_lock_handle != -1) platform::release_file_lock(g_hub_lock_handle);
    g_hub_lock_handle = -1;
    g_hub_lock_folder.clear();
}

// What stands at the lock's name and what the user can do about it; "" when it is a plain file
// the hub may use. Windows opens neither a read-only file nor a folder for writing and says only
// "Access denied", so both are told apart here, and off Windows alike.
std::string hub_lock_obstacle(const std::string& file) {
    // Said under "ORVANDEL'S VR HUB could not start."
    const std::string what =
        file + " is the file that keeps a second copy of the hub from working in its data folder at the same time, ";
    const std::string when = " Do this while no copy of the hub runs; the hub makes the file again.";
    if (platform::is_link_path(file))
        return what + "and it is a link that another program made there, which the hub never writes through. "
                      "Remove the link (what it leads to stays)." + when;
    if (is_real_folder(to_path(file)))
        return what + "but a folder of that name stands there, which another program made. Remove the folder " + file +
               " (move what it holds elsewhere first if you need it)." + when;
    if (platform::file_is_read_only(file))
        return what + "but it is read-only. Clear its read-only mark (in Windows: right-click it, Properties, "
                      "untick Read-only) or delete the file." + when;
    return {};
}

// With g_hub_lock_mutex held. True when this process holds the lock of `folder` now.
bool take_hub_lock_of(const std::string& folder, long& holder) {
    if (!g_hub_lock_folder.empty() && same_path(g_hub_lock_folder, folder)) return true;
    const std::string file = path_utf8(to_path(folder) / HUB_LOCK_FILE);
    if (const std::string obstacle = hub_lock_obstacle(file); !obstacle.empty()) throw HubError(obstacle);
    const platform::FileLock lock = platform::take_file_lock(file);
    if (lock.outcome == platform::FileLockOutcome::HeldElsewhere) {
        holder = hub_lock_holder_in(file);
        return false;
    }
    if (lock.outcome != platform::FileLockOutcome::Taken) {
        // Made so a moment ago, between the look and the open.
        if (const std::string obstacle = hub_lock_obstacle(file); !obstacle.empty()) throw HubError(obstacle);
        throw HubError("The hub could not open " + file + ", which keeps a second copy of the hub from working "
                       "in its data folder at the same time: " + lock.error +
                       ". If another program made that file, remove it while no copy of the hub runs.");
    }
    release_hub_lock_held();
    g_hub_lock_handle = lock.handle;
    g_hub_lock_folder = folder;
    // Only a second start's bringing this window forward needs it. A file made before this
    // start is written over only when it holds what a hub writes there (a process id).
    if ((lock.created || hub_lock_file_is_ours(file)) &&
        !platform::write_locked_file(lock.handle, std::to_string(platform::process_id()) + "\n"))
        note_ignored_failure();
    return true;
}

}  // namespace

HubLockAttempt take_hub_lock(int wait_ms) {
    const std::string folder = app_data_dir();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    while (true) {
        HubLockAttempt attempt;
        {
            std::lock_guard<std::mutex> lock(g_hub_lock_mutex);
            attempt.taken = take_hub_lock_of(folder, attempt.holder);
        }
        if (attempt.taken || std::chrono::steady_clock::now() >= deadline) return attempt;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void release_hub_lock() {
    std::lock_guard<std::mutex> lock(g_hub_lock_mutex);
    release_hub_lock_held();
}

bool hub_lock_held() {
    try {
        const std::string folder = app_data_dir();
        std::lock_guard<std::mutex> lock(g_hub_lock_mutex);
        if (!g_hub_lock_folder.empty() && same_path(g_hub_lock_folder, folder)) return true;
        long holder = 0;
        return g_hub_lock_when_asked && take_hub_lock_of(folder, holder);
    } catch (...) {
        note_ignored_failure();
        return false;
    }
}

void require_hub_lock() {
    if (!hub_lock_held())
        throw HubError("The hub cannot record this work: this copy of ORVANDEL'S VR HUB does not hold its data "
                       "folder, which another copy may be using. Close every copy of the hub and start it again.");
}

void take_hub_lock_when_asked_for_testing(bool on) {
    std::lock_guard<std::mutex> lock(g_hub_lock_mutex);
    g_hub_lock_when_asked = on;
}

}  // namespace hub
