/*
 * Runs one install transaction in which each source is written to the staging folder, registered
 * under its relative target path and committed with the others.
 */
#include "support/kit_install.h"

#include "core/fs_util.h"
#include "core/install_transaction.h"
#include "support/temp_env.h"

namespace hub::test {

void kit_install(const std::filesystem::path& root, const std::string& component, const std::string& game_key,
                 const std::vector<std::pair<std::string, std::string>>& files) {
    InstallTransaction tx(path_utf8(root), component, {component, game_key});
    int n = 0;
    for (const auto& [rel, bytes] : files) {
        // Numbering keeps sources apart: "a/x" and "b/x" become src0 and src1.
        const std::filesystem::path src = std::filesystem::path(tx.staging_dir()) / ("src" + std::to_string(n++));
        write_file(src, bytes);
        tx.copy_file(path_utf8(src), rel);
    }
    tx.commit();
}

}  // namespace hub::test
