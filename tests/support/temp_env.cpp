/*
 * Builds and tears down the isolated surroundings each test runs in. SetUp creates the temporary
 * root, points the environment variables into it, then has the platform layer reread its seams and
 * switches on the test-only settings; TearDown undoes this with the root going last. ScopedEnv
 * objects kept by the fixture remember the earlier values. The free functions below are plain file
 * and error helpers that do not depend on the fixture.
 */
#include "support/temp_env.h"

#include "support/test_addresses.h"

#include <fstream>
#include <random>
#include <sstream>

#include "core/http.h"
#include "core/hub_instance_lock.h"
#include "platform/platform.h"

namespace hub::test {

TempDir::TempDir() {
    std::random_device rd;
    std::mt19937_64 gen(rd());
    for (int i = 0; i < 100; ++i) {
        auto p = std::filesystem::temp_directory_path() / ("orvandel-test-" + std::to_string(gen()));
        std::error_code ec;
        // create_directory returns false for a name that already exists, so a folder made by
        // another process is never adopted; the loop draws a new number, up to 100 times.
        if (std::filesystem::create_directory(p, ec)) {
            // Resolves links in the temporary folder's own path, so that paths the code under test
            // has resolved still compare equal to ones built from this root.
            path_ = std::filesystem::canonical(p);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave read-only files behind; make them writable before removal.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    // The error-code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

// `name_` is declared before `old_`, so it is already filled when the old value is looked up; the
// parameter has been moved from by then. An empty `value` unsets the variable.
ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)), old_(platform::get_env(name_)) {
    if (value) platform::set_env(name_, *value);
    else platform::unset_env(name_);
}

ScopedEnv::~ScopedEnv() {
    if (old_) platform::set_env(name_, *old_);
    else platform::unset_env(name_);
}

void HubTest::SetUp() {
    // Has to come first: the folder helpers below dereference `tmp_`, and the root must be chosen
    // before TMPDIR, TMP and TEMP are redirected into it.
    tmp_ = std::make_unique<TempDir>();
    std::filesystem::create_directories(local_app_data());
    std::filesystem::create_directories(roaming_app_data());
    std::filesystem::create_directories(home());
    set_env("LOCALAPPDATA", local_app_data().string());
    set_env("APPDATA", roaming_app_data().string());
    set_env("USERPROFILE", home().string());
    set_env("HOME", home().string());
    // The system's temporary folder too, so what a test leaves there (a child killed mid-step
    // leaves its unpack folder) goes with the test's root.
    const std::filesystem::path temp = local_app_data() / "Temp";
    std::filesystem::create_directories(temp);
    for (const char* name : {"TMPDIR", "TMP", "TEMP"}) set_env(name, temp.string());
    set_env("ORVANDEL_HUB_SYSTEM_ROOT", system_root().string());
    set_env("ORVANDEL_HUB_REGISTRY_FILE", std::nullopt);
    set_env("ORVANDEL_HUB_TEST_ORIGIN", std::nullopt);
    set_env("ORVANDEL_HUB_LAUNCH_LOG", std::nullopt);
    // Comes after the variables above are set, so the seams are read from this test's values and
    // not from those of the test before.
    platform::reload_seams();
    platform::force_windows_mode_for_testing(std::nullopt);
    // No test reaches beyond loopback, whatever the code under test asks for.
    set_loopback_only_for_testing(true);
    use_address_table(test_address_table());
    // The data folder's lock is taken when the journal or the start-up pass first asks for it.
    take_hub_lock_when_asked_for_testing(true);
}

AddressTable test_address_table() {
    // Both files are read once per process, on the first call. Entries of the test file replace
    // shipped ones of the same name, the other shipped entries stay, and the problem texts of both
    // are joined.
    static const AddressTable table = [] {
        AddressTable t = read_address_file(HUB_SHIPPED_ADDRESS_FILE);
        const AddressTable filled = read_address_file(HUB_TEST_ADDRESS_FILE);
        for (const auto& [name, address] : filled.entries) t.entries[name] = address;
        t.problem = t.problem + filled.problem;
        return t;
    }();
    return table;
}

void HubTest::TearDown() {
    platform::stop_recording_for_testing();
    platform::force_windows_mode_for_testing(std::nullopt);
    platform::set_command_fake_for_testing(nullptr, nullptr);
    // The lock belongs to the data folder under the temporary root, so it is let go before that
    // root is deleted.
    release_hub_lock();
    // Restores the earlier values first, so that the reload below sees them.
    envs_.clear();
    platform::reload_seams();
    tmp_.reset();
}

std::filesystem::path HubTest::hub_data_dir() const { return local_app_data() / "ORVANDEL'S VR HUB"; }

void HubTest::set_env(const std::string& name, const std::optional<std::string>& value) {
    // Without this, the new ScopedEnv would save the test's own value as the old one, and the
    // replaced object's destructor would then run last and undo the new setting.
    envs_.erase(name);  // restore the earlier value first so the saved "old" is the original
    envs_[name] = std::make_unique<ScopedEnv>(name, value);
}

void write_file(const std::filesystem::path& p, const std::string& contents) {
    // A bare file name has an empty parent, which create_directories should not be given.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << contents;
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    // A file that cannot be opened gives "", the same as an empty one.
    ss << in.rdbuf();
    return ss.str();
}

std::map<std::string, std::string> snapshot_tree(const std::filesystem::path& dir) {
    std::map<std::string, std::string> out;
    // This iterator form throws when the folder is missing, so a wrong path does not pass as an
    // empty tree.
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        out[e.path().lexically_relative(dir).generic_string()] = e.is_directory() ? "<dir>" : read_file(e.path());
    return out;
}

std::string error_of(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

}  // namespace hub::test
