/*
 * Loads the hub state from its JSON file, gives typed access to it and saves it whole. A load
 * reads the file, adds the defaults for missing keys and wraps the result in a HubState, whose
 * readers all go through one lookup. The start-up load must come before the first save, because it
 * sets aside a copy of a file that could not be read.
 */
#include "core/state.h"

#include <cmath>
#include <system_error>

#include "core/app_paths.h"
#include "core/event_log.h"
#include "core/fs_util.h"
#include "core/json_file.h"
#include "core/writers/json_file.h"

namespace hub {

// Anything but an object is replaced by {}, so the keyed access in the other methods has an object
// to work on.
HubState::HubState(Json data) : data_(data.is_object() ? std::move(data) : Json::object()) {}

const Json* HubState::find(const std::string& key) const {
    // Tested again although the constructor ensures it, since json() hands out a writable
    // reference through which the type can change. The pointer answered leads into data_ and is
    // good only while that entry stays in place.
    if (!data_.is_object()) return nullptr;
    auto it = data_.find(key);
    return it == data_.end() ? nullptr : &*it;
}

bool HubState::has(const std::string& key) const { return find(key) != nullptr; }

bool HubState::is_null(const std::string& key) const {
    const Json* v = find(key);
    return v == nullptr || v->is_null();
}

bool HubState::get_bool(const std::string& key, bool fallback) const {
    const Json* v = find(key);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

std::string HubState::get_string(const std::string& key, const std::string& fallback) const {
    const Json* v = find(key);
    return v && v->is_string() ? v->get<std::string>() : fallback;
}

std::optional<std::string> HubState::get_optional_string(const std::string& key) const {
    const Json* v = find(key);
    if (v && v->is_string()) return v->get<std::string>();
    return std::nullopt;
}

double HubState::get_number(const std::string& key, double fallback) const {
    const Json* v = find(key);
    return v && v->is_number() ? v->get<double>() : fallback;
}

std::int64_t HubState::get_int(const std::string& key, std::int64_t fallback) const {
    const Json* v = find(key);
    if (!v) return fallback;
    // The library counts unsigned values as integers too, so they are excluded here and get their
    // own range check below.
    if (v->is_number_integer() && !v->is_number_unsigned()) return v->get<std::int64_t>();
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        // A value above INT64_MAX would turn negative in the cast; it answers the fallback
        // instead.
        return u <= std::uint64_t(INT64_MAX) ? std::int64_t(u) : fallback;
    }
    if (v->is_number_float()) {
        // A whole number written as 20.0 (or 20.5) still reads; out-of-range floats do not.
        const double d = std::trunc(v->get<double>());
        // The bounds lie just inside the 64-bit range of about 9.22e18, beyond which the cast is
        // undefined. So -2.7 gives -2, while 1e30 gives the fallback.
        if (std::isfinite(d) && d >= -9.2e18 && d <= 9.2e18) return std::int64_t(d);
    }
    return fallback;
}

Json HubState::get_object(const std::string& key) const {
    const Json* v = find(key);
    return v && v->is_object() ? *v : Json::object();
}

Json HubState::get_array(const std::string& key) const {
    const Json* v = find(key);
    return v && v->is_array() ? *v : Json::array();
}

const Json* HubState::find_in(const std::string& key, const std::string& sub) const {
    const Json* v = find(key);
    if (!v || !v->is_object()) return nullptr;
    auto it = v->find(sub);
    return it == v->end() ? nullptr : &*it;
}

Json& HubState::object_at(const std::string& key) {
    // An absent key is created as null here and becomes {} on the next line, so calling this adds
    // the key even if nothing is written to it.
    Json& v = data_[key];
    if (!v.is_object()) v = Json::object();
    return v;
}

void HubState::set(const std::string& key, Json value) { data_[key] = std::move(value); }

void HubState::erase(const std::string& key) { data_.erase(key); }

namespace {

// Present keys keep whatever they hold, null or another type included.
HubState with_defaults(std::optional<Json> data) {
    // A failed read and JSON of another type both start from {}, which then receives every
    // default.
    Json map = data && data->is_object() ? std::move(*data) : Json::object();
    for (const auto& [key, value] : state_defaults().items()) {
        if (!map.contains(key)) map[key] = value;
    }
    return HubState(std::move(map));
}

// "dunmere_hub_state.unreadable-2025-06-11_18-00-05.json" beside the file, never
// replacing an earlier copy. Answers the copy's path, or "" when none was made.
std::string keep_unreadable_copy(const fs::path& file) {
    std::string stamp = format_event_timestamp();
    for (char& c : stamp) {
        // Windows allows no colon in a file name, so "18:00:05" becomes "18-00-05".
        if (c == ' ') c = '_';
        if (c == ':') c = '-';
    }
    const std::string stem = path_utf8(file.stem()) + ".unreadable-" + stamp;
    const std::string ext = path_utf8(file.extension());
    // The first try has no number, later ones end in "-2" up to "-100"; when all are taken, no
    // copy is made.
    for (int n = 1; n <= 100; ++n) {
        const std::string name = stem + (n == 1 ? std::string() : "-" + std::to_string(n)) + ext;
        const fs::path copy = file.parent_path() / to_path(name);
        std::error_code ec;
        // Looks at the entry itself without following links, so a link to a missing file also
        // counts as taken.
        if (fs::exists(fs::symlink_status(copy, ec))) continue;
        if (fs::copy_file(file, copy, fs::copy_options::none, ec) && !ec) return path_utf8(copy);
        // A file that appeared since the check makes the copy fail, not overwrite, and the next
        // number is tried. Other errors, such as a full disk, would meet the next name as well, so
        // the search ends.
        if (ec != std::errc::file_exists) return {};
    }
    return {};
}

}  // namespace

HubState load_state_from(const std::string& path) { return with_defaults(read_json_file(path)); }

HubState load_state_at_startup(std::string* unreadable_copy) {
    if (unreadable_copy) unreadable_copy->clear();
    const std::string dir = app_data_dir();
    remove_stale_save_temps(dir);
    const fs::path file = to_path(dir) / STATE_FILE;
    std::optional<Json> data = read_json_file(path_utf8(file));
    // Also true for valid JSON that is no object, such as a list, as the defaults would replace it
    // just the same.
    if (!(data && data->is_object())) {
        // The start-up save replaces the file: keep what it held first. An empty file holds nothing.
        std::error_code ec;
        // file_size answers the largest possible number on failure, which passes the > 0 test, so
        // the error code has to be tested after it.
        if (fs::is_regular_file(file, ec) && fs::file_size(file, ec) > 0 && !ec) {
            const std::string copy = keep_unreadable_copy(file);
            // Logged even when the copy failed; "copy" is then empty.
            append_event_log("state_file_unreadable", "", Json{{"path", path_utf8(file)}, {"copy", copy}});
            if (unreadable_copy) *unreadable_copy = copy;
        }
    }
    return with_defaults(std::move(data));
}

HubState load_state() { return load_state_from(state_file_path()); }

void save_state(const HubState& state) { save_json_file(state_file_path(), state.json()); }

}  // namespace hub
