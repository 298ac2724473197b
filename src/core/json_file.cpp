#include "core/json_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "platform/platform.h"

namespace hub {

namespace {

std::atomic<unsigned> g_temp_counter{0};

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

// A name beside the target that no other save (thread or process) uses at the same time.
fs::path temp_name_for(const fs::path& target) {
    const long pid = platform::process_id();
    const std::string suffix = ".tmp-" + std::to_string(pid) + "-" + std::to_string(++g_temp_counter);
    fs::path tmp = target;
    tmp += to_path(suffix);
    return tmp;
}

// Writes the bytes and forces them to the disk before the rename, so the file
// that takes the old one's place is complete.
void write_durably(const fs::path& p, const std::string& bytes) {
    FILE* f = platform::open_c_file(path_utf8(p), "wb");
    if (!f) throw HubError("could not open " + path_utf8(p) + " for writing: " + errno_text(errno));
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    int err = ok ? 0 : errno;
    if (ok && std::fflush(f) != 0) { ok = false; err = errno; }
    if (ok && !platform::sync_c_file(f)) { ok = false; err = errno; }
    if (std::fclose(f) != 0 && ok) { ok = false; err = errno; }
    if (!ok) throw HubError("could not write " + path_utf8(p) + ": " + errno_text(err));
}

}  // namespace

Json load_json_file(const std::string& path, const Json& default_value) {
    try {
        const fs::path p = to_path(path);
        std::error_code ec;
        if (!fs::is_regular_file(p, ec)) return default_value;
        std::ifstream in(p, std::ios::binary);
        if (!in) return default_value;
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) return default_value;
        // The parser refuses invalid UTF-8 in strings as it refuses bad syntax.
        Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
        if (value.is_discarded()) return default_value;
        return value;
    } catch (...) {
        return default_value;
    }
}

std::string dump_hub_json(const Json& data) {
    try {
        return data.dump(2, ' ', /*ensure_ascii=*/true);
    } catch (const nlohmann::json::exception& e) {
        throw HubError(std::string("A value cannot be written as JSON: ") + e.what());
    }
}

void save_json_file(const std::string& path, const Json& data) {
    const std::string text = dump_hub_json(data);
    const fs::path target = to_path(path);
    try {
        const fs::path parent = target.parent_path();
        if (!parent.empty()) safe_makedirs(path_utf8(parent));
        const fs::path tmp = temp_name_for(target);
        try {
            write_durably(tmp, text);
            // Replaces an existing file in one step (MoveFileEx with replace on Windows).
            fs::rename(tmp, target);
        } catch (...) {
            std::error_code ec;
            fs::remove(tmp, ec);
            throw;
        }
    } catch (const HubError& e) {
        throw HubError("Could not save " + path + ": " + e.what());
    } catch (const std::exception& e) {
        throw HubError("Could not save " + path + ": " + e.what());
    }
}

}  // namespace hub
