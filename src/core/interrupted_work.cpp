#include "core/interrupted_work.h"

#include <set>

#include "core/hub_owned_folder.h"
#include "core/lane_backend.h"
#include "core/restore_point.h"

namespace hub {

std::vector<std::string> finish_interrupted_hub_work(const DetectedPaths& detected) {
    std::vector<std::string> done;
    std::set<std::string> seen;
    const auto add = [&done](std::vector<std::string> more) {
        for (std::string& p : more) done.push_back(std::move(p));
    };
    for (const auto& [key, root] : detected.entries()) {
        try {
            if (root && !root->empty() && seen.insert("root:" + *root).second)
                add(finish_interrupted_restore_work(*root));
            const LaneBackend* backend = find_lane_backend(key);
            if (!backend) continue;
            for (const std::string& folder : backend->swapped_folders(key, root.value_or("")))
                if (!folder.empty() && seen.insert("swap:" + folder).second)
                    add(finish_interrupted_folder_swap(folder));
        } catch (...) {
        }
    }
    return done;
}

}  // namespace hub
