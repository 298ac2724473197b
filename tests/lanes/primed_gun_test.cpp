// Primed Gun: the install test and archive root, where an install goes, the download and
// its check, the install with its marker, and the removal of only what the marker lists.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/app_paths.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/interrupted_work.h"
#include "core/state.h"
#include "core/json_file.h"
#include "core/verified_download.h"
#include "core/writers/json_file.h"
#include "lanes/dedicated/primed_gun_install.h"
#include "lanes/dedicated/ui/primed_gun_controller.h"
#include "lanes/lane_backends.h"
#include "support/kill_at_step.h"
#include "support/loopback_server.h"
#include "support/removal_agreement.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"

namespace hub {
namespace {
namespace fs = std::filesystem;

// The tests loop over the product's own list, so a path added to PRIMED_GUN_REQUIRED_PATHS is
// packed, written and counted here with no edit. The entries come out as they are spelled there;
// callers pass them through slash() before using them as names.
std::vector<std::string> required_files() {
    return std::vector<std::string>(std::begin(PRIMED_GUN_REQUIRED_PATHS), std::end(PRIMED_GUN_REQUIRED_PATHS));
}

// Zip member names use forward slashes, and outside Windows a backslash is an ordinary character
// in a file name. Without this, a path such as "a\\b" would become one oddly named file instead of
// a file in a folder. The argument is taken by value, so the caller's string keeps its spelling.
std::string slash(std::string rel) {
    for (char& c : rel)
        if (c == '\\') c = '/';
    return rel;
}

// The release's files below `prefix` ("" or "x64/"), each holding `tag`.
void add_release(test::ZipBuilder& zip, const std::string& prefix, const std::string& tag) {
    // Every file gets the same tag as its content, so reading one installed file back tells which
    // copy in the archive it came from.
    for (const std::string& rel : required_files()) zip.file(prefix + slash(rel), tag);
}

// Works below the temporary root() of HubTest. make_zip() packs whatever its callback adds, and
// install_into() builds on it for tests that need a finished install to start from.
class PrimedGunTest : public test::HubTest {
protected:
    fs::path make_zip(const std::function<void(test::ZipBuilder&)>& fill) {
        test::ZipBuilder zip;
        fill(zip);
        // The path is the same on every call, so a test has to be done with one zip before it
        // makes the next: after a second call the path returned by the first one names the new
        // archive.
        const fs::path p = root() / "dl" / PRIMED_GUN_ZIP_NAME;
        fs::create_directories(p.parent_path());
        zip.write(p);
        return p;
    }
    fs::path install_into(const fs::path& dest) {
        // Packs an "x64/" copy alone, so the installed tree is exactly the required files plus the
        // marker. Tests that compare whole folder snapshots rely on nothing else being in the
        // archive.
        const fs::path zip = make_zip([](test::ZipBuilder& z) { add_release(z, "x64/", "x64"); });
        install_primed_gun_from_zip(zip.string(), dest.string());
        return dest;
    }
};

TEST_F(PrimedGunTest, InstallTestAndArchiveRoot) {
    const fs::path extract = root() / "extract";
    // Both layouts are complete at first, one in "x64" and one at the top, so the result below
    // shows a preference between two valid roots and not just the one that happens to exist.
    for (const std::string& rel : required_files()) test::write_file(extract / "x64" / slash(rel), "x");
    for (const std::string& rel : required_files()) test::write_file(extract / slash(rel), "top");
    EXPECT_TRUE(validate_primed_gun_install((extract / "x64").string(), false));
    EXPECT_FALSE(validate_primed_gun_install((extract / "x64").string(), true)) << "no marker";
    EXPECT_EQ(get_primed_gun_archive_root(extract.string()), (extract / "x64").string()) << "x64 wins";
    // One missing required file is enough to make "x64" incomplete. The search then falls back to
    // the top level, whose own set is still whole.
    fs::remove(extract / "x64" / "qt.conf");
    EXPECT_EQ(get_primed_gun_archive_root(extract.string()), extract.string());

    const fs::path other = root() / "other";
    // The set is complete but stands in a folder with another name. The search does not go looking
    // through subfolders for it: the answer is nullopt, which an install turns into
    // PRIMED_GUN_NO_ROOT_MESSAGE.
    for (const std::string& rel : required_files()) test::write_file(other / "PrimedGun-1.1.1" / slash(rel), "x");
    EXPECT_EQ(get_primed_gun_archive_root(other.string()), std::nullopt);
    EXPECT_FALSE(validate_primed_gun_install(""));
}

TEST_F(PrimedGunTest, InstallsFromX64WithAMarkerListingItsFiles) {
    // The two copies differ in content, not in names. That PrimedGun.exe reads "x64" afterwards
    // proves which copy was taken, and the absent "x64" folder proves the prefix was dropped on
    // the way.
    const fs::path zip = make_zip([](test::ZipBuilder& z) {
        add_release(z, "", "top");
        add_release(z, "x64/", "x64");
    });
    const fs::path dest = root() / "Games" / "PrimedGun";
    fs::create_directories(dest);
    install_primed_gun_from_zip(zip.string(), dest.string());

    EXPECT_TRUE(validate_primed_gun_install(dest.string(), true));
    EXPECT_EQ(test::read_file(dest / "PrimedGun.exe"), "x64");
    EXPECT_FALSE(fs::exists(dest / "x64"));
    const std::string marker_text = test::read_file(dest / PRIMED_GUN_MARKER_FILE);
    const Json marker = Json::parse(marker_text);
    // Keys are gathered into a vector, not a set, because their order is checked too: the expected
    // order is the one the marker is written in, which is not alphabetical ("files" would come
    // first).
    std::vector<std::string> keys;
    for (const auto& [k, v] : marker.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"installed_by", "version", "install_root", "files"}));
    EXPECT_EQ(marker["installed_by"], "ORVANDEL'S VR HUB");
    EXPECT_EQ(marker["version"], "1.1.1");
    EXPECT_EQ(marker["install_root"], normalize_path(dest.string()));
    // The archive holds the required files twice, yet the list has one entry for each. Removal
    // works from this list, so an entry too many or too few would change what an uninstall takes.
    EXPECT_EQ(marker["files"].size(), required_files().size());
    // Parsing the text and dumping it again must give the same bytes, which ties the marker to the
    // hub's own JSON format and not merely to equal values.
    EXPECT_EQ(marker_text, dump_hub_json(marker)) << "two-space indent";
    EXPECT_NE(marker_text.find("\n  \"installed_by\""), std::string::npos);

    // An archive whose files sit in another folder installs nothing.
    const fs::path wrong = make_zip([](test::ZipBuilder& z) { add_release(z, "PrimedGun/", "x"); });
    // Unlike the first destination, this folder is not created beforehand. It is the install that
    // would make it, so it is also the install that has to take it away again when it fails.
    const fs::path dest2 = root() / "Games" / "Second";
    try {
        install_primed_gun_from_zip(wrong.string(), dest2.string());
        ADD_FAILURE() << "installed";
    } catch (const HubError& e) {
        EXPECT_STREQ(e.what(), PRIMED_GUN_NO_ROOT_MESSAGE);
    }
    EXPECT_FALSE(fs::exists(dest2)) << "the folder the install made is taken back";
}

TEST_F(PrimedGunTest, DestinationIsTheEmptyFolderOrOneTheHubMakesInside) {
    const fs::path empty = root() / "empty";
    fs::create_directories(empty);
    EXPECT_EQ(choose_primed_gun_destination(empty.string()).path, normalize_path(empty.string()));
    EXPECT_FALSE(choose_primed_gun_destination(empty.string()).nested);

    const fs::path docs = root() / "docs";
    // One file of the user's is enough to make the chosen folder unsuitable as the install root.
    // The hub then answers with a "PrimedGun" folder inside it and sets nested.
    test::write_file(docs / "letter.txt", "mine");
    const PrimedGunDestination d = choose_primed_gun_destination(docs.string());
    EXPECT_TRUE(d.nested);
    EXPECT_EQ(d.path, normalize_path((docs / "PrimedGun").string()));

    // The hub's own install is installed over in place; a foreign "PrimedGun" folder is refused.
    install_into(docs / "PrimedGun");
    EXPECT_FALSE(choose_primed_gun_destination((docs / "PrimedGun").string()).nested);
    EXPECT_TRUE(choose_primed_gun_destination(docs.string()).nested);
    const fs::path taken = root() / "taken";
    // The nested name is already in use by a folder with no marker, so it cannot be told to be the
    // hub's. Installing there would mix files with the user's, and the choice throws instead.
    test::write_file(taken / "PrimedGun" / "notes.txt", "mine");
    EXPECT_THROW(choose_primed_gun_destination(taken.string()), HubError);
    try {
        choose_primed_gun_destination((root() / "missing").string());
        ADD_FAILURE();
    } catch (const HubError& e) {
        // rfind with position 0 tests for a prefix. The text after it comes from the failure
        // itself and may differ between systems, so it is left out of the comparison.
        EXPECT_EQ(std::string(e.what()).rfind("Could not read the selected Primed Gun folder: ", 0), 0u);
    }
}

TEST_F(PrimedGunTest, RemovalKeepsWhatTheHubDidNotInstall) {
    const fs::path dest = install_into(root() / "Games" / "PG");
    // One file lies beside the installed ones and one is two folders deep. The second shows that
    // folders the marker does not account for survive along with their content.
    test::write_file(dest / "Metroid Prime.iso", "the user's game file");
    test::write_file(dest / "User" / "GC" / "card.raw", "saves");
    const PrimedGunRemoval r = remove_primed_gun_install(dest.string());
    EXPECT_FALSE(r.removed.empty()) << "the files the restore point took are named";
    EXPECT_FALSE(r.folder_removed);
    // The snapshot maps each relative path to its content, with "<dir>" for a folder. Comparing
    // the whole map also proves that the marker and every installed file are gone, which checks on
    // single paths would not.
    EXPECT_EQ(test::snapshot_tree(dest),
              (std::map<std::string, std::string>{{"Metroid Prime.iso", "the user's game file"},
                                                  {"User", "<dir>"},
                                                  {"User/GC", "<dir>"},
                                                  {"User/GC/card.raw", "saves"}}));

    // Without anything of the user's the folder goes too.
    const fs::path clean = install_into(root() / "Games" / "Clean");
    EXPECT_TRUE(remove_primed_gun_install(clean.string()).folder_removed);
    EXPECT_FALSE(fs::exists(clean));

    // A marker of an earlier version without a list: the whole folder.
    const fs::path old = install_into(root() / "Games" / "Old");
    // This file is in no list, yet it goes as well: with no "files" key the marker cannot say what
    // belongs to the install, so the removal reports whole_folder and takes everything.
    test::write_file(old / "extra.txt", "x");
    save_json_file((old / PRIMED_GUN_MARKER_FILE).string(),
                   Json({{"installed_by", "ORVANDEL'S VR HUB"}, {"version", "1.1.1"}, {"install_root", old.string()}}));
    EXPECT_TRUE(remove_primed_gun_install(old.string()).whole_folder);
    EXPECT_FALSE(fs::exists(old));
}

// The removal's outcome says what the disk shows afterwards: the files that went by name (the
// folder where it went), a file changed since the install kept, the user's own files untouched.
TEST_F(PrimedGunTest, TheRemovalsOutcomeAgreesWithTheDisk) {
    struct Case {
        const char* what;
        bool users_file;      // the user put a file of their own in the folder
        bool changed_one;     // a file of the install changed since
    };
    // The folder_removed check below reads users_file alone. The changed-file row therefore sets
    // users_file too, so that its folder stays for the user's file whatever becomes of the changed
    // one.
    const Case cases[] = {
        {"the user's file stays, and so does the folder", true, false},
        {"nothing of the user's: the folder goes", false, false},
        {"a file of the install changed since", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dest = root() / "Games" / "PG";
        // The cases share one folder, and two of them leave files in it. Without this the next
        // case would count leftovers as having been there before the install.
        fs::remove_all(dest);
        // The parent is looked at, not the folder itself, so that the folder's own coming and
        // going shows up in the looks. This one is taken before the install and the next just
        // before the removal, after the user's edits.
        const test::DiskLook before_install = test::look_at_disk({dest.parent_path()});
        install_into(dest);
        if (c.users_file) test::write_file(dest / "Metroid Prime.iso", "the user's game file");
        // Overwrites a file the marker lists, so its name matches the install but its content does
        // not. Such a file has to turn up in kept, once, and must not be counted as removed.
        if (c.changed_one) test::write_file(dest / slash(required_files().front()), "THE PLAYER'S");
        const test::DiskLook before_removal = test::look_at_disk({dest.parent_path()});
        const PrimedGunRemoval r = remove_primed_gun_install(dest.string());
        EXPECT_FALSE(r.removed.empty());
        EXPECT_EQ(r.kept.size(), c.changed_one ? 1u : 0u);
        EXPECT_EQ(r.folder_removed, !c.users_file);
        const test::DiskLook after = test::look_at_disk({dest.parent_path()});
        EXPECT_EQ(test::outcome_disagreements(r, before_install, before_removal, after), std::vector<std::string>{});
    }
}

// The marker goes in with the files it lists: a marker that cannot be written leaves no
// file behind, and after a kill at any step a retry and the removal leave the folder as it was.
TEST_F(PrimedGunTest, TheMarkerGoesInWithTheFilesOrNothingDoes) {
    const fs::path zip = make_zip([](test::ZipBuilder& z) { add_release(z, "x64/", "x64"); });
    const fs::path dest = root() / "Games" / "PG";
    test::write_file(dest / "Metroid Prime.iso", "the user's game file");
    const auto before = test::snapshot_tree(dest);

    // A folder at the marker's path makes writing the marker fail. The archive itself is sound, so
    // the throw comes from the marker and shows that the other files are taken back with it.
    fs::create_directories(dest / PRIMED_GUN_MARKER_FILE);  // in the marker's way
    EXPECT_THROW(install_primed_gun_from_zip(zip.string(), dest.string()), HubError);
    // fs::remove deletes a folder only when it is empty, so this would throw if the failed install
    // had left anything inside. It has to go before the comparison, since the snapshot was taken
    // without it.
    fs::remove(dest / PRIMED_GUN_MARKER_FILE);
    EXPECT_EQ(test::snapshot_tree(dest), before);

    const int steps = test::kill_at_every_step([&] { install_primed_gun_from_zip(zip.string(), dest.string()); },
                                                   [&](int) {
                                                       // Runs over whatever the kill left behind, with no
                                                       // cleaning up in between. The retry has to reach a
                                                       // complete install with its marker before the
                                                       // removal is asked to undo it.
                                                       install_primed_gun_from_zip(zip.string(), dest.string());
                                                       EXPECT_TRUE(validate_primed_gun_install(dest.string(), true));
                                                       remove_primed_gun_install(dest.string());
                                                       auto left = test::snapshot_tree(dest);
                                                       // An empty "Backup" a kill can leave (see the kit).
                                                       if (left.count("Backup") && fs::is_empty(dest / "Backup"))
                                                           left.erase("Backup");
                                                       EXPECT_EQ(left, before);
                                                       // Clears the folder after the comparison, so a
                                                       // "Backup" that still held something has already
                                                       // failed the check. The next round then starts from
                                                       // the same tree as the first.
                                                       fs::remove_all(dest / "Backup");
                                                   });
    // Guards against an empty pass: if the install had few steps to be killed at, the checks above
    // would hardly have run.
    EXPECT_GE(steps, 10);
}

// The folder chosen for Primed Gun is a known place at the next start, though no detection
// finds it: an install a kill cut off there is finished, not left.
TEST_F(PrimedGunTest, AnInstallKilledInTheChosenFolderIsFinishedAtTheNextStart) {
    register_lane_backends();
    const fs::path zip = make_zip([](test::ZipBuilder& z) { add_release(z, "x64/", "x64"); });
    const fs::path dest = root() / "Games" / "PG";
    test::write_file(dest / "Metroid Prime.iso", "the user's game file");
    const auto before = test::snapshot_tree(dest);
    // The saved root is the one place where this test tells the hub about the folder. Detection is
    // given PRIMEDGUN as nullopt further down, so recovery cannot learn of it from there.
    HubState state = load_state();
    state.set("primed_gun_install_root", dest.string());  // as the controller saves it before the install
    save_state(state);
    for (const int step : {6, 12}) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        // Both asserts are preconditions. An install that completed before the step, or a kill
        // that left no journal entry, would give the recovery nothing to do and the checks after
        // it would prove nothing.
        ASSERT_EQ(test::run_killed_at_step(step, [&] { install_primed_gun_from_zip(zip.string(), dest.string()); }),
                  test::KillOutcome::Killed);
        ASSERT_FALSE(test::journal_entries_left().empty());
        DetectedPaths detected;
        detected.set("PRIMEDGUN", std::nullopt);
        finish_interrupted_hub_work(detected);
        EXPECT_EQ(test::journal_entries_left(), std::vector<std::string>{});
        auto left = test::snapshot_tree(dest);
        if (left.count("Backup") && fs::is_empty(dest / "Backup")) left.erase("Backup");
        // Finished here means undone: the folder is back to the user's file alone, as it was
        // before the install began, and the journal is empty.
        EXPECT_EQ(left, before);
        fs::remove_all(dest / "Backup");
    }
}

TEST_F(PrimedGunTest, TooBroadFoldersAreNeverRemoved) {
    fs::create_directories(system_root());
    const std::vector<fs::path> broad = {system_root(), home(), home() / "Documents", home() / "Downloads",
                                         home() / "Desktop", system_root() / "Program Files",
                                         system_root() / "Program Files (x86)", system_root() / "Windows",
                                         hub_data_dir(), "/"};
    for (const fs::path& p : broad) {
        EXPECT_TRUE(is_primed_gun_path_too_broad(p.string())) << p;
    }
    EXPECT_TRUE(is_primed_gun_path_too_broad("\\\\server\\share\\"));
    // The rule covers the broad folders themselves, not what lies below them: "Documents" is
    // refused, a "PrimedGun" folder inside it is accepted.
    EXPECT_FALSE(is_primed_gun_path_too_broad((home() / "Documents" / "PrimedGun").string()));

    // A complete install with a valid marker is put there on purpose. The refusal can then come
    // only from the place, and the last check shows that not one required file was touched before
    // it.
    install_into(system_root());
    try {
        remove_primed_gun_install(system_root().string());
        ADD_FAILURE() << "removed";
    } catch (const HubError& e) {
        EXPECT_STREQ(e.what(), PRIMED_GUN_TOO_BROAD_MESSAGE);
    }
    EXPECT_TRUE(validate_primed_gun_install(system_root().string(), true));
}

TEST_F(PrimedGunTest, DownloadSendsOnlyItsUserAgentAndChecksAKnownDigest) {
    test::LoopbackServer server;
    server.serve("/PrimedGun.v1.1.1.zip", 200, "zip bytes");
    const fs::path dir = root() / "tmp";
    fs::create_directories(dir);
    // Without a known digest and no one to ask, the file is not kept unchecked.
    EXPECT_THROW(download_primed_gun_zip(server.url("/PrimedGun.v1.1.1.zip"), dir.string(), ""), DownloadDeclined);
    // The refusal comes after the transfer, as the request count of two further down shows, so the
    // file has to be deleted and not merely left unfetched.
    EXPECT_FALSE(fs::exists(dir / PRIMED_GUN_ZIP_NAME));
    const PrimedGunDownload d = download_primed_gun_zip(server.url("/PrimedGun.v1.1.1.zip"), dir.string(), "", nullptr,
                                                        [](const FileFacts&) { return true; });
    EXPECT_EQ(d.size, 9u);
    EXPECT_EQ(d.sha256, sha256_hex("zip bytes", 9));
    // The user's consent is not a check: digest_checked stays false even though the file was kept
    // and its hash is known.
    EXPECT_FALSE(d.digest_checked);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.header("User-Agent"), "ZOVOZEROV-AZ-IZO");
        EXPECT_FALSE(request.has_header("Accept"));
    }
    const std::string text =
        unchecked_file_question(FileFacts{PRIMED_GUN_ZIP_NAME, d.size, d.sha256}, primed_gun_unchecked_advice());
    EXPECT_NE(text.find("Size: 9 bytes"), std::string::npos);
    EXPECT_NE(text.find(d.sha256), std::string::npos);
    EXPECT_NE(text.find("no published checksum for Primed Gun v1.1.1"), std::string::npos);
    EXPECT_NE(text.find("only if its name and size match what the Primed Gun release page shows"), std::string::npos)
        << text;

    // Without a known digest the user is asked on the downloading thread, with the file's facts.
    struct Case {
        const char* what;
        std::string sha256;
        bool answer;
        bool asked, kept;
    };
    // In the last row the answer is false but the file is kept. That combination passes only if a
    // matching digest settles the matter without the user being asked.
    const std::vector<Case> cases = {
        {"unchecked, agreed", "", true, true, true},
        {"unchecked, declined", "", false, true, false},
        {"known digest", ascii_lower(sha256_hex("zip bytes", 9)), false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A file kept by an earlier case would otherwise satisfy the exists check of this one.
        fs::remove(dir / PRIMED_GUN_ZIP_NAME);
        std::vector<FileFacts> asked;
        const UncheckedFileConsent consent = [&](const FileFacts& f) {
            asked.push_back(f);
            return c.answer;
        };
        try {
            const PrimedGunDownload got = download_primed_gun_zip(server.url("/PrimedGun.v1.1.1.zip"), dir.string(),
                                                                  c.sha256, nullptr, consent);
            // Reached only when nothing was thrown, so it fails for a case that should have been
            // declined. Together with the check in the catch, each outcome is tied to the expected
            // one.
            EXPECT_TRUE(c.kept);
            EXPECT_EQ(got.user_confirmed, c.asked);
        } catch (const DownloadDeclined&) {
            EXPECT_FALSE(c.kept);
        }
        EXPECT_EQ(fs::exists(dir / PRIMED_GUN_ZIP_NAME), c.kept);
        // An ASSERT, because asked[0] is read next and would be out of range if the question had
        // not been put.
        ASSERT_EQ(asked.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(asked[0].name, PRIMED_GUN_ZIP_NAME);
            EXPECT_EQ(asked[0].size, 9u);
            EXPECT_EQ(asked[0].sha256, d.sha256);
        }
    }

    EXPECT_TRUE(download_primed_gun_zip(server.url("/PrimedGun.v1.1.1.zip"), dir.string(),
                                        ascii_lower(sha256_hex("zip bytes", 9)))
                    .digest_checked);
    fs::remove(dir / PRIMED_GUN_ZIP_NAME);
    // The digest has the length of a real SHA-256 in hex, so it is refused for not matching and
    // not for its form. The folder was emptied just before, so the last check would also notice a
    // partial file.
    EXPECT_THROW(download_primed_gun_zip(server.url("/PrimedGun.v1.1.1.zip"), dir.string(), std::string(64, 'a')),
                 HubError);
    EXPECT_TRUE(fs::is_empty(dir)) << "a mismatch deletes the download";
}

TEST(PrimedGunFlow, InstallWhileNotReadyLaunchFolderAndUninstallWhenReadyHelpAlways) {
    // The sets are compared whole, so a control shown in the wrong state fails as surely as a
    // missing one. Help is in both sets; install and the other three never appear together.
    EXPECT_EQ(primed_gun_flow_visibility(false).visible, (std::set<std::string>{"primed_gun_install", "primed_gun_help"}));
    EXPECT_EQ(primed_gun_flow_visibility(true).visible,
              (std::set<std::string>{"primed_gun_launch", "primed_gun_open_folder", "primed_gun_uninstall",
                                     "primed_gun_help"}));
    EXPECT_FALSE(primed_gun_flow_visibility(true).action_rows.has_value());
}

}  // namespace
}  // namespace hub
