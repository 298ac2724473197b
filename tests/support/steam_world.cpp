/*
 * Writes the files by which a Steam client describes its libraries and games, as text in Valve's
 * key-value format. The constructor makes the main Steam folder, add_library makes further ones,
 * and install joins a manifest with a matching game folder. The library list is separate: a
 * library is not named there until write_library_list is called, and each call replaces the whole
 * list.
 */
#include "support/steam_world.h"

#include <fstream>
#include <stdexcept>

namespace hub::test {

namespace {
// Only Windows treats a backslash as a separator; elsewhere "natives\x.pak" would become one oddly
// named file rather than a file in a folder.
std::filesystem::path rel(std::string s) {
    for (char& c : s)
        if (c == '\\') c = '/';
    return std::filesystem::path(s);
}

void write(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + p.string());
}
}  // namespace

void make_tree(const std::filesystem::path& dir, const std::vector<std::string>& files,
               const std::vector<std::string>& dirs) {
    // Made first, so the folder exists even when both lists are empty.
    std::filesystem::create_directories(dir);
    for (const std::string& d : dirs) std::filesystem::create_directories(dir / rel(d));
    // Each file holds the single byte "x".
    for (const std::string& f : files) write(dir / rel(f), "x");
}

SteamWorld::SteamWorld(std::filesystem::path base) : base_(std::move(base)) {
    std::filesystem::create_directories(steam() / "steamapps");
}

std::filesystem::path SteamWorld::add_library(const std::string& name) const {
    const auto lib = base_ / name;
    std::filesystem::create_directories(lib / "steamapps");
    return lib;
}

void SteamWorld::write_library_list(const std::vector<std::string>& paths) const {
    std::string text = "\"libraryfolders\"\n{\n";
    // The position becomes the entry's key, so two paths are listed as "0" and "1".
    for (std::size_t i = 0; i < paths.size(); ++i) {
        text += "\t\"" + std::to_string(i) + "\"\n\t{\n";
        text += "\t\t\"path\"\t\t\"" + paths[i] + "\"\n";
        text += "\t\t\"label\"\t\t\"\"\n\t\t\"contentid\"\t\t\"4711\"\n";
        text += "\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"123\"\n\t\t}\n\t}\n";
    }
    text += "}\n";
    write(steam() / "steamapps" / "libraryfolders.vdf", text);
}

// path::string() keeps the platform's own separators and nothing doubles them, so on Windows the
// list holds single backslashes. Pass texts to the other overload to control the escaping.
void SteamWorld::write_library_list(const std::vector<std::filesystem::path>& paths) const {
    std::vector<std::string> texts;
    for (const auto& p : paths) texts.push_back(p.string());
    write_library_list(texts);
}

void SteamWorld::write_manifest(const std::filesystem::path& library, const std::string& appid,
                                const std::string& installdir) const {
    const std::string text = "\"AppState\"\n{\n\t\"appid\"\t\t\"" + appid +
                             "\"\n\t\"Universe\"\t\t\"1\"\n\t\"name\"\t\t\"Game " + appid +
                             "\"\n\t\"StateFlags\"\t\t\"4\"\n\t\"installdir\"\t\t\"" + installdir +
                             "\"\n\t\"SizeOnDisk\"\t\t\"1000\"\n}\n";
    write(library / "steamapps" / ("appmanifest_" + appid + ".acf"), text);
}

std::filesystem::path SteamWorld::install(const std::filesystem::path& library, const std::string& appid,
                                          const std::string& installdir, const std::vector<std::string>& files,
                                          const std::vector<std::string>& dirs) const {
    write_manifest(library, appid, installdir);
    // The folder name and the manifest's "installdir" come from the same string, so code that
    // follows the manifest arrives at this folder.
    const auto folder = common(library) / installdir;
    make_tree(folder, files, dirs);
    return folder;
}
}  // namespace hub::test
