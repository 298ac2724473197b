// A hub-owned folder (the UEVR profile's kind) at 240 and 260 characters: its staging folder and
// its marker lie past 248 and 260, where Windows takes a path only in the extended-length form.
// The marker's record is read there, and a swap again over a file the player changed in a
// subfolder keeps it and puts the hub's new version beside it, and the profile's removal keeps the
// player's two files and names them. tools/windows_tests.sh runs these
// under Wine's file trace too, which fails a plain path of 260 characters or more.
#include <filesystem>
#include <string>
#include <vector>

#include "core/fs_util.h"
#include "core/hub_owned_folder.h"
#include "core/owned_folder_changes.h"
#include "core/writers/mod_files.h"
#include "lanes/uevr/profile_marker.h"
#include "win_test_env.h"

namespace hub {
namespace {

using wintest::exists;
using wintest::read_file;
using wintest::write_file;

// A profile-like folder of the hub's at a root of a given length, installed once, with the
// player's changes: a file of the hub's tuned in a subfolder, one added beside it.
class WinLongHubFolderTest : public wintest::WinDriveTest {
protected:
    static constexpr const char* TUNED = "data\\cvars.txt";
    static constexpr const char* ADDED = "data\\notes.txt";

    // "<drive folder>\xxx...\Profile yyy" of exactly `length` characters; its parent is made.
    std::string root_of(std::size_t length) {
        if (drive_.empty()) drive_ = on_drive('D');
        std::string dir = drive_ + "\\" + std::to_string(length);
        while (length - dir.size() > 60) dir += "\\" + std::string(40, 'x');
        dir += "\\Profile " + std::string(length - dir.size() - 9, 'y');
        fs::create_directories(to_path(dir).parent_path());
        return dir;
    }

    static void build(const std::string& staging, const std::string& version) {
        write_file(staging + "\\config.txt", "hub config " + version);
        write_file(staging + "\\" + TUNED, "hub cvars " + version);
        write_file(staging + "\\plugins\\hub.dll", "hub plugin " + version);
    }

    static FolderSwapResult install(const HubOwnedFolder& folder, const std::string& version) {
        return swap_in_hub_owned_folder(folder, [&](const std::string& staging) { build(staging, version); });
    }

    // Installed once, then the player's changes.
    HubOwnedFolder installed_with_players_changes(const std::string& root) {
        const HubOwnedFolder folder = profile_hub_folder(root);
        install(folder, "v1");
        write_file(root + "\\" + TUNED, "the player's cvars");
        write_file(root + "\\" + ADDED, "the player's notes");
        return folder;
    }

    // The marker's record read, then the install again over the player's changes.
    void swap_again_row(const std::string& root) {
        const HubOwnedFolder folder = installed_with_players_changes(root);

        // The hub's own files count as the hub's: only the player's two are changed.
        const auto record = hub_owned_folder_contents(folder);
        ASSERT_TRUE(record.has_value()) << "the marker's record was not read";
        EXPECT_EQ(record->size(), 3u);
        EXPECT_EQ(hub_folder_changed_files(folder), (std::vector<std::string>{"data/cvars.txt", "data/notes.txt"}));
        EXPECT_EQ(files_a_swap_keeps(folder), (std::vector<std::string>{root + "\\" + TUNED, root + "\\" + ADDED}));

        FolderSwapResult r;
        ASSERT_NO_THROW(r = install(folder, "v2"));
        EXPECT_EQ(read_file(root + "\\" + TUNED), "the player's cvars");
        EXPECT_EQ(read_file(root + "\\" + TUNED + HUB_FOLDER_NEW_BESIDE_SUFFIX), "hub cvars v2");
        EXPECT_EQ(read_file(root + "\\" + ADDED), "the player's notes");
        EXPECT_EQ(read_file(root + "\\config.txt"), "hub config v2");
        ASSERT_EQ(r.beside.size(), 1u);
        EXPECT_EQ(r.beside[0].yours, root + "\\" + TUNED);
        EXPECT_EQ(r.beside[0].new_copy, root + "\\" + TUNED + HUB_FOLDER_NEW_BESIDE_SUFFIX);
        EXPECT_EQ(r.added, std::vector<std::string>{root + "\\" + ADDED});
        EXPECT_TRUE(r.old_left.empty()) << r.old_left;
        EXPECT_FALSE(exists(root + HUB_FOLDER_STAGING_SUFFIX));
        EXPECT_FALSE(exists(root + HUB_FOLDER_OLD_SUFFIX));

        // The new copy's record holds the version beside: still only the player's two are changed.
        EXPECT_EQ(hub_folder_changed_files(folder), (std::vector<std::string>{"data/cvars.txt", "data/notes.txt"}));
    }

    // The profile's removal: the hub's files go, the player's two stay where they are, named.
    void removal_row(const std::string& root) {
        installed_with_players_changes(root);
        std::vector<std::string> removed, failed;
        KeptFolderChanges kept;
        remove_profile_keeping_changes(root, "", {}, removed, failed, kept);
        EXPECT_EQ(failed, std::vector<std::string>{});
        EXPECT_EQ(read_file(root + "\\" + TUNED), "the player's cvars");
        EXPECT_EQ(read_file(root + "\\" + ADDED), "the player's notes");
        EXPECT_FALSE(exists(root + "\\config.txt"));
        EXPECT_FALSE(exists(root + "\\plugins\\hub.dll"));
        EXPECT_FALSE(exists(root + "\\" + PROFILE_HUB_MARKER));
        EXPECT_EQ(kept.files, (std::vector<std::string>{root + "\\" + TUNED, root + "\\" + ADDED}));
        EXPECT_EQ(kept.folder, root);
        EXPECT_TRUE(kept.in_place);
        // The folder stands with the player's files: it is not said to be removed.
        for (const std::string& r : removed) EXPECT_FALSE(same_path(r, root)) << r;
        EXPECT_EQ(removed.size(), 3u) << testing::PrintToString(removed);
        const std::string note = kept_profile_changes_note(kept);
        EXPECT_NE(note.find("2 file(s)"), std::string::npos) << note;
        EXPECT_NE(note.find(root + "\\" + TUNED), std::string::npos) << note;
    }

private:
    std::string drive_;
};

TEST_F(WinLongHubFolderTest, TheMarkersRecordIsReadAndTheSwapAgainKeepsThePlayersFileInASubfolder) {
    for (const std::size_t length : {240, 260}) {
        SCOPED_TRACE(std::to_string(length) + " characters");
        const std::string root = root_of(length);
        ASSERT_EQ(root.size(), length);
        swap_again_row(root);
    }
}

TEST_F(WinLongHubFolderTest, TheProfilesRemovalKeepsThePlayersTunedAndAddedFilesAndNamesThem) {
    for (const std::size_t length : {240, 260}) {
        SCOPED_TRACE(std::to_string(length) + " characters");
        const std::string root = root_of(length);
        ASSERT_EQ(root.size(), length);
        removal_row(root);
    }
}

}  // namespace
}  // namespace hub
