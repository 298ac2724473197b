// A release record of the code-hosting service, as its REST interface may answer: the
// digest of every asset is read as a download reads it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/errors.h"
#include "core/json_file.h"
#include "core/verified_download.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto doc = hub::parse_json_text(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!doc || !doc->is_object()) return 0;
    const auto assets = doc->find("assets");
    if (assets == doc->end() || !assets->is_array()) return 0;
    for (const hub::Json& asset : *assets) {
        try {
            hub::release_asset_sha256(asset);
        } catch (const hub::HubError&) {
            // A refusal is an answer; any other exception ends the run as a finding.
        }
    }
    return 0;
}
