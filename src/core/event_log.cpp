/*
 * Turns an event into one line of text and appends it to the hub's log file. append_event_log
 * takes the current time, has format_event_line join the timestamp, action, game key and details
 * with " | ", and writes the result under a mutex that the process's threads share. Values go
 * through event_value_text, which calls itself for lists and maps. Logging reports failure by its
 * return value, so a caller is not interrupted by it.
 */
#include "core/event_log.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <mutex>
#include <vector>

#include "core/app_paths.h"
#include "core/clock.h"
#include "core/fs_util.h"
#include "platform/platform.h"

namespace hub {

namespace {

std::mutex g_log_mutex;

constexpr const char* LINE_BREAK = platform::NATIVE_LINE_BREAK;

// A text inside a list or map: single quotes with backslashes doubled, or double
// quotes when that avoids escaping a single quote.
std::string quoted_text(const std::string& s) {
    // The text it's becomes "it's" in double quotes, while a'b"c, holding both kinds, becomes
    // 'a\'b"c' in single ones.
    const bool has_single = s.find('\'') != std::string::npos;
    const bool has_double = s.find('"') != std::string::npos;
    const char quote = (has_single && !has_double) ? '"' : '\'';
    std::string out(1, quote);
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == quote) out += "\\'";  // only reached with both quote kinds present
        else out += c;
    }
    out += quote;
    return out;
}

std::string float_text(double d) {
    // nlohmann writes null for NaN and the infinities, so they are named here before dump is
    // reached.
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    // nlohmann writes the shortest form that reads back to the same double.
    return Json(d).dump();
}

// Whether details that are not a map add an item at all.
bool is_empty_value(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return true;
        case Json::value_t::boolean: return !v.get<bool>();
        case Json::value_t::string: return v.get_ref<const std::string&>().empty();
        case Json::value_t::array:
        case Json::value_t::object: return v.empty();
        case Json::value_t::number_integer: return v.get<std::int64_t>() == 0;
        case Json::value_t::number_unsigned: return v.get<std::uint64_t>() == 0;
        case Json::value_t::number_float: return v.get<double>() == 0.0;
        default: return false;
    }
}

// Each event stays on one line: a line break inside an item becomes \r or \n.
std::string one_line(const std::string& item) {
    std::string out;
    out.reserve(item.size());
    for (char c : item) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

}  // namespace

std::string format_event_timestamp(std::optional<double> epoch_seconds) {
    double ts = 0;
    if (epoch_seconds && std::isfinite(*epoch_seconds)) {
        // Floor and not a plain cast, which rounds towards zero: -0.5 belongs to second -1, not 0.
        // A NaN or infinite time is replaced by the current one.
        ts = std::floor(*epoch_seconds);
    } else {
        ts = std::floor(now_epoch());
    }
    const std::time_t t = std::time_t(ts);
    std::tm tm{};
    const bool ok = platform::local_time(t, tm);
    if (!ok) return "0000-00-00 00:00:00";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::string event_value_text(const Json& value, bool nested) {
    switch (value.type()) {
        case Json::value_t::string: {
            const auto& s = value.get_ref<const std::string&>();
            // Only a text at the top level stays bare: C:\Mods is written as it is, but inside a
            // list it becomes 'C:\\Mods'.
            return nested ? quoted_text(s) : s;
        }
        case Json::value_t::boolean: return value.get<bool>() ? "True" : "False";
        case Json::value_t::null: return "None";
        case Json::value_t::number_integer: return std::to_string(value.get<std::int64_t>());
        case Json::value_t::number_unsigned: return std::to_string(value.get<std::uint64_t>());
        case Json::value_t::number_float: return float_text(value.get<double>());
        case Json::value_t::array: {
            std::string out = "[";
            bool first = true;
            for (const auto& item : value) {
                if (!first) out += ", ";
                first = false;
                // Whatever sits inside a list or map is nested, so its texts are quoted and a
                // comma within one cannot pass for a separator.
                out += event_value_text(item, true);
            }
            return out + "]";
        }
        case Json::value_t::object: {
            std::string out = "{";
            bool first = true;
            for (const auto& [key, item] : value.items()) {
                if (!first) out += ", ";
                first = false;
                out += quoted_text(key) + ": " + event_value_text(item, true);
            }
            return out + "}";
        }
        default: return value.dump();
    }
}

std::string format_event_line(const std::string& timestamp, const std::string& action, const std::string& game_key,
                              const Json& details) {
    std::vector<std::string> items;
    items.push_back("[" + timestamp + "]");
    items.push_back(action);
    if (!game_key.empty()) items.push_back(game_key);
    if (details.is_object()) {
        std::vector<const std::string*> names;
        // The pointers refer to the keys inside `details`, which outlives this list, so no key is
        // copied for the sort.
        for (auto it = details.begin(); it != details.end(); ++it) names.push_back(&it.key());
        // Byte order of UTF-8 is the order of the character codes.
        std::sort(names.begin(), names.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
        for (const std::string* name : names) {
            const Json& v = details.at(*name);
            // With {"b": 0, "a": "x", "c": null} the items added are a=x and b=0: sorted by name,
            // zero kept, null left out.
            if (v.is_null() || (v.is_string() && v.get_ref<const std::string&>().empty())) continue;
            items.push_back(*name + "=" + event_value_text(v));
        }
    } else if (!is_empty_value(details)) {
        items.push_back(event_value_text(details));
    }
    std::string line;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) line += " | ";
        // Applied to each item, action and game key included, so no part of an event can start a
        // new line in the log.
        line += one_line(items[i]);
    }
    return line;
}

bool append_event_log(const std::string& action, const std::string& game_key, const Json& details) {
    try {
        // The line is complete before the lock is taken, so the lock covers only opening, writing
        // and closing the file.
        const std::string line = format_event_line(format_event_timestamp(), action, game_key, details) + LINE_BREAK;
        const std::string path = event_log_path();
        std::lock_guard<std::mutex> lock(g_log_mutex);
        // Binary mode writes LINE_BREAK as it stands; text mode on Windows would put another \r
        // before its \n. Append mode keeps earlier events.
        std::ofstream out(to_path(path), std::ios::binary | std::ios::app);
        if (!out) return false;
        out.write(line.data(), std::streamsize(line.size()));
        // Closed by hand because buffered bytes may reach the disk only now; a failure at this
        // point, such as a full drive, still shows in the result below.
        out.close();
        return !out.fail();
    } catch (...) {
        return false;
    }
}

}  // namespace hub
