// Forms that change nothing or go through the kit.
#include <algorithm>
namespace files = std::filesystem;
void accepted(std::vector<std::string>& names, const std::string& game) {
    names.erase(std::remove(names.begin(), names.end(), std::string()), names.end());
    names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return n.empty(); }),
                names.end());
    const bool there = files::exists(game);
    QFile in(QString::fromStdString(game)); in.open(QIODevice::ReadOnly);
    const QImage part = QImage().copy(0, 0, 1, 1);
    names.resize(names.size());
    const fs::copy_options how = fs::copy_options::overwrite_existing;
    std::vector<std::string> removed, failed;
    kit_remove_path(game, removed, failed);
    rename_in_hub_data("a", "b");
    InstallTransaction tx(game, "RON-Mod", {"Mod", "RON"});
    tx.stage_archive("mod.zip", "extracted");
    std::FILE* f = platform::open_c_file(game, "rb");
    names.push_back(std::to_string(there && f));
}
