// At most seven successful release checks of one kind in any rolling hour.
// The histories live in the hub state; only the UI thread reads or changes them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/state.h"

namespace hub {

inline constexpr int RELEASE_CHECK_WINDOW_SECONDS = 3600;
inline constexpr int RELEASE_CHECKS_PER_WINDOW = 7;

inline constexpr const char* RELEASE_CHECK_HISTORY_KEY = "release_check_history";
inline constexpr const char* MORLITH_RELEASE_CHECK_HISTORY_KEY = "morlith_release_check_history";
inline constexpr const char* HUB_UPDATE_CHECK_HISTORY_KEY = "hub_update_check_history";

// `now` (epoch seconds) defaults to the current time; tests pass their own.

// The history under `key` as clean ascending epoch times: a value that is not a
// list reads as empty, entries that are not numbers (or numeric text), not above 0
// or more than 60 s in the future are dropped. The state is not changed.
std::vector<double> get_check_history(const HubState& state, const std::string& key,
                                      std::optional<double> now = std::nullopt);
// The clean history limited to the last hour, stored back under `key` and returned.
std::vector<double> prune_check_history(HubState& state, const std::string& key,
                                        std::optional<double> now = std::nullopt);
// Prunes, appends `now`, sorts and stores. The caller saves the state.
void record_release_check(HubState& state, const std::string& key, std::optional<double> now = std::nullopt);
// Whole seconds until the next check of this kind is allowed; 0 when one is allowed now.
// Prunes and stores the history, without saving.
std::int64_t get_release_check_remaining_seconds(HubState& state, const std::string& key,
                                                 std::optional<double> now = std::nullopt);
// "45 seconds", "1 minute", "10 minutes", "12 minutes 30 seconds".
std::string format_remaining_time(std::int64_t seconds);

}  // namespace hub
