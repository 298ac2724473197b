// A stand-in Windows registry for one test, written as the JSON file that the
// substitute platform reads through ORVANDEL_HUB_REGISTRY_FILE.
//
//   FakeRegistry reg(*this);                       // inside a HubTest fixture
//   reg.set("HKCU\\Software\\Valve\\Steam", "SteamPath", "/x/Steam");
//   reg.set("HKLM\\SOFTWARE\\Vendor", "Version", 3);
//   reg.add_key("HKLM\\SYSTEM\\CurrentControlSet\\Services\\ViGEmBus");  // exists, no values
//   reg.commit();                                  // writes the file, sets the seam, reloads
//
// Key paths start with the hive ("HKCU", "HKLM" or the full names). Setting the
// seam also makes platform::is_windows() true, so the hub takes its Windows
// branches. Changes after commit() need another commit(). The seam is restored
// when the test ends (through HubTest::set_env).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/json.h"
#include "support/temp_env.h"

namespace hub::test {

class FakeRegistry {
public:
    explicit FakeRegistry(HubTest& test, const std::string& file_name = "fake_registry.json");

    FakeRegistry& set(const std::string& key_path, const std::string& value_name, const std::string& value);
    FakeRegistry& set(const std::string& key_path, const std::string& value_name, const char* value);
    FakeRegistry& set(const std::string& key_path, const std::string& value_name, std::int64_t value);
    FakeRegistry& set(const std::string& key_path, const std::string& value_name, int value);
    FakeRegistry& add_key(const std::string& key_path);
    FakeRegistry& remove_key(const std::string& key_path);

    // Writes the file, points ORVANDEL_HUB_REGISTRY_FILE at it and reloads the seams.
    void commit();

    const std::filesystem::path& path() const { return path_; }
    const Json& document() const { return doc_; }

private:
    Json& key(const std::string& key_path);

    HubTest& test_;
    std::filesystem::path path_;
    Json doc_ = Json::object();
};

}  // namespace hub::test
