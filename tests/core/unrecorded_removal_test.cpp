/*
 * Exercises the handling of files the Hub has no record of, on real files, folders and links under
 * a temporary root. Separate tests cover the stages: listing which paths exist, wording the
 * question, deleting by consent, and counting afterwards. remove_unrecorded adds to lists the
 * caller owns, one path per call. RemovalWitness has to be built before anything changes, since
 * its answers compare that first look with the disk as it is when asked.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/fs_util.h"
#include "core/unrecorded_removal.h"
#include "support/temp_env.h"

namespace fs = std::filesystem;
using hub::test::read_file;
using hub::test::write_file;

namespace {

class UnrecordedRemovalTest : public hub::test::HubTest {
protected:
    std::string at(const std::string& rel) const { return hub::path_utf8(root() / rel); }
};

TEST_F(UnrecordedRemovalTest, OnlyWhatTheUserAgreedToGoesAndTheRestIsCountedAsKept) {
    write_file(root() / "game" / "chihuahua.exe", "earlier hub");
    write_file(root() / "game" / "profile" / "config.txt", "the user's");
    write_file(root() / "outside" / "keep.txt", "outside");
    fs::create_directory_symlink(root() / "outside", root() / "game" / "link");

    struct Case {
        const char* what;
        std::vector<std::string> agreed;
        std::vector<std::string> removed, kept;
    };
    const std::string exe = at("game/chihuahua.exe"), folder = at("game/profile"), link = at("game/link");
    const Case cases[] = {
        {"nothing agreed", {}, {}, {exe, folder, link}},
        // The consent names the paths as the confirmation listed them; letter case does not matter there.
        {"one agreed", {hub::ascii_lower(exe)}, {exe}, {folder, link}},
        {"all agreed", {exe, folder, link}, {exe, folder, link}, {}},
    };
    for (const Case& c : cases) {
        // An earlier case may have deleted these, so they are put back each time. The link is made
        // only when absent, because create_directory_symlink throws on a name already taken.
        write_file(root() / "game" / "chihuahua.exe", "earlier hub");
        write_file(root() / "game" / "profile" / "config.txt", "the user's");
        if (!fs::is_symlink(root() / "game" / "link")) fs::create_directory_symlink(root() / "outside", root() / "game" / "link");
        const hub::UnrecordedConsent consent(c.agreed);
        std::vector<std::string> removed, failed, kept;
        // The lists gather results over four calls. game/gone.dll is never created, so it must
        // appear in none of them; with only exe agreed, removed is {exe} and kept is {folder,
        // link}.
        for (const std::string& path : {exe, folder, link, at("game/gone.dll")})
            hub::remove_unrecorded(path, consent, removed, failed, kept);
        EXPECT_EQ(removed, c.removed) << c.what;
        EXPECT_EQ(kept, c.kept) << c.what;  // a path that is not there is neither
        EXPECT_TRUE(failed.empty()) << c.what;
        // symlink_status looks at the link itself; a plain exists would follow it and test the
        // target folder.
        for (const std::string& path : c.kept) EXPECT_TRUE(fs::exists(fs::symlink_status(hub::to_path(path)))) << c.what;
        EXPECT_EQ(read_file(root() / "outside" / "keep.txt"), "outside") << c.what;  // a link goes, never its target
    }
}

TEST_F(UnrecordedRemovalTest, PresentPathsAreTheExistingOnesOnceEach) {
    write_file(root() / "a.dll", "a");
    fs::create_directories(root() / "dir");
    // Five inputs give two results: the missing and blank paths drop out, and the lower-cased
    // a.dll repeats the first. Input order and the first spelling are kept.
    const std::vector<std::string> found =
        hub::present_paths({at("a.dll"), at("missing.dll"), at("dir"), hub::ascii_lower(at("a.dll")), ""});
    EXPECT_EQ(found, (std::vector<std::string>{at("a.dll"), at("dir")}));
}

// Every path Remove All deletes is named, however many there are: none is left to a count.
TEST_F(UnrecordedRemovalTest, TheConfirmationNamesEveryPath) {
    EXPECT_EQ(hub::unrecorded_confirmation_text("Continue?", {}), "Continue?");
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i) paths.push_back("C:\\Games\\file" + std::to_string(i) + ".dll");
    const std::string text = hub::unrecorded_confirmation_text("Continue?", paths);
    // rfind with start position 0 can match only at index 0, which makes this a starts-with test.
    EXPECT_EQ(text.rfind("Continue?\n\n", 0), 0u);
    for (const std::string& p : paths) EXPECT_NE(text.find("\n" + p + "\n"), std::string::npos) << p;
    EXPECT_EQ(text.find("more."), std::string::npos) << text;
    EXPECT_NE(text.find(hub::UNRECORDED_REMOVE_ALL), std::string::npos);
    EXPECT_NE(text.find(hub::UNRECORDED_KEEP), std::string::npos);
    // Three buttons answer it, so a closing yes/no "Continue?" gives way to the three ways on.
    const std::string asked = hub::unrecorded_confirmation_text("Remove it?\n\nContinue?", {"C:\\x.dll"});
    EXPECT_EQ(asked.rfind("Remove it?\n\nThe Hub has no record", 0), 0u) << asked;
    EXPECT_EQ(asked.find("Continue?"), std::string::npos) << asked;
    // The last paragraph must open with the keep choice, and the text must end on the cancel line
    // with no newline after it.
    EXPECT_EQ(asked.substr(asked.rfind("\n\n") + 2, 19), "Keep Listed Files: ") << asked;
    EXPECT_EQ(asked.substr(asked.rfind('\n') + 1, 8), "Cancel: ") << asked;

    EXPECT_TRUE(hub::kept_unrecorded_log_lines({}).empty());
    EXPECT_EQ(hub::kept_unrecorded_log_lines({"C:\\x.dll"}).back(), "Kept: C:\\x.dll");
    EXPECT_EQ(hub::kept_unrecorded_note({}), "");
    EXPECT_NE(hub::kept_unrecorded_note({"C:\\x.dll"}).find("1 item(s)"), std::string::npos);
    EXPECT_EQ(hub::removed_unrecorded_note({}), "");
    EXPECT_NE(hub::removed_unrecorded_note({"C:\\x.dll", "C:\\y.dll"}).find("2 item(s)"), std::string::npos);
}

// A removal's count comes from a look before and after: what went once (a folder stands for
// what was in it, whoever reported it), and an original only when another file is there now.
TEST_F(UnrecordedRemovalTest, TheWitnessCountsWhatWentAndWhatCameBack) {
    write_file(root() / "game" / "a.dll", "hub");
    write_file(root() / "game" / "dir" / "x.dll", "hub");
    write_file(root() / "game" / "loader.dll", "hub's loader");
    write_file(root() / "game" / "kept.dll", "hub");
    write_file(root() / "game" / "same.dll", "game");
    const hub::RemovalWitness witness(at("game"), {"a.dll", "dir/x.dll", "dir", "loader.dll", "kept.dll", "same.dll",
                                                   "gone-before.dll", "dinput8.dll", "../outside.dll"});
    fs::remove(root() / "game" / "a.dll");
    fs::remove_all(root() / "game" / "dir");
    fs::remove(root() / "game" / "loader.dll");
    write_file(root() / "game" / "loader.dll", "the game's own loader");
    write_file(root() / "game" / "dinput8.dll", "the game's own");  // was missing: the hub had removed it
    // Made and deleted after the first look, so only the list passed to gone can bring it into the
    // count.
    write_file(root() / "game" / "extra.txt", "x");
    fs::remove(root() / "game" / "extra.txt");

    // dir/x.dll folds into dir, and the lower-cased a.dll adds no second entry. loader.dll is not
    // gone, because a file stands there again.
    EXPECT_EQ(witness.gone({at("game/dir/x.dll"), at("game/extra.txt"), hub::ascii_lower(at("game/a.dll"))}),
              (std::vector<std::string>{at("game/a.dll"), at("game/dir"), at("game/extra.txt")}));
    // loader.dll differs from the first look and dinput8.dll has appeared since. same.dll and
    // kept.dll are unchanged, gone-before.dll is still absent, and unwatched.dll was not in the
    // witness's list.
    EXPECT_EQ(witness.put_back({"loader.dll", "same.dll", "kept.dll", "dinput8.dll", "gone-before.dll", "unwatched.dll"}),
              (std::vector<std::string>{at("game/loader.dll"), at("game/dinput8.dll")}));
}

}  // namespace
