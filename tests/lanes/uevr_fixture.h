// A private world for the shared UEVR component tests: game roots built from their
// layouts, the program's resources (the injector licence) and the user's folders.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "platform/platform.h"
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
    // The hub's own downloads folder, the one place a used download is deleted from.
    std::filesystem::path hub_downloads() const { return std::filesystem::path(app_data_dir()) / "Downloads"; }

private:
    std::string saved_resource_dir_;
};

// Lines as one text, each ended by a line break (a log's lines compared in one go).
inline std::string lines_of(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

// Everything below a folder: files with their bytes, folders as "<dir>"; nothing: empty.
inline std::map<std::string, std::string> folder_tree(const std::filesystem::path& dir) {
    std::map<std::string, std::string> t;
    if (!std::filesystem::exists(dir)) return t;
    for (auto it = std::filesystem::recursive_directory_iterator(dir); it != std::filesystem::recursive_directory_iterator();
         ++it)
        t[std::filesystem::relative(it->path(), dir).generic_string()] = it->is_directory() ? "<dir>" : read_file(it->path());
    return t;
}

// A setup run again with each of `held` in use by another program (the running game): it is
// refused by that file's name with `nothing_changed`, and each of `folders` is as it was.
inline void expect_each_held_file_stops_setup(const std::function<void()>& setup,
                                              const std::vector<std::filesystem::path>& held,
                                              const std::vector<std::filesystem::path>& folders,
                                              const std::string& nothing_changed) {
    for (const std::filesystem::path& file : held) {
        SCOPED_TRACE(file.string());
        ASSERT_TRUE(std::filesystem::is_regular_file(file));
        std::vector<std::map<std::string, std::string>> before;
        for (const auto& folder : folders) before.push_back(folder_tree(folder));
        platform::set_files_in_use_for_testing({path_utf8(file)});
        try {
            setup();
            ADD_FAILURE() << "went ahead although " << file << " is held";
        } catch (const HubError& e) {
            const std::string why = e.what();
            EXPECT_NE(why.find("The file " + path_utf8(file) + " is in use"), std::string::npos) << why;
            EXPECT_NE(why.find(nothing_changed), std::string::npos) << why;
        }
        platform::set_files_in_use_for_testing({});
        for (std::size_t i = 0; i < folders.size(); ++i) EXPECT_EQ(folder_tree(folders[i]), before[i]) << folders[i];
    }
}

}  // namespace hub::test
