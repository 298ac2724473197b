/*
 * Builds and takes down the surroundings each Windows test runs in, and gives the tests their file
 * helpers. SetUp makes a temporary root, points the environment below it and then has the platform
 * layer reload; TearDown puts back the values that set_env saved and removes the folders.
 * WinDriveTest adds folders on other drives, named after the same root, so on_drive needs SetUp to
 * have run. The remaining functions write and read files, build stored archives byte by byte, and
 * turn a folder into a map that two snapshots can compare.
 */
#include "win_test_env.h"

#include <windows.h>

#include <fstream>
#include <random>
#include <sstream>

#include "core/fs_util.h"
#include "core/hub_instance_lock.h"
#include "core/kit_step.h"
#include "core/mod_files.h"
#include "core/write_guard.h"
#include "platform/platform.h"
#include "core/writers/mod_files.h"

namespace hub::wintest {

namespace fs = std::filesystem;

namespace {
// Errors land in ec and are not reported, so a folder that cannot be removed does not fail the
// test.
void remove_tree(const std::string& root) {
    std::error_code ec;
    // Read-only files left by a test would block the removal. The hub's own walks, so that no
    // path of the test's reaches Windows past 260 characters in the plain form either.
    for (const fs::path& p : tree_entries_no_follow(to_path(root)))
        fs::permissions(p, fs::perms::owner_write, fs::perm_options::add, ec);
    remove_tree_no_follow(to_path(root), ec);
}
}  // namespace

void WinTest::SetUp() {
    std::random_device rd;
    const fs::path base = fs::temp_directory_path();
    // create_directory returns false for a folder that is already there, so a taken name leads to
    // another random number, up to 100 tries.
    for (int i = 0; i < 100 && root_.empty(); ++i) {
        const fs::path p = base / ("orvandel-wine-" + std::to_string(rd()));
        if (fs::create_directory(p)) root_ = path_utf8(p);
    }
    // A fatal failure here skips the test's body but not TearDown, which is why TearDown asks
    // whether root_ is empty.
    ASSERT_FALSE(root_.empty());
    for (const std::string& dir : {local_app_data(), roaming_app_data(), profile()}) fs::create_directories(to_path(dir));
    set_env("LOCALAPPDATA", local_app_data());
    set_env("APPDATA", roaming_app_data());
    set_env("USERPROFILE", profile());
    for (const char* seam : {"ORVANDEL_HUB_REGISTRY_FILE", "ORVANDEL_HUB_TEST_ORIGIN", "ORVANDEL_HUB_LAUNCH_LOG"})
        set_env(seam, std::nullopt);
    // Comes after the variables are changed, as the call in TearDown comes after they are
    // restored, so the reload meets the values then in force.
    platform::reload_seams();
    // The data folder's lock is taken when the journal or the start-up pass first asks for it.
    take_hub_lock_when_asked_for_testing(true);
}

void WinTest::TearDown() {
    platform::stop_recording_for_testing();
    release_hub_lock();  // an open lock file would keep the folder from going
    // An empty optional means the variable was not set before the test, so it is unset again, not
    // set to an empty text.
    for (const auto& [name, value] : saved_env_) {
        if (value) platform::set_env(name, *value);
        else platform::unset_env(name);
    }
    saved_env_.clear();
    platform::reload_seams();
    if (!root_.empty()) remove_tree(root_);
}

// make_preferred turns each "/" into a backslash. An absolute rel would replace root_ altogether,
// as the path operator / does.
std::string WinTest::at(const std::string& rel) const { return path_utf8((to_path(root_) / to_path(rel)).make_preferred()); }

void WinTest::set_env(const std::string& name, const std::optional<std::string>& value) {
    // Only the first change of a name saves its value: a second call would otherwise save the
    // test's own value, and TearDown would restore that.
    if (!saved_env_.count(name)) saved_env_[name] = platform::get_env(name);
    if (value) platform::set_env(name, *value);
    else platform::unset_env(name);
}


std::string WinDriveTest::on_drive(char drive) {
    const std::string letter = std::string(1, drive) + ":\\";
    std::error_code ec;
    if (!fs::is_directory(to_path(letter), ec)) {
        ADD_FAILURE() << "Drive " << letter << " is not mapped; tools/windows_tests.sh maps D: and F:.";
        // The bare drive is returned without entering drive_roots_, so TearDown does not set about
        // removing the whole drive.
        return letter;
    }
    const std::string dir = letter + to_path(root()).filename().string();
    fs::create_directories(to_path(dir));
    drive_roots_.push_back(dir);
    return dir;
}

void WinDriveTest::TearDown() {
    for (const std::string& dir : drive_roots_) remove_tree(dir);
    drive_roots_.clear();
    WinTest::TearDown();
}

namespace {
// Lets other steps and writable files pass. The error carries the Windows code in the system
// category, so a caller that looks at the code sees a real refusal.
void refuse_read_only_as_windows_does(const char* step, const std::string& path) {
    const std::string s = step;
    if ((s == "rename" || s == "copy" || s == "remove") && platform::file_is_read_only(path))
        throw fs::filesystem_error("access denied", to_path(path), std::error_code(ERROR_ACCESS_DENIED, std::system_category()));
}
}  // namespace

WindowsReadOnlyRule::WindowsReadOnlyRule(bool on) : on_(on) {
    if (on_) set_kit_step_hook_for_testing(&refuse_read_only_as_windows_does);
}

// Sets the hook to none and does not bring back an earlier one.
WindowsReadOnlyRule::~WindowsReadOnlyRule() {
    if (on_) set_kit_step_hook_for_testing(nullptr);
}

void write_stored_zip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members) {
    std::string out, central;
    const auto u16 = [](std::string& b, std::uint32_t v) { b += char(v & 0xFF), b += char((v >> 8) & 0xFF); };
    const auto u32 = [&](std::string& b, std::uint32_t v) { u16(b, v & 0xFFFF), u16(b, v >> 16); };
    for (const auto& [name, data] : members) {
        // CRC-32, bit by bit: 0 - (crc & 1) is all ones when the low bit is set and zero
        // otherwise, so the polynomial is mixed in only for a set bit. Empty data gives 0.
        std::uint32_t crc = 0xFFFFFFFF;
        for (unsigned char c : data) {
            crc ^= c;
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
        }
        crc ^= 0xFFFFFFFF;
        // Taken before the local header is written. After a first member with a 5-byte name and 3
        // bytes of data, the second starts at 30 + 5 + 3 = 38.
        const std::uint32_t offset = std::uint32_t(out.size());
        const bool dir = !name.empty() && name.back() == '/';
        // local header, then the central directory entry
        u32(out, 0x04034b50), u16(out, 20), u16(out, 0x800), u16(out, 0), u32(out, 0), u32(out, crc);
        // The compressed and the uncompressed size are the same number, since the data is stored
        // as it is.
        u32(out, std::uint32_t(data.size())), u32(out, std::uint32_t(data.size())), u16(out, std::uint32_t(name.size()));
        u16(out, 0), out += name, out += data;
        u32(central, 0x02014b50), u16(central, 20), u16(central, 20), u16(central, 0x800), u16(central, 0);
        u32(central, 0), u32(central, crc), u32(central, std::uint32_t(data.size())), u32(central, std::uint32_t(data.size()));
        u16(central, std::uint32_t(name.size())), u16(central, 0), u16(central, 0), u16(central, 0), u16(central, 0);
        u32(central, dir ? 0x10 : 0x20), u32(central, offset), central += name;
    }
    // The directory's start, which the end record needs, so it is taken before central is
    // appended.
    const std::uint32_t at = std::uint32_t(out.size());
    out += central;
    u32(out, 0x06054b50), u16(out, 0), u16(out, 0), u16(out, std::uint32_t(members.size()));
    u16(out, std::uint32_t(members.size())), u32(out, std::uint32_t(central.size())), u32(out, at), u16(out, 0);
    write_file(path, out);
}

namespace {
void snapshot_walk(const fs::path& dir, const std::string& prefix, bool with_backup, Tree& out) {
    std::error_code ec;
    for (const fs::path& entry : folder_entries(dir, ec)) {
        const std::string name = path_utf8(entry.filename());
        // prefix is empty only at the top, so a "Backup" folder further down stays in the
        // snapshot.
        if (!with_backup && prefix.empty() && iequals(name, "Backup")) continue;
        const std::string rel = prefix + ascii_lower(name), path = path_utf8(entry);
        // Asked before the folder test, because a link to a folder could otherwise be walked, even
        // in a circle.
        if (platform::is_link_path(path)) {
            out[rel] = "<link>";
        } else if (is_real_folder(entry)) {
            out[rel] = "<dir>";
            snapshot_walk(entry, rel + "\\", with_backup, out);
        } else {
            std::ifstream in(to_path(path), std::ios::binary);
            if (!in) ADD_FAILURE() << "the snapshot listed " << path << ", which cannot be read";
            std::stringstream ss;
            ss << in.rdbuf();
            out[rel] = ss.str();
        }
    }
    if (ec) ADD_FAILURE() << "the snapshot could not list " << path_utf8(dir) << " (" << ec.message() << ")";
}
}  // namespace

Tree snapshot(const std::string& root, bool with_backup) {
    Tree t;
    snapshot_walk(to_path(root), "", with_backup, t);
    // A folder that holds nothing but a left-out "Backup" counts as empty here too.
    if (t.empty()) ADD_FAILURE() << "the snapshot of " << root << " found nothing";
    return t;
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

// A file that is missing or cannot be opened reads as an empty string; exists() tells the two
// apart.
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
