// One hub at a time. The program holds the system's lock on a file in its data folder for its
// whole life (the system lets go of it when the process ends, a crash too). The start-up pass and
// the work journal act only while this process holds the lock of the data folder in use, so a
// second hub never finishes, nor records, work the first one is doing.
#pragma once
#include <string>

namespace hub {

// "<app data>/hub.lock": holds the holder's process id, so a second start can find its window.
inline constexpr const char* HUB_LOCK_FILE = "hub.lock";
// What a second start says before it ends.
inline constexpr const char* HUB_ALREADY_RUNNING_TEXT = "ORVANDEL'S VR HUB is already running.";
// Given by a hub to the updated copy it starts before it closes: that copy waits for the old one
// to let go of the lock instead of ending at once.
inline constexpr const char* AFTER_HUB_UPDATE_ARGUMENT = "--after-hub-update";

struct HubLockAttempt {
    bool taken = false;
    long holder = 0;  // not taken: the process id the holder wrote into the lock file, 0 when unknown
};

// Takes the lock of the data folder in use now (app_data_dir()) and writes this process's id into
// its file; held until release_hub_lock() or the end of the process. Answers not taken when
// another process holds it, at once or after trying for `wait_ms`. Raises HubError when the data
// folder or the lock file cannot be made.
HubLockAttempt take_hub_lock(int wait_ms = 0);
void release_hub_lock();
// Whether this process holds the lock of the data folder in use now. Never raises.
bool hub_lock_held();
// Raises HubError unless hub_lock_held().
void require_hub_lock();

// Test switch: while on, hub_lock_held() takes the lock of the data folder in use when no process
// holds it (each test has a data folder of its own, which most never write in).
void take_hub_lock_when_asked_for_testing(bool on);

}  // namespace hub
