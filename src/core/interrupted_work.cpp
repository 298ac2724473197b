#include "core/interrupted_work.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "core/hub_owned_folder.h"
#include "core/ignored_failure.h"
#include "core/restore_point.h"

namespace hub {
namespace {

std::mutex g_finders_mutex;
std::vector<SwappedFoldersOf> g_finders;

std::vector<SwappedFoldersOf> finders() {
    std::lock_guard<std::mutex> lock(g_finders_mutex);
    return g_finders;
}

}  // namespace

void register_swapped_folders(SwappedFoldersOf finder) {
    std::lock_guard<std::mutex> lock(g_finders_mutex);
    if (finder && std::find(g_finders.begin(), g_finders.end(), finder) == g_finders.end()) g_finders.push_back(finder);
}

void forget_swapped_folders(SwappedFoldersOf finder) {
    std::lock_guard<std::mutex> lock(g_finders_mutex);
    std::erase(g_finders, finder);
}

std::vector<std::string> finish_interrupted_hub_work(const DetectedPaths& detected) {
    std::vector<std::string> done;
    std::set<std::string> seen;
    const auto add = [&done](std::vector<std::string> more) {
        for (std::string& p : more) done.push_back(std::move(p));
    };
    const std::vector<SwappedFoldersOf> lanes = finders();
    for (const auto& [key, root] : detected.entries()) {
        try {
            if (root && !root->empty() && seen.insert("root:" + *root).second)
                add(finish_interrupted_restore_work(*root));
            for (const SwappedFoldersOf finder : lanes)
                for (const std::string& folder : finder(key))
                    if (!folder.empty() && seen.insert("swap:" + folder).second)
                        add(finish_interrupted_folder_swap(folder));
        } catch (...) {
            note_ignored_failure();
        }
    }
    return done;
}

}  // namespace hub
