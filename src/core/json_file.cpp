/*
 * Reads JSON files into optionals and saves text by writing a temporary file beside the target and
 * renaming it over the old one. Reading answers nullopt for whatever goes wrong, while saving
 * throws HubError and leaves the old file in place. Each save enters its temporary's name in a
 * shared set until the rename or removal is over. The two clean-up functions recognise leftovers
 * by the form of their name and consult that set, so they pass over saves this process is still
 * making.
 */
#include "core/json_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <system_error>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/kit_step.h"
#include "core/write_guard.h"
#include "platform/platform.h"
#include "core/writers/json_file.h"
#include "core/writers/mod_files.h"

namespace hub {

namespace {

std::atomic<unsigned> g_temp_counter{0};

// The temporary files of this process's saves between their create and their rename, by name
// (the counter makes each name this process's alone): no clean-up takes one while it may still
// be renamed over its record.
std::mutex g_saves_in_flight_mutex;
std::set<std::string> g_saves_in_flight;

// Keeps a name in the set for as long as the object lives; the destructor takes it out on a throw
// as well. Copying is barred because the first copy destroyed would unlist a save still running.
class SaveInFlight {
public:
    explicit SaveInFlight(std::string name) : name_(std::move(name)) {
        std::lock_guard<std::mutex> lock(g_saves_in_flight_mutex);
        g_saves_in_flight.insert(name_);
    }
    ~SaveInFlight() {
        std::lock_guard<std::mutex> lock(g_saves_in_flight_mutex);
        g_saves_in_flight.erase(name_);
    }
    SaveInFlight(const SaveInFlight&) = delete;
    SaveInFlight& operator=(const SaveInFlight&) = delete;

private:
    std::string name_;
};

bool save_in_flight(const std::string& temp_name) {
    std::lock_guard<std::mutex> lock(g_saves_in_flight_mutex);
    return g_saves_in_flight.count(temp_name) != 0;
}

// errno holds POSIX numbers, which generic_category reads; system_category would take them for
// Win32 codes on Windows.
std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

// A name beside the target that no other save (thread or process) uses at the same time.
fs::path temp_name_for(const fs::path& target) {
    // For settings.json, process 4120 and the third save this gives "settings.json.tmp-4120-3".
    // is_save_temp_name parses this form, so the two must change together.
    const long pid = platform::process_id();
    const std::string suffix = ".tmp-" + std::to_string(pid) + "-" + std::to_string(++g_temp_counter);
    fs::path tmp = target;
    // += extends the file name itself, where / would name a child of the target. Staying in the
    // same folder keeps the rename on one volume.
    tmp += to_path(suffix);
    return tmp;
}

// Writes the bytes and forces them to the disk before the rename, so the file
// that takes the old one's place is complete.
void write_durably(const fs::path& p, const std::string& bytes) {
    FILE* f = platform::open_c_file(path_utf8(p), "wb");
    if (!f) throw HubError("could not open " + path_utf8(p) + " for writing: " + errno_text(errno));
    // errno is copied right after the call that failed, before a later call can overwrite it. Each
    // step runs only if the ones before it succeeded.
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    int err = ok ? 0 : errno;
    if (ok && std::fflush(f) != 0) { ok = false; err = errno; }
    if (ok && !platform::sync_c_file(f)) { ok = false; err = errno; }
    // Closes on failure too, so the handle is not leaked. An error from closing counts only when
    // nothing failed earlier, so the first cause is the one reported.
    if (std::fclose(f) != 0 && ok) { ok = false; err = errno; }
    if (!ok) throw HubError("could not write " + path_utf8(p) + ": " + errno_text(err));
}

// Brackets outside strings, counted without parsing, so a hostile file costs no recursion.
bool nesting_exceeds(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool in_string = false, escaped = false;
    for (const char c : text) {
        if (in_string) {
            // An escaped character is skipped whatever it is: in "a\"[" the escaped quote leaves
            // the string open, so the bracket is not counted.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // A depth equal to the limit still passes; the next opening bracket is refused.
            if (++depth > limit) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The test for depth above zero keeps a stray closing bracket from wrapping the
            // unsigned count. Such text is left for the parser to refuse.
            --depth;
        }
    }
    return false;
}

bool all_digits(std::string_view s) {
    // Empty counts as no number, so a name like "x.tmp--5", with nothing before the dash, is not
    // taken for a save's temporary.
    if (s.empty()) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::optional<Json> parse_json_text(std::string_view text) {
    try {
        if (nesting_exceeds(text, MAX_JSON_NESTING)) return std::nullopt;
        // The parser refuses invalid UTF-8 in strings as it refuses bad syntax.
        Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
        // With exceptions off, the parser reports bad text as a discarded value. The text "null"
        // is valid and comes back as a filled optional holding null.
        if (value.is_discarded()) return std::nullopt;
        return value;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<Json> read_json_file(const std::string& path) {
    try {
        const fs::path p = to_path(path);
        std::error_code ec;
        if (!fs::is_regular_file(p, ec)) return std::nullopt;
        std::ifstream in(p, std::ios::binary);
        if (!in) return std::nullopt;
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) return std::nullopt;
        return parse_json_text(text);
    } catch (...) {
        return std::nullopt;
    }
}

// The default stands in only when the file could not be read or parsed; a file that holds null
// yields null.
Json load_json_file(const std::string& path, const Json& default_value) {
    std::optional<Json> value = read_json_file(path);
    return value ? std::move(*value) : default_value;
}

std::string dump_hub_json(const Json& data) {
    try {
        return data.dump(2, ' ', /*ensure_ascii=*/true);
    } catch (const nlohmann::json::exception& e) {
        throw HubError(std::string("A value cannot be written as JSON: ") + e.what());
    }
}

// The dump is complete before the disk is touched, so a value that cannot be written leaves the
// folder and the old file as they were.
void save_json_file(const std::string& path, const Json& data) { save_text_file(path, dump_hub_json(data)); }

void save_text_file(const std::string& path, const std::string& text) {
    const fs::path target = to_path(path);
    try {
        const fs::path parent = target.parent_path();
        // A bare file name has no parent, so there is no folder to make.
        if (!parent.empty()) safe_makedirs(path_utf8(parent));
        const fs::path tmp = long_path_form(temp_name_for(target));
        // Entered before the file is created, so a clean-up that sees the file also finds its
        // name. It is declared outside the inner try, so it outlives both the rename and the
        // removal in the catch.
        const SaveInFlight in_flight(path_utf8(tmp.filename()));
        try {
            kit_step("write", path_utf8(tmp));
            write_durably(tmp, text);
            kit_step("rename", path);
            // Replaces an existing file in one step (MoveFileEx with replace on Windows).
            std::error_code ec;
            fs::rename(tmp, target, ec);
            if (ec) throw HubError("the new copy could not take the old one's place (" + ec.message() + ")");
        } catch (...) {
            std::error_code ec;
            // The error code is ignored on purpose: the failure that led here is the one to
            // rethrow, and the temporary may not even have been created.
            fs::remove(tmp, ec);
            throw;
        }
    } catch (const HubError& e) {
        throw HubError("Could not save " + path + ": " + e.what());
    } catch (const std::exception& e) {
        throw HubError("Could not save " + path + ": " + user_failure_text(e));
    }
}

bool is_save_temp_name(std::string_view name) {
    // "<target name>.tmp-<pid>-<counter>", as temp_name_for makes it.
    const std::size_t mark = name.rfind(".tmp-");
    if (mark == std::string_view::npos || mark == 0) return false;
    const std::string_view rest = name.substr(mark + 5);
    const std::size_t dash = rest.find('-');
    // For "settings.json.tmp-4120-3" the rest is "4120-3", split at its first dash into 4120 and
    // 3. A second dash falls into the counter part and fails the digit test.
    return dash != std::string_view::npos && all_digits(rest.substr(0, dash)) && all_digits(rest.substr(dash + 1));
}

std::vector<std::string> remove_stale_save_temps(const std::string& dir, std::chrono::seconds min_age) {
    std::vector<std::string> removed;
    try {
        std::error_code ec;
        const auto now = fs::file_time_type::clock::now();
        for (const fs::path& entry : folder_entries(to_path(dir), ec)) {
            std::error_code e;
            if (!is_real_file(entry)) continue;
            const std::string name = path_utf8(entry.filename());
            if (!is_save_temp_name(name) || save_in_flight(name)) continue;
            const auto written = fs::last_write_time(entry, e);
            // The set of running saves knows only this process, so age is what spares a temporary
            // another process is writing. A time stamp in the future gives a negative age and, for
            // a minimum of zero or more, the file stays.
            if (e || now - written < min_age) continue;
            // remove answers false when the file was already gone, so only files this call deleted
            // are listed.
            if (fs::remove(entry, e) && !e) removed.push_back(path_utf8(entry));
        }
    } catch (...) {
        note_ignored_failure();
    }
    return removed;
}

// No age is asked for here, so the caller must know that no other process is saving in `dir`.
// `record_named` gets the target's name, "settings.json" for "settings.json.tmp-4120-3", as a view
// that is valid only during the call.
std::vector<std::string> remove_cut_off_saves(const std::string& dir,
                                              const std::function<bool(std::string_view)>& record_named,
                                              std::vector<std::string>* failed) {
    std::vector<std::string> removed;
    try {
        std::error_code ec;
        for (const fs::path& entry : folder_entries(to_path(dir), ec)) {
            const std::string name = path_utf8(entry.filename());
            if (!is_save_temp_name(name) || !record_named(std::string_view(name).substr(0, name.rfind(".tmp-"))) ||
                !is_real_file(entry) || save_in_flight(name))
                continue;
            std::error_code e;
            // Plain removal, as for the stale saves above: a save's temporary is never read-only,
            // and the fuzz targets link this file without the kit's writers.
            fs::remove(entry, e);
            // Only the error code is looked at, so a file that vanished in the meantime counts as
            // removed. Failures take the form "<path> (<error>)", the form interrupted_item_path
            // cuts apart.
            if (!e)
                removed.push_back(path_utf8(entry));
            else if (failed)
                failed->push_back(path_utf8(entry) + " (" + e.message() + ")");
        }
    } catch (...) {
        note_ignored_failure();
    }
    return removed;
}

}  // namespace hub
