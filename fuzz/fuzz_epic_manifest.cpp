// The Epic Games launcher's ".item" manifests and its installed list, read as the
// detection reads them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/json_file.h"
#include "lanes/uevr/epic_manifest.h"

namespace {

// Results are dropped because only running the field readers on arbitrary JSON matters; the guard
// is for list elements, which may be numbers, strings or null.
void read_entry(const hub::Json& entry) {
    if (!entry.is_object()) return;
    hub::epic_field(entry, "InstallLocation");
    hub::epic_holds_any(hub::epic_haystack(entry, {"DisplayName", "AppName", "ArtifactId", "LaunchExecutable"}),
                        {"hogwarts legacy", "crow"});
}

}  // namespace

// Nothing is caught here, unlike a refusal in the release fuzzer, so an exception escaping the
// parser or field readers ends the run as a finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto doc = hub::parse_json_text(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!doc || !doc->is_object()) return 0;
    read_entry(*doc);
    // One input is tried in both shapes, so an object with its own InstallLocation and an
    // InstallationList exercises both paths.
    const hub::Json* list = hub::epic_field_value(*doc, "InstallationList");
    if (list && list->is_array())
        for (const hub::Json& entry : *list) read_entry(entry);
    return 0;
}
