// A private world for the shared UEVR component tests: game roots built from their
// layouts, the program's resources (the injector licence) and the user's folders.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "core/app_paths.h"
#include "game_roots.h"
#include "support/steam_world.h"
#include "support/temp_env.h"

namespace hub::test {

class UevrTest : public HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        saved_resource_dir_ = resource_dir();
        set_resource_dir((root() / "program").string());
        write_file(root() / "program" / "Payload" / "Chihuahua-License" / "Chihuahua-License.txt", "licence text\n");
        std::filesystem::create_directories(downloads());
        std::filesystem::create_directories(desktop());
    }

    void TearDown() override {
        set_resource_dir(saved_resource_dir_);
        HubTest::TearDown();
    }

    // A folder that the game's root test accepts, below the test's root.
    std::filesystem::path make_game(const std::string& key, const std::string& folder = "") const {
        const std::filesystem::path game = root() / "games" / (folder.empty() ? key : folder);
        const GameRootLayout& layout = game_root_layout(key);
        make_tree(game, layout.files, layout.dirs);
        return game;
    }
    std::filesystem::path downloads() const { return home() / "Downloads"; }
    std::filesystem::path desktop() const { return home() / "Desktop"; }

private:
    std::string saved_resource_dir_;
};

// Lines as one text, each ended by a line break (a log's lines compared in one go).
inline std::string lines_of(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

}  // namespace hub::test
