// A lane that writes into the game folder by hand.
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

void install(const fs::path& game, const fs::path& package) {
    fs::copy_file(package / "ReadyOrNot.exe", game / "ReadyOrNot.exe", fs::copy_options::overwrite_existing);
    std::ofstream out(game / "settings.ini");
    std::filesystem::remove_all(game / "Mods");
    save_json_file((game / "record.json").string(), Json::object());
    std::FILE* f = platform::open_c_file((game / "log.txt").string(), "ab");
    platform::copy_file_replacing(package.string(), game.string());
    CopyFileW(L"a", L"b", FALSE);
    OutputFile marker(game / "marker.txt");
    std::vector<std::string> removed, failed;
    remove_file_or_dir((game / "ReadyOrNot" / "Saved").string(), removed, failed);
}
