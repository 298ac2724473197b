// Where a game's held copies are listed beyond its folder and profile: GTA SA DE's settings in
// Documents, and in the shared UnrealVRMod folder only the restore points whose record names the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/held_listing.h"
#include "core/install_transaction.h"
#include "lanes/unreal/gta_sa_de_package.h"
#include "lanes/uevr/uevr_probes.h"
#include "uevr_fixture.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using test::write_file;

class HeldPlacesTest : public test::UevrTest {
protected:
    // Installs "<place>/settings.ini" through a restore point, then over the player's edit of it:
    // the second install holds the edit.
    fs::path hold_an_edit(const std::string& place, const std::string& component, const std::string& game_key) {
        const fs::path payload = root() / "pkg" / component / "settings.ini";
        write_file(payload, "HUB SETTINGS");
        for (int i = 0; i < 2; ++i) {
            if (i == 1) write_file(to_path(place) / "settings.ini", "PLAYER'S " + component);
            InstallTransaction tx(place, component, {component, game_key});
            tx.copy_file(path_utf8(payload), "settings.ini");
            tx.commit();
            if (i == 1) {
                EXPECT_EQ(tx.held_files().size(), 1u);
                if (!tx.held_files().empty()) return to_path(tx.held_files()[0].copy);
            }
        }
        return {};
    }
    static std::vector<std::string> listed(const HeldListing& l) {
        std::vector<std::string> out;
        for (const HeldListEntry& e : l.copies) out.push_back(e.place + " | " + e.component_key);
        return out;
    }
};

TEST_F(HeldPlacesTest, GtaSettingsInDocumentsAreListedForTheGame) {
    const std::string documents = get_gta_sa_de_documents_root();
    ASSERT_FALSE(documents.empty());
    fs::create_directories(to_path(documents));
    const fs::path copy = hold_an_edit(documents, "GTASA-Settings-Test", "GTASA");
    const HeldListing l = list_held_copies_of_game("GTASA", "");
    ASSERT_EQ(l.copies.size(), 1u) << testing::PrintToString(listed(l));
    EXPECT_TRUE(same_path(l.copies[0].path, path_utf8(copy)));
    EXPECT_TRUE(list_held_copies_of_game("BL3", "").copies.empty());
}

TEST_F(HeldPlacesTest, TheSharedUevrFolderListsOnlyTheComponentsWhoseRecordNamesTheGame) {
    const std::string shared = get_unreal_vr_mod_dir();
    ASSERT_FALSE(shared.empty());
    fs::create_directories(to_path(shared));
    const fs::path bl3 = hold_an_edit(shared, "UEVR-Profile-BL3-Test", "BL3");
    hold_an_edit(shared, "UEVR-Profile-Other-Test", "TREPANG2");
    hold_an_edit(shared, "UEVR-Profile-Unnamed-Test", "");  // a record that names no game: no one's

    const HeldListing l = list_held_copies_of_game("BL3", "");
    ASSERT_EQ(l.copies.size(), 1u) << testing::PrintToString(listed(l));
    EXPECT_EQ(l.copies[0].component_key, "UEVR-Profile-BL3-Test");
    EXPECT_TRUE(same_path(l.copies[0].path, path_utf8(bl3)));
    EXPECT_EQ(list_held_copies_of_game("TREPANG2", "").copies.size(), 1u);
    EXPECT_TRUE(list_held_copies_of_game("SWJO", "").copies.empty());
}

}  // namespace
}  // namespace hub
