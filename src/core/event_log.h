#pragma once
#include <optional>
#include <string>
#include "core/json.h"

namespace hub {
// "2025-06-11 18:00:05" in local time; now when no time is given.
std::string format_event_timestamp(std::optional<double> epoch_seconds = std::nullopt);
// The line append_event_log writes for these items, without the line break.
std::string format_event_line(const std::string& timestamp, const std::string& action,
                              const std::string& game_key, const Json& details);
// Appends one line. Best effort: a failure to write is swallowed (returns false),
// so work already done is never reported as failed because of the log.
bool append_event_log(const std::string& action, const std::string& game_key = {},
                      const Json& details = Json());
// Text form of a value as the log writes it (True/False, shortest floats, quoted items in lists).
std::string event_value_text(const Json& value, bool nested = false);
}  // namespace hub
