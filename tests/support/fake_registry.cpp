/*
 * Collects registry keys and values in a JSON object, one member per key path, and hands them to
 * the platform only in commit(); the setters return the object so that calls can be chained.
 */
#include "support/fake_registry.h"

#include "platform/platform.h"

namespace hub::test {

FakeRegistry::FakeRegistry(HubTest& test, const std::string& file_name)
    : test_(test), path_(test.root() / file_name) {}

Json& FakeRegistry::key(const std::string& key_path) {
    Json& k = doc_[key_path];
    // A path seen for the first time yields null, which becomes an empty object here.
    if (!k.is_object()) k = Json::object();
    return k;
}

FakeRegistry& FakeRegistry::set(const std::string& key_path, const std::string& value_name,
                                const std::string& value) {
    key(key_path)[value_name] = value;
    return *this;
}

FakeRegistry& FakeRegistry::set(const std::string& key_path, const std::string& value_name, const char* value) {
    return set(key_path, value_name, std::string(value));
}

FakeRegistry& FakeRegistry::set(const std::string& key_path, const std::string& value_name, std::int64_t value) {
    key(key_path)[value_name] = value;
    return *this;
}

// An exact match for int keeps a literal 0 from being ambiguous between the pointer and the 64-bit
// overload.
FakeRegistry& FakeRegistry::set(const std::string& key_path, const std::string& value_name, int value) {
    return set(key_path, value_name, std::int64_t(value));
}

FakeRegistry& FakeRegistry::add_key(const std::string& key_path) {
    key(key_path);
    return *this;
}

FakeRegistry& FakeRegistry::remove_key(const std::string& key_path) {
    // Only this exact spelling goes; entries for keys below it stay.
    doc_.erase(key_path);
    return *this;
}

void FakeRegistry::commit() {
    write_file(path_, doc_.dump(2));
    test_.set_env("ORVANDEL_HUB_REGISTRY_FILE", path_.string());
    platform::reload_seams();
}

}  // namespace hub::test
