// A private world for one test: its own LOCALAPPDATA, APPDATA and USERPROFILE
// (and HOME, the temporary folder and the system drive's stand-in) under a fresh
// temporary folder, restored afterwards.
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace hub::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }

private:
    std::filesystem::path path_;
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Fixture base: every test gets a temp root with local/, roaming/ and home/,
// the system folders below system/, and the three seams unset (call
// platform::reload_seams() after setting one).
class HubTest : public ::testing::Test {
    friend class FakeRegistry;  // sets the registry seam through set_env

protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path root() const { return tmp_->path(); }
    std::filesystem::path local_app_data() const { return root() / "local"; }
    std::filesystem::path roaming_app_data() const { return root() / "roaming"; }
    std::filesystem::path home() const { return root() / "home"; }
    // Stands for the system drive (ProgramData, Program Files); not created.
    std::filesystem::path system_root() const { return root() / "system"; }
    // "<local>/ORVANDEL'S VR HUB"
    std::filesystem::path hub_data_dir() const;

    // Set an environment variable until the end of the test.
    void set_env(const std::string& name, const std::optional<std::string>& value);

private:
    std::unique_ptr<TempDir> tmp_;
    std::map<std::string, std::unique_ptr<ScopedEnv>> envs_;
};

// Writes a file with the given bytes, creating parent folders.
void write_file(const std::filesystem::path& p, const std::string& contents);
std::string read_file(const std::filesystem::path& p);
// Every file below a folder (relative path with "/") with its bytes, and every folder as "<dir>".
std::map<std::string, std::string> snapshot_tree(const std::filesystem::path& dir);
// The message of what the call raised, or "" when it raised nothing.
std::string error_of(const std::function<void()>& fn);

}  // namespace hub::test
