// The Ready or Not files: the root test, the archive rules, the pak install through the
// install kit and its removal, and the reveal timer's arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/fs_util.h"
#include "core/registry.h"
#include "lanes/dedicated/dedicated_detect.h"
#include "lanes/dedicated/dedicated_probes.h"
#include "lanes/dedicated/ron_reveal.h"
#include "lanes/dedicated/ron_vro.h"
#include "support/steam_world.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

using test::error_of;

class RonVroTest : public test::HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        game = root() / "Ready Or Not";
        test::make_tree(game, {"ReadyOrNot.exe"}, {"ReadyOrNot\\Content\\Paks"});
    }
    fs::path zip(const std::string& name, const std::string& member, const std::string& bytes = "PAK") {
        const fs::path p = root() / "zips" / name;
        test::ZipBuilder().file(member, bytes).file("Mod/readme.txt", "R").write(p);
        return p;
    }
    std::string s(const fs::path& p) const { return path_utf8(p); }
    fs::path paks() const { return game / "ReadyOrNot" / "Content" / "Paks"; }
    fs::path game;
};

TEST_F(RonVroTest, RootNeedsThePaksFolderAndAnExecutable) {
    const fs::path no_paks = root() / "no-paks";
    test::make_tree(no_paks, {"ReadyOrNot.exe"});
    const fs::path shipping = root() / "shipping";
    test::make_tree(shipping, {"ReadyOrNot\\Binaries\\Win64\\ReadyOrNot-Win64-Shipping.exe"},
                    {"ReadyOrNot\\Content\\Paks"});
    EXPECT_FALSE(validate_ron_root(s(no_paks)));
    EXPECT_TRUE(validate_ron_root(s(shipping)));
    EXPECT_TRUE(validate_ron_root(s(game)));
    // A pak in a folder that is not a root does not count.
    test::write_file(no_paks / "ReadyOrNot" / "Content" / "Paks" / RON_EXPECTED_PAK, "PAK");
    fs::remove(no_paks / "ReadyOrNot.exe");
    EXPECT_EQ(get_ron_vro_pak_path(s(no_paks)), "");
    EXPECT_FALSE(is_ron_vro_pak_installed(s(no_paks)));
}

TEST_F(RonVroTest, ArchiveRules) {
    const fs::path not_zip = root() / "pakchunk98-VR_OR_NOT.zip";
    test::write_not_a_zip(not_zip);
    struct Case {
        fs::path path;
        std::string error;
    } cases[] = {
        {zip("PAKCHUNK98-vr_or_not_v2.zip", "Mod/Paks/PAKCHUNK98-VR_OR_NOT_P.PAK"), ""},
        {zip("VRO_pakchunk98-VR_OR_NOT.zip", "pakchunk98-VR_OR_NOT_P.pak"),
         "That ZIP does not match the expected Ready or Not VRO filename pattern.\n\nExpected the ZIP filename to "
         "start with: pakchunk98-VR_OR_NOT"},
        {zip("pakchunk98-VR_OR_NOT-empty.zip", "Mod/other.pak"),
         "That ZIP does not contain the expected pak file: pakchunk98-VR_OR_NOT_P.pak"},
        {not_zip, "The selected Ready or Not VRO file is not a valid ZIP."},
        {root() / "pakchunk98-VR_OR_NOT-missing.zip", "Select the Ready or Not VRO .zip downloaded from the Nexus page."},
    };
    int i = 0;
    for (const Case& c : cases) EXPECT_EQ(error_of([&] { validate_ron_vro_zip(s(c.path)); }), c.error) << ++i;
}

TEST_F(RonVroTest, InstallWritesThePakUnderItsExactNameAndRemovalPutsTheOldOneBack) {
    test::write_file(paks() / "pakchunk99-other.pak", "OTHER");
    const fs::path p = zip("PAKCHUNK98-vr_or_not_v2.zip", "Mod/Paks/PAKCHUNK98-VR_OR_NOT_P.PAK", "VRO-2");
    const RonPakInstall first = install_ron_vro_zip(s(p), s(game));
    EXPECT_EQ(first.pak_path, s(paks() / "pakchunk98-VR_OR_NOT_P.pak"));
    EXPECT_FALSE(first.overwrote);
    EXPECT_EQ(test::read_file(paks() / "pakchunk98-VR_OR_NOT_P.pak"), "VRO-2");
    EXPECT_EQ(test::read_file(paks() / "pakchunk99-other.pak"), "OTHER");
    EXPECT_FALSE(fs::exists(paks() / "Mod"));
    EXPECT_FALSE(fs::exists(paks() / "pakchunk98-VR_OR_NOT_P.pak.orvandel-partial"));

    // An update overwrites; the removal deletes the pak the hub brought.
    const RonPakInstall second = install_ron_vro_zip(s(zip("pakchunk98-VR_OR_NOT-3.zip", RON_EXPECTED_PAK, "VRO-3")),
                                                     s(game));
    EXPECT_TRUE(second.overwrote);
    EXPECT_EQ(test::read_file(paks() / RON_EXPECTED_PAK), "VRO-3");
    remove_ron_vro_pak(s(game));
    EXPECT_FALSE(fs::exists(paks() / RON_EXPECTED_PAK));
    EXPECT_EQ(test::read_file(paks() / "pakchunk99-other.pak"), "OTHER");

    // A pak the user had before the hub's first install comes back.
    test::write_file(paks() / RON_EXPECTED_PAK, "USER-PAK");
    install_ron_vro_zip(s(p), s(game));
    remove_ron_vro_pak(s(game));
    EXPECT_EQ(test::read_file(paks() / RON_EXPECTED_PAK), "USER-PAK");

    EXPECT_EQ(error_of([&] { install_ron_vro_zip(s(p), s(root() / "nowhere")); }),
              "Ready or Not is not detected or the game folder is invalid.");
}

// A pak no record of the hub's names (the player's own, one an earlier full uninstall kept) goes
// only on the user's word.
TEST_F(RonVroTest, APakTheHubHasNoRecordOfGoesOnlyWithTheUsersWord) {
    const fs::path pak = paks() / RON_EXPECTED_PAK;
    test::write_file(pak, "THE PLAYER'S OWN PAK");
    EXPECT_EQ(ron_unrecorded_pak(s(game)), s(pak));
    const RonPakRemoval left = remove_ron_vro_pak(s(game));
    EXPECT_EQ(test::read_file(pak), "THE PLAYER'S OWN PAK");
    EXPECT_EQ(left.outcome.left_unrecorded, std::vector<std::string>{s(pak)});
    EXPECT_TRUE(left.outcome.removed.empty());

    const RonPakRemoval agreed = remove_ron_vro_pak(s(game), UnrecordedConsent({s(pak)}));
    EXPECT_FALSE(fs::exists(pak));
    EXPECT_TRUE(agreed.outcome.left_unrecorded.empty());
    EXPECT_EQ(agreed.outcome.removed.size(), 1u);

    // The hub's own install is recorded: no word is needed.
    install_ron_vro_zip(s(zip("pakchunk98-VR_OR_NOT.zip", RON_EXPECTED_PAK, "VRO")), s(game));
    EXPECT_EQ(ron_unrecorded_pak(s(game)), "");
    remove_ron_vro_pak(s(game));
    EXPECT_FALSE(fs::exists(pak));
}

TEST(RonRevealTest, TimerDelayFollowsTheMomentAndTheConstants) {
    const double moment = parse_utc_timestamp(std::string(READY_OR_NOT_PUBLIC_REVEAL_UTC));
    RevealConstants locked;
    locked.force_revealed = false;
    RevealConstants unreadable = locked;
    unreadable.reveal_utc = "soon";
    RevealConstants card_off = locked;
    card_off.mystery_card_enabled = false;
    struct Case {
        RevealConstants constants;
        double now;
        std::optional<int> delay;
    } cases[] = {
        {locked, moment - 7200, 60000},
        {locked, moment - 30, 30000},
        {locked, moment - 0.4, 1000},
        {locked, moment + 1, std::nullopt},
        {unreadable, moment - 30, std::nullopt},
        {card_off, moment - 30, std::nullopt},
        {RevealConstants{}, moment - 30, std::nullopt},  // the shipped constants: revealed, no timer
    };
    int i = 0;
    for (const Case& c : cases) {
        RonRevealSettings s{c.constants, [now = c.now] { return now; }};
        EXPECT_EQ(ron_reveal_timer_delay_ms(s), c.delay) << ++i;
        EXPECT_EQ(is_ron_reveal_locked(s), c.delay.has_value()) << i;
    }
    EXPECT_FALSE(is_ron_reveal_locked());
}

// The full uninstall's words say what stands at the pak's name afterwards: "VRO was removed"
// only where no VRO pak loads, "the pak that was there before the install is back" only where
// that pak stood before the hub's first install. The third row is the one measured: no pak
// before the hub, the hub's VRO, a newer pak by hand, a game update, the hub's VRO again.
TEST_F(RonVroTest, TheUninstallsWordsAreTrueToWhatStandsAtThePaksName) {
    const fs::path library = root() / "lib";
    const fs::path steam_game = library / "steamapps" / "common" / "Ready Or Not";
    const auto set_build = [&](const std::string& build) {
        test::write_file(library / "steamapps" / ("appmanifest_" + std::string(RON_STEAM_APPID) + ".acf"),
                         "\"AppState\"\n{\n\t\"appid\"\t\t\"" + std::string(RON_STEAM_APPID) +
                             "\"\n\t\"installdir\"\t\t\"Ready Or Not\"\n\t\"buildid\"\t\t\"" + build + "\"\n}\n");
    };
    const fs::path vro = zip("pakchunk98-VR_OR_NOT.zip", RON_EXPECTED_PAK, "HUB VRO");
    struct Case {
        const char* what;
        const char* before;  // the pak before the hub's first install; nullptr for none
        bool hand_pak_then_update;
    };
    const Case cases[] = {
        {"no pak before", nullptr, false},
        {"the player's pak before", "PLAYER'S EARLIER PAK", false},
        {"a pak by hand and a game update between two installs", nullptr, true},
        // The update's copy goes back; the player's first pak is held, and said to be.
        {"the player's pak before, then a pak by hand and a game update", "PLAYER'S EARLIER PAK", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(steam_game);
        test::make_tree(steam_game, {"ReadyOrNot.exe"}, {"ReadyOrNot\\Content\\Paks"});
        set_build("100");
        const fs::path pak = steam_game / "ReadyOrNot" / "Content" / "Paks" / RON_EXPECTED_PAK;
        if (c.before) test::write_file(pak, c.before);
        install_ron_vro_zip(s(vro), s(steam_game));
        if (c.hand_pak_then_update) {
            test::write_file(pak, "NEWER VRO BY HAND");
            set_build("200");
            install_ron_vro_zip(s(vro), s(steam_game));
        }
        const RonPakRemoval done = remove_ron_vro_pak(s(steam_game));
        const RonRemovalWords words = ron_removal_words(done);
        const bool stays = fs::exists(pak);
        const bool first_back = stays && c.before && test::read_file(pak) == c.before;
        EXPECT_EQ(done.pak_stays, stays);
        EXPECT_EQ(done.first_pak_back, first_back);
        EXPECT_EQ(words.message.find("The pak that was there before the install is back.") != std::string::npos,
                  first_back)
            << words.message;
        // A VRO pak that stays and is not the player's earlier one is never called removed.
        EXPECT_EQ(words.message.find("Ready or Not VRO was removed.") != std::string::npos, !stays || first_back)
            << words.message;
        if (stays && !first_back) {
            EXPECT_NE(words.message.find("Ready or Not still loads it"), std::string::npos) << words.message;
            EXPECT_FALSE(words.warning);
            // Whether a pak stood there before the first install is said as it was.
            EXPECT_EQ(words.message.find("No pak stood there before the Hub's first install") != std::string::npos,
                      c.before == nullptr)
                << words.message;
        }
        if (c.before && !first_back) {
            ASSERT_TRUE(stays);
            const auto first = std::find_if(done.outcome.held.begin(), done.outcome.held.end(), [&](const HeldFile& h) {
                return fs::exists(to_path(h.copy)) && test::read_file(to_path(h.copy)) == c.before;
            });
            ASSERT_NE(first, done.outcome.held.end()) << words.message;
            EXPECT_NE(words.message.find("The pak that was there before the Hub's first install is not back: the Hub "
                                         "keeps it, named below."),
                      std::string::npos)
                << words.message;
        }
        // The held copies the popup names are those the outcome holds, and each is still there.
        for (const HeldFile& h : done.outcome.held) {
            EXPECT_NE(words.message.find(h.path + ": the copy " + held_copy_what(h) + ", at " + h.copy), std::string::npos)
                << words.message;
            EXPECT_TRUE(fs::exists(to_path(h.copy))) << h.copy;
        }
    }
}

}  // namespace
}  // namespace hub

namespace hub {
namespace {

// An update over the hub's own pak holds nothing; one over a pak put in by hand since says
// it holds that pak, and where.
TEST_F(RonVroTest, AnUpdateOverAPakChangedSinceTheInstallNamesTheCopyItHolds) {
    install_ron_vro_zip(s(zip("pakchunk98-VR_OR_NOT-2.zip", RON_EXPECTED_PAK, "VRO-2")), s(game));
    const RonPakInstall unchanged = install_ron_vro_zip(s(zip("pakchunk98-VR_OR_NOT-3.zip", RON_EXPECTED_PAK, "VRO-3")), s(game));
    EXPECT_TRUE(unchanged.held.empty());
    test::write_file(paks() / RON_EXPECTED_PAK, "A NEWER PAK BY HAND");
    const RonPakInstall over = install_ron_vro_zip(s(zip("pakchunk98-VR_OR_NOT-4.zip", RON_EXPECTED_PAK, "VRO-4")), s(game));
    ASSERT_EQ(over.held.size(), 1u);
    EXPECT_EQ(test::read_file(to_path(over.held[0].copy)), "A NEWER PAK BY HAND");
    EXPECT_EQ(test::read_file(paks() / RON_EXPECTED_PAK), "VRO-4");
    const std::string note = held_at_install_note(over.held);
    EXPECT_NE(note.find(path_utf8(to_path(over.held[0].copy).parent_path())), std::string::npos) << note;
}

}  // namespace
}  // namespace hub
