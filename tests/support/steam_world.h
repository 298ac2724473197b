// A Steam client on disk for detection tests: the Steam folder, extra libraries,
// the library list file and app manifests, under one base folder.
//
//   SteamWorld steam(root() / "world");
//   auto lib = steam.add_library("Games");
//   steam.write_library_list({steam.steam(), lib});
//   steam.install(lib, "883710", "RESIDENT EVIL 2  BIOHAZARD RE2", {"re2.exe"});
//   FakeRegistry(*this).set("HKCU\\Software\\Valve\\Steam", "SteamPath", steam.steam().string()).commit();
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace hub::test {

class SteamWorld {
public:
    explicit SteamWorld(std::filesystem::path base);

    const std::filesystem::path& base() const { return base_; }
    // "<base>/Steam", created with its steamapps folder.
    std::filesystem::path steam() const { return base_ / "Steam"; }
    // "<base>/<name>" with a steamapps folder.
    std::filesystem::path add_library(const std::string& name) const;

    // libraryfolders.vdf in the Steam folder, one "path" entry per text, written
    // as given (callers double backslashes themselves when they want them).
    void write_library_list(const std::vector<std::string>& paths) const;
    void write_library_list(const std::vector<std::filesystem::path>& paths) const;

    // appmanifest_<appid>.acf naming `installdir`.
    void write_manifest(const std::filesystem::path& library, const std::string& appid,
                        const std::string& installdir) const;
    // The manifest plus the game folder under steamapps/common with the given
    // files (relative, either separator) and folders. Returns the game folder.
    std::filesystem::path install(const std::filesystem::path& library, const std::string& appid,
                                  const std::string& installdir, const std::vector<std::string>& files,
                                  const std::vector<std::string>& dirs = {}) const;

    static std::filesystem::path common(const std::filesystem::path& library) {
        return library / "steamapps" / "common";
    }

private:
    std::filesystem::path base_;
};

// Creates empty files and folders (relative paths, either separator) below `dir`.
void make_tree(const std::filesystem::path& dir, const std::vector<std::string>& files,
               const std::vector<std::string>& dirs = {});

}  // namespace hub::test
