#include "win_test_env.h"

#include <fstream>
#include <random>
#include <sstream>

#include "core/fs_util.h"
#include "platform/platform.h"

namespace hub::wintest {

namespace fs = std::filesystem;

void WinTest::SetUp() {
    std::random_device rd;
    const fs::path base = fs::temp_directory_path();
    for (int i = 0; i < 100 && root_.empty(); ++i) {
        const fs::path p = base / ("orvandel-wine-" + std::to_string(rd()));
        if (fs::create_directory(p)) root_ = path_utf8(p);
    }
    ASSERT_FALSE(root_.empty());
    for (const std::string& dir : {local_app_data(), roaming_app_data(), profile()}) fs::create_directories(to_path(dir));
    set_env("LOCALAPPDATA", local_app_data());
    set_env("APPDATA", roaming_app_data());
    set_env("USERPROFILE", profile());
    for (const char* seam : {"ORVANDEL_HUB_REGISTRY_FILE", "ORVANDEL_HUB_TEST_ORIGIN", "ORVANDEL_HUB_LAUNCH_LOG"})
        set_env(seam, std::nullopt);
    platform::reload_seams();
}

void WinTest::TearDown() {
    platform::stop_recording_for_testing();
    for (const auto& [name, value] : saved_env_) {
        if (value) platform::set_env(name, *value);
        else platform::unset_env(name);
    }
    saved_env_.clear();
    platform::reload_seams();
    std::error_code ec;
    if (!root_.empty()) {
        // Read-only files left by a test would block the removal.
        for (auto it = fs::recursive_directory_iterator(to_path(root_), ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
        fs::remove_all(to_path(root_), ec);
    }
}

std::string WinTest::at(const std::string& rel) const { return path_utf8((to_path(root_) / to_path(rel)).make_preferred()); }

void WinTest::set_env(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_env_.count(name)) saved_env_[name] = platform::get_env(name);
    if (value) platform::set_env(name, *value);
    else platform::unset_env(name);
}

std::string echo_child() {
    return path_utf8(to_path(platform::executable_path()).parent_path() / "hub-echo-child.exe");
}

void write_file(const std::string& path, const std::string& bytes) {
    const fs::path p = to_path(path);
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
    std::ifstream in(to_path(path), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(to_path(path), ec);
}

}  // namespace hub::wintest
