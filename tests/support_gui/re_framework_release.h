// The RE engine's framework as its latest release on the loopback server: the loader's and the
// VR runtime's archives, each a release asset with its size and digest.
#pragma once
#include <filesystem>
#include <string>
#include <utility>

#include "core/addresses.h"
#include "core/digest.h"
#include "core/fs_util.h"
#include "core/json.h"
#include "lanes/re/re_framework.h"
#include "support/loopback_server.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"

namespace hub::test {

// `zip` written into `folder` and served at "/download/<name>": its release asset.
inline Json serve_release_asset(LoopbackServer& server, const std::filesystem::path& folder, const std::string& name,
                                const ZipBuilder& zip) {
    const std::filesystem::path file = folder / name;
    std::filesystem::create_directories(file.parent_path());
    zip.write(file);
    server.serve("/download/" + name, 200, read_file(file));
    return {{"name", name},
            {"size", std::filesystem::file_size(file)},
            {"updated_at", "2025-03-01T10:00:00Z"},
            {"digest", "sha256:" + sha256_file(path_utf8(file))},
            {"browser_download_url", server.url("/download/" + name)}};
}

inline void serve_re_framework_release(LoopbackServer& server, const std::filesystem::path& folder) {
    ZipBuilder framework, vr;
    framework.file("dinput8.dll", "LOADER").file("reframework/plugins/vr.dll", "PLUGIN");
    vr.file("openvr_api.dll", "VR-OPENVR").file("openxr_loader.dll", "VR-OPENXR");
    const Json assets = Json::array({serve_release_asset(server, folder, "REFramework.zip", framework),
                                     serve_release_asset(server, folder, "VR.zip", vr)});
    server.serve_json(address_path(TARNVIK_API_ADDRESS),
                      Json{{"name", "Nightly 01"}, {"tag_name", "nightly-01"}, {"published_at", "2025-03-01T10:05:00Z"},
                           {"assets", assets}}
                          .dump());
}

}  // namespace hub::test
