/*
 * Keeps the times of past checks as JSON lists in the hub state, one key per kind of check, and
 * works out from them how long the next check has to wait. Reading cleans a list, pruning builds
 * on the reading and stores the result, and both recording and the wait start with a prune.
 * Nothing here blocks a check: the caller asks for the wait before it, records after it and saves
 * the state.
 */
#include "core/release_limiter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "core/clock.h"
#include "core/fs_util.h"

namespace hub {

namespace {

// Allowance for a clock that differs a little; anything further ahead is dropped.
constexpr double FUTURE_ALLOWANCE_SECONDS = 60.0;

std::optional<double> as_number(const Json& v) {
    if (v.is_number()) return v.get<double>();
    if (!v.is_string()) return std::nullopt;
    std::string_view s = trim_whitespace(v.get_ref<const std::string&>());
    // std::from_chars accepts a minus sign but no leading plus, so that is taken off first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double d = 0.0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    // The whole text must be used up: "12x" is no number, although its start would parse.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return d;
}

void store(HubState& state, const std::string& key, const std::vector<double>& history) {
    Json list = Json::array();
    for (double t : history) list.push_back(t);
    state.json()[key] = std::move(list);
}

}  // namespace

std::vector<double> get_check_history(const HubState& state, const std::string& key, std::optional<double> now) {
    const double t_now = now.value_or(now_epoch());
    std::vector<double> out;
    const Json& data = state.json();
    const auto it = data.find(key);
    if (it == data.end() || !it->is_array()) return out;
    for (const Json& entry : *it) {
        const std::optional<double> t = as_number(entry);
        // NaN fails both comparisons and is dropped with the rest.
        if (t && *t > 0.0 && *t <= t_now + FUTURE_ALLOWANCE_SECONDS) out.push_back(*t);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<double> prune_check_history(HubState& state, const std::string& key, std::optional<double> now) {
    const double t_now = now.value_or(now_epoch());
    std::vector<double> kept;
    for (double t : get_check_history(state, key, t_now)) {
        // Strictly less: an entry exactly 3600 s old no longer counts. One slightly in the future
        // gives a negative age and stays.
        if (t_now - t < RELEASE_CHECK_WINDOW_SECONDS) kept.push_back(t);
    }
    store(state, key, kept);
    return kept;
}

void record_release_check(HubState& state, const std::string& key, std::optional<double> now) {
    // Fixed once, so the prune and the new entry use the same moment.
    const double t_now = now.value_or(now_epoch());
    std::vector<double> history = prune_check_history(state, key, t_now);
    history.push_back(t_now);
    std::sort(history.begin(), history.end());
    store(state, key, history);
}

std::int64_t get_release_check_remaining_seconds(HubState& state, const std::string& key, std::optional<double> now) {
    const double t_now = now.value_or(now_epoch());
    const std::vector<double> history = prune_check_history(state, key, t_now);
    if (history.size() < static_cast<std::size_t>(RELEASE_CHECKS_PER_WINDOW)) return 0;
    // The seventh newest entry decides, because once it leaves the window only six remain. With
    // nine entries that is index 2.
    const double deciding = history[history.size() - RELEASE_CHECKS_PER_WINDOW];
    // For a deciding time of 1000 and a present time of 4000 this gives 600.
    const double remaining = std::trunc(deciding + RELEASE_CHECK_WINDOW_SECONDS - t_now);
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(remaining));
}

std::string format_remaining_time(std::int64_t seconds) {
    const std::int64_t s = std::max<std::int64_t>(0, seconds);
    const std::int64_t minutes = s / 60;
    const std::int64_t rest = s - 60 * minutes;
    if (minutes == 0) return std::to_string(rest) + " seconds";
    const std::string m = std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
    if (rest == 0) return m;
    return m + " " + std::to_string(rest) + " seconds";
}

}  // namespace hub
