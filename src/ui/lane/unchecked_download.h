// The window's half of an unchecked download: a worker that fetched a file with no
// published SHA-256 asks the user here, and waits for the answer.
#pragma once
#include <optional>
#include <string>

#include "core/verified_download.h"

namespace hub {

class LaneHost;

// A consent for download_verified that, on the worker, hands the question to the UI
// thread, shows the file's name, size and SHA-256 with `advice` in a yes/no popup and
// waits. A "Yes" is recorded in the event log with the file's size and SHA-256. When
// the window goes away before answering, the answer is no.
UncheckedFileConsent ask_user_about_unchecked_file(LaneHost& host, const std::optional<std::string>& game_key,
                                                   std::string advice = {});

}  // namespace hub
