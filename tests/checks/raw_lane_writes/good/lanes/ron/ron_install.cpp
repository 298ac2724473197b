// A lane that writes through the kit, reads files freely and names raw calls only in comments.
#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

void install(const fs::path& game, const fs::path& package, std::vector<std::string>& names) {
    InstallTransaction tx(game.string(), "RON-Mod", {"Mod", "RON"});
    tx.copy_tree(tx.stage_archive(package.string(), "extract"));
    tx.copy_file(tx.stage_text("marker.txt", "by the hub\n"), "marker.txt");  // not fs::copy_file(...)
    tx.commit();
    // fs::remove(game / "old.pak") went with the earlier install.
    std::ifstream in(game / "ReadyOrNot.exe");
    std::FILE* f = platform::open_c_file((game / "log.txt").string(), "rb");
    std::error_code ec;
    const auto when = fs::last_write_time(game / "ReadyOrNot.exe", ec);
    names.erase(std::remove(names.begin(), names.end(), "x"), names.end());
    names.erase(std::remove(std::begin(names), std::end(names), std::string(",")), names.end());
    names.erase(std::remove(names.begin(),
                            names.end(), std::string()), names.end());
    std::list<std::string> listed(names.begin(), names.end());
    listed.remove("x");  // the list's own member
    fs::copy_options options = fs::copy_options::overwrite_existing;
    save_hub_data_json((app_data() / "ron.json").string(), Json::object());
    const char* page = "https://example.org/";  // then std::remove(page) named only in a comment
}
