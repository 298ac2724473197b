#include "core/install_transaction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "core/errors.h"
#include "core/fs_util.h"
#include "core/interrupted_work.h"
#include "core/json_file.h"
#include "core/kit_step.h"
#include "core/mod_files.h"
#include "core/restore_point.h"
#include "platform/platform.h"
#include "core/writers/json_file.h"
#include "core/writers/mod_files.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"

namespace fs = std::filesystem;
using hub::Json;
using hub::test::read_file;
using hub::test::write_file;
using hub::test::ZipBuilder;

namespace {

constexpr const char* KEY = "RE2-Tarnvik";
const hub::RestorePointInfo INFO{"Tarnvik REFramework", "RE2"};

// Everything below a folder: files with their bytes, folders as "<dir>".
using Tree = std::map<std::string, std::string>;

std::error_code refuse_removing_c_dll(const std::string& path) {
    if (hub::iends_with(path, "c.dll")) return std::make_error_code(std::errc::permission_denied);
    return {};
}

// The message of the HubError `step` raises; a failure of the test when it goes through.
std::string failure_of(const std::function<void()>& step) {
    try {
        step();
        ADD_FAILURE() << "the install went through";
    } catch (const hub::HubError& e) {
        return e.what();
    }
    return {};
}

class InstallTransactionTest : public hub::test::HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        write_file(game() / "re2.exe", "game exe");
        write_file(game() / "dinput8.dll", "original dinput8");
        write_file(game() / "natives" / "stm" / "patch.pak", "patch pak");
    }
    void TearDown() override {
        hub::set_removal_fault_for_testing(nullptr);
        hub::set_kit_step_hook_for_testing(nullptr);
        hub::platform::set_files_in_use_for_testing({});
        HubTest::TearDown();
    }

    fs::path game() const { return root() / "RE2"; }
    std::string g() const { return game().string(); }
    fs::path base() const { return game() / "Backup" / "Dunmere-Hub" / KEY; }
    Json manifest() const { return hub::load_json_file((base() / "manifest.json").string(), Json()); }

    Tree tree(const fs::path& dir) const {
        Tree t;
        for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
            const std::string rel = fs::relative(it->path(), dir).generic_string();
            t[rel] = it->is_directory() ? "<dir>" : read_file(it->path());
        }
        return t;
    }

    // Installs a package of (relative path, contents) through a staged archive.
    Json install(const std::map<std::string, std::string>& files, const std::string& tag) {
        ZipBuilder z;
        for (const auto& [rel, data] : files) z.file("pkg/" + rel, data);
        z.write(root() / (tag + ".zip"));
        hub::InstallTransaction tx(g(), KEY, INFO);
        const std::string staged = tx.stage_archive((root() / (tag + ".zip")).string(), "extracted_" + tag);
        tx.copy_tree(hub::resolve_effective_source_root(staged));
        hub::InstallTransaction::CommitOptions options;
        options.fill_manifest = [&](Json& m) { m["release_tag"] = tag; };
        return tx.commit(options);
    }
};

TEST_F(InstallTransactionTest, ReinstallExtendsTheRestorePointSoRestoreBringsBackTheOriginals) {
    const Json first = install({{"dinput8.dll", "v1 dinput8"}, {"reframework/plugins/a.dll", "a1"}}, "v1");
    EXPECT_EQ(first["overwritten_files"], Json::array({"dinput8.dll"}));
    EXPECT_EQ(first["new_files"], Json::array({hub::path_utf8(fs::path("reframework") / "plugins" / "a.dll")}));
    EXPECT_EQ(first["release_tag"], "v1");
    EXPECT_EQ(manifest(), first);
    EXPECT_FALSE(fs::exists(base() / hub::INSTALL_STAGING_DIR_NAME));

    const Json second = install({{"dinput8.dll", "v2 dinput8"}, {"reframework/plugins/b.dll", "b2"}}, "v2");
    EXPECT_EQ(second["overwritten_files"], Json::array({"dinput8.dll"}));
    EXPECT_EQ(second["new_files"].size(), 2u);
    EXPECT_EQ(second["release_tag"], "v2");
    EXPECT_EQ(read_file(base() / "latest" / "dinput8.dll"), "original dinput8");
    EXPECT_EQ(read_file(game() / "dinput8.dll"), "v2 dinput8");

    hub::restore_component(g(), KEY);
    EXPECT_EQ(read_file(game() / "dinput8.dll"), "original dinput8");
    EXPECT_FALSE(fs::exists(game() / "reframework"));
}

// A file the hub makes for an install lives in the staging folder until copy_file puts it
// in: recorded like a package file, taken back by the restore, and never written anywhere
// a name could lead it.
TEST_F(InstallTransactionTest, FilesTheHubMakesAreStagedAndGoInLikePackageFiles) {
    const Tree before = tree(game());
    {
        hub::InstallTransaction tx(g(), KEY, INFO);
        for (const char* name : {"", "..", "../re2.exe", "a/../../re2.exe", "C:/re2.exe", "/re2.exe"}) {
            SCOPED_TRACE(name);
            EXPECT_THROW(tx.stage_text(name, "bad"), hub::HubError);
            EXPECT_THROW(tx.stage_copy(g() + "/dinput8.dll", name), hub::HubError);
        }
        EXPECT_EQ(tree(game() / "Backup" / "Dunmere-Hub" / KEY / hub::INSTALL_STAGING_DIR_NAME), Tree{});
        const std::string marker = tx.stage_text("made/marker.txt", "by the hub\n");
        const std::string kept = tx.stage_copy((game() / "dinput8.dll").string(), "kept.dll");
        tx.copy_file(marker, "marker.txt");
        tx.copy_file(kept, "reframework/dinput8.dll");
        const Json m = tx.commit();
        EXPECT_EQ(m["new_files"].size(), 2u);
    }
    EXPECT_EQ(read_file(game() / "marker.txt"), "by the hub\n");
    EXPECT_EQ(read_file(game() / "reframework" / "dinput8.dll"), "original dinput8");
    EXPECT_FALSE(fs::exists(base() / hub::INSTALL_STAGING_DIR_NAME));

    hub::restore_component(g(), KEY);
    EXPECT_EQ(tree(game()), before);
}

TEST_F(InstallTransactionTest, AFailedCopyPutsTheGameAndTheEarlierRestorePointBackByteForByte) {
    write_file(root() / "pkg" / "c.dll", "c");
    write_file(root() / "pkg" / "dinput8.dll", "v2 dinput8");
    write_file(root() / "pkg" / "re2.exe", "patched exe");
    write_file(root() / "pkg" / "x.dll", "x");
    write_file(game() / "blocker.txt", "a file where the package needs a folder");

    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "over an earlier install" : "first install");
        if (earlier) install({{"dinput8.dll", "v1 dinput8"}, {"reframework/a.dll", "a1"}}, "v1");
        const Tree before = tree(game());

        std::vector<std::pair<std::size_t, std::size_t>> progress;
        {
            hub::InstallTransaction tx(g(), KEY, INFO);
            tx.copy_file((root() / "pkg" / "c.dll").string(), "new/deep/c.dll");
            tx.copy_file((root() / "pkg" / "dinput8.dll").string(), "dinput8.dll");  // over v1's copy
            tx.copy_file((root() / "pkg" / "re2.exe").string(), "re2.exe");          // over an original
            tx.remove_file("natives/stm/patch.pak");
            tx.copy_file((root() / "pkg" / "x.dll").string(), "blocker.txt/x.dll");
            hub::InstallTransaction::CommitOptions options;
            options.on_copy = [&](std::size_t i, std::size_t n) { progress.emplace_back(i, n); };
            try {
                tx.commit(options);
                ADD_FAILURE() << "the install went through";
            } catch (const hub::HubError& e) {
                // Every copy is written beside its target before the first change to the game.
                EXPECT_NE(std::string(e.what()).find("Nothing was installed; the game folder was not changed."),
                          std::string::npos)
                    << e.what();
            }
        }
        EXPECT_EQ(progress.size(), 4u);
        EXPECT_EQ(progress.back(), std::make_pair(std::size_t(4), std::size_t(4)));
        EXPECT_EQ(tree(game()), before);
        EXPECT_EQ(hub::manifest_exists(g(), KEY), earlier);
    }
}

// A rename Windows refuses, after the first file went in: the second file's copy is gone.
void lose_the_second_copy(const char* step, const std::string& path) {
    if (std::string(step) == "rename" && hub::iends_with(path, "second.dll"))
        fs::remove(path + hub::PARTIAL_FILE_SUFFIX);
}

TEST_F(InstallTransactionTest, ARollbackThatCannotDeleteAFileKeepsTheRestorePoint) {
    write_file(root() / "pkg" / "c.dll", "c");
    hub::set_removal_fault_for_testing(&refuse_removing_c_dll);
    hub::set_kit_step_hook_for_testing(&lose_the_second_copy);
    {
        hub::InstallTransaction tx(g(), KEY, INFO);
        tx.copy_file((root() / "pkg" / "c.dll").string(), "c.dll");
        tx.copy_file((root() / "pkg" / "c.dll").string(), "second.dll");
        try {
            tx.commit();
            ADD_FAILURE() << "the install went through";
        } catch (const hub::HubError& e) {
            const std::string why = e.what();
            EXPECT_NE(why.find("could not put every file back:\nc.dll ("), std::string::npos) << why;
            EXPECT_NE(why.find("restoring Tarnvik REFramework puts the game's files back"), std::string::npos) << why;
        }
    }
    hub::set_kit_step_hook_for_testing(nullptr);
    ASSERT_TRUE(hub::manifest_exists(g(), KEY));
    EXPECT_EQ(manifest()["new_files"][0], "c.dll");

    hub::set_removal_fault_for_testing(nullptr);
    hub::restore_component(g(), KEY);
    EXPECT_FALSE(fs::exists(game() / "c.dll"));
    EXPECT_EQ(read_file(game() / "dinput8.dll"), "original dinput8");
}

TEST_F(InstallTransactionTest, StepsAreCheckedBeforeTheGameIsTouched) {
    write_file(root() / "pkg" / "a.dll", "a");
    write_file(root() / "elsewhere" / "keep.txt", "keep");
    fs::create_directory_symlink(root() / "elsewhere", game() / "linked");
    fs::create_directories(game() / "Config" / "WindowsNoEditor" / "GameUserSettings.ini");
    const Tree before = tree(game());
    const std::string source = (root() / "pkg" / "a.dll").string();

    struct Case {
        const char* label;
        std::string source;
        std::string target;
        const char* message_part;
    };
    const Case cases[] = {
        {"parent", source, "../evil.dll", "unsafe path"},
        {"drive", source, "C:/evil.dll", "unsafe path"},
        {"device", source, "natives/NUL.pak", "unsafe path"},
        {"manifest", source, "Backup/Dunmere-Hub/RE2-Tarnvik/manifest.json", "the hub's own backup folder"},
        {"other-restore-point", source, "backup\\dunmere-hub\\RE2-Upscaler\\latest\\x.dll",
         "the hub's own backup folder"},
        {"link", source, "linked/keep.txt", "holds a link at"},
        {"missing-source", (root() / "pkg" / "missing.dll").string(), "a.dll", "was not found"},
        {"folder", source, "Config/WindowsNoEditor/GameUserSettings.ini", "would replace a folder"},
        {"validator", source, "a.dll", "refused by the lane"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        {
            hub::InstallTransaction tx(g(), KEY, INFO);
            tx.copy_file(c.source, c.target);
            hub::InstallTransaction::CommitOptions options;
            options.validate = [](const hub::InstallTransaction&) { throw hub::HubError("refused by the lane"); };
            try {
                tx.commit(options);
                ADD_FAILURE() << "accepted";
            } catch (const hub::HubError& e) {
                EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
            }
        }
        EXPECT_EQ(tree(game()), before);
    }
    EXPECT_EQ(read_file(root() / "elsewhere" / "keep.txt"), "keep");
}

// The game's own "Backup", even empty, is the game's: installs and their restores, of one
// component or several, leave it as it was; one the hub made goes with the last restore.
TEST_F(InstallTransactionTest, TheGamesOwnBackupFolderStaysThroughInstallsAndRestores) {
    write_file(root() / "pkg" / "a.dll", "a");
    struct Case {
        const char* label;
        bool empty_backup_before, restore_per_component;
    };
    const Case cases[] = {
        {"the game's empty Backup, restored per component", true, true},
        {"the game's empty Backup, restored together", true, false},
        {"no Backup, restored per component", false, true},
        {"no Backup, restored together", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(game() / "Backup");
        if (c.empty_backup_before) fs::create_directories(game() / "Backup");
        const Tree before = tree(game());
        for (const char* key : {KEY, "RE2-Upscaler"}) {
            hub::InstallTransaction tx(g(), key, INFO);
            tx.copy_file((root() / "pkg" / "a.dll").string(), std::string(key) + ".dll");
            tx.commit();
        }
        if (c.restore_per_component) {
            hub::restore_component(g(), KEY);
            hub::restore_component(g(), "RE2-Upscaler");
        } else {
            EXPECT_TRUE(hub::restore_game_restore_points(g()).all_restored);
        }
        EXPECT_EQ(tree(game()), before);
    }
}

TEST_F(InstallTransactionTest, AStagingFolderLeftByAnInterruptedInstallIsClearedAndRemoved) {
    write_file(base() / hub::INSTALL_STAGING_DIR_NAME / "stale" / "old.bin", "left behind");
    {
        hub::InstallTransaction tx(g(), KEY, INFO);
        EXPECT_FALSE(fs::exists(base() / hub::INSTALL_STAGING_DIR_NAME / "stale"));
        EXPECT_TRUE(fs::is_directory(tx.staging_dir()));
    }
    EXPECT_FALSE(fs::exists(base() / hub::INSTALL_STAGING_DIR_NAME));
    EXPECT_FALSE(hub::manifest_exists(g(), KEY));
}

}  // namespace

namespace {

// A link where the kit keeps its own folders: the staging folder and the restore point were
// written through it, outside the game folder.
TEST_F(InstallTransactionTest, ALinkOnTheKitsOwnPathsIsRefusedBeforeAnythingIsWritten) {
    write_file(root() / "pkg" / "a.dll", "a");
    const char* const links[] = {"Backup", "Backup/Dunmere-Hub", "Backup/Dunmere-Hub/RE2-Tarnvik",
                                 "Backup/Dunmere-Hub/RE2-Tarnvik/staging", "Backup/Dunmere-Hub/RE2-Tarnvik/latest"};
    for (const char* rel : links) {
        SCOPED_TRACE(rel);
        fs::remove_all(game() / "Backup");
        const fs::path outside = root() / "elsewhere";
        fs::remove_all(outside);
        fs::create_directories(outside);
        fs::create_directories((game() / rel).parent_path());
        fs::create_directory_symlink(outside, game() / rel);
        const Tree before = tree(game());
        try {
            hub::InstallTransaction tx(g(), KEY, INFO);
            tx.copy_file((root() / "pkg" / "a.dll").string(), "a.dll");
            tx.commit();
            ADD_FAILURE() << "installed";
        } catch (const hub::HubError& e) {
            EXPECT_NE(std::string(e.what()).find("link at"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(fs::is_empty(outside)) << "written through the link";
        EXPECT_EQ(tree(game()), before);
    }
}

}  // namespace

namespace {

// Where a running game holds a file: every form of the kit that would replace or delete it
// refuses by name before anything is written (no restore point, staging or copy left).
TEST_F(InstallTransactionTest, AFileTheGameHoldsIsRefusedByNameBeforeAnythingIsWritten) {
    const std::string held = (game() / "dinput8.dll").string();
    const struct {
        const char* name;
        bool earlier;  // v1 installed first
        std::function<void()> step;
        const char* ending;
    } cases[] = {
        {"first install", false, [this] { install({{"dinput8.dll", "v2"}}, "v2"); },
         "Nothing was installed"},
        {"update", true, [this] { install({{"dinput8.dll", "v2"}, {"b.dll", "b"}}, "v2"); },
         "Nothing was installed"},
        {"removal by the install", true,
         [this] {
             hub::InstallTransaction tx(g(), KEY, INFO);
             tx.remove_file("dinput8.dll");
             tx.commit();
         },
         "Nothing was installed"},
        {"restore", true, [this] { hub::restore_component(g(), KEY); },
         "Nothing was restored"},
        {"restore of the whole game", true,
         [this] { hub::restore_game_restore_points(g()); }, "Nothing was restored"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hub::platform::set_files_in_use_for_testing({});
        fs::remove_all(game() / "Backup");
        write_file(game() / "dinput8.dll", "original dinput8");
        if (c.earlier) install({{"dinput8.dll", "v1 dinput8"}, {"a.dll", "a"}}, "v1");
        const Tree before = tree(game());
        hub::platform::set_files_in_use_for_testing({held});
        try {
            c.step();
            ADD_FAILURE() << "went ahead although the file is held";
        } catch (const hub::HubError& e) {
            const std::string why = e.what();
            EXPECT_NE(why.find("The file " + held + " is in use"), std::string::npos) << why;
            EXPECT_NE(why.find("Close the game (or the program holding the file) and try again."), std::string::npos)
                << why;
            EXPECT_NE(why.find(c.ending), std::string::npos) << why;
        }
        EXPECT_EQ(tree(game()), before);
    }
}

// The stand-in for a rename Windows refuses (a file held after the check): its copy is gone
// when the rename comes, in the install and in a roll-back that would try it again.
void lose_the_dinput8_copy(const char* step, const std::string& path) {
    if (std::string(step) == "rename" && hub::iends_with(path, "dinput8.dll"))
        fs::remove(path + hub::PARTIAL_FILE_SUFFIX);
}

TEST_F(InstallTransactionTest, AFailedRenameIsNamedInTheHubsOwnWordsAndOnlyWhatChangedIsPutBack) {
    install({{"dinput8.dll", "v1 dinput8"}}, "v1");
    write_file(root() / "pkg" / "a.dll", "a");
    write_file(root() / "pkg" / "dinput8.dll", "v2 dinput8");
    const Tree before = tree(game());
    hub::set_kit_step_hook_for_testing(&lose_the_dinput8_copy);
    std::string why = failure_of([&] {
        hub::InstallTransaction tx(g(), KEY, INFO);
        tx.copy_file((root() / "pkg" / "a.dll").string(), "a.dll");
        tx.copy_file((root() / "pkg" / "dinput8.dll").string(), "dinput8.dll");
        tx.commit();
    });
    hub::set_kit_step_hook_for_testing(nullptr);
    EXPECT_NE(why.find("The file " + (game() / "dinput8.dll").string() + " could not be put in place ("),
              std::string::npos)
        << why;
    // dinput8.dll was never replaced, so nothing had to be put back there.
    EXPECT_NE(why.find("the files already copied were put back"), std::string::npos) << why;
    EXPECT_EQ(tree(game()), before);

    // A record saved over a folder of the same name fails at its rename too.
    write_file(game() / "settings.json" / "inside.txt", "a folder where the record goes");
    try {
        hub::save_json_file((game() / "settings.json").string(), Json::object());
        ADD_FAILURE() << "saved over a folder";
    } catch (const hub::HubError& e) {
        why += std::string("\n") + e.what();
        EXPECT_NE(std::string(e.what()).find("Could not save " + (game() / "settings.json").string()),
                  std::string::npos)
            << e.what();
    }
    // Never the library's own text ("filesystem error: cannot rename: ... [a] [b]").
    EXPECT_EQ(why.find("filesystem error"), std::string::npos) << why;
    EXPECT_EQ(why.find('['), std::string::npos) << why;
}

// Someone else's file made at the copy's own name after the hub chose it (a sync tool, a
// second program): the copy writes nothing over it, nothing of it is taken for the hub's,
// and the next start leaves it too.
void plant_at_the_dinput8_copy(const char* step, const std::string& path) {
    if (std::string(step) == "copy" && hub::iends_with(path, std::string("dinput8.dll") + hub::PARTIAL_FILE_SUFFIX))
        write_file(path, "made by someone else meanwhile");
}

TEST_F(InstallTransactionTest, AFileMadeAtTheCopysNameMeanwhileIsNeitherWrittenOverNorRemoved) {
    write_file(root() / "pkg" / "dinput8.dll", "v1 dinput8");
    const fs::path planted = game() / (std::string("dinput8.dll") + hub::PARTIAL_FILE_SUFFIX);
    hub::set_kit_step_hook_for_testing(&plant_at_the_dinput8_copy);
    const std::string why = failure_of([&] {
        hub::InstallTransaction tx(g(), KEY, INFO);
        tx.copy_file((root() / "pkg" / "dinput8.dll").string(), "dinput8.dll");
        tx.commit();
    });
    hub::set_kit_step_hook_for_testing(nullptr);
    EXPECT_NE(why.find(planted.string()), std::string::npos) << why;
    EXPECT_EQ(read_file(planted), "made by someone else meanwhile");
    EXPECT_EQ(read_file(game() / "dinput8.dll"), "original dinput8");
    hub::finish_interrupted_hub_work(hub::DetectedPaths());
    hub::DetectedPaths detected;
    detected.set("RE2", g());
    hub::finish_interrupted_hub_work(detected);
    EXPECT_EQ(read_file(planted), "made by someone else meanwhile");
}

// A roll-back that cannot take a file back over an earlier install: restoring would remove
// that working version too, so the message asks to install again instead.
TEST_F(InstallTransactionTest, AnUpdateWhoseRollbackFailsDoesNotAdviseARestore) {
    install({{"dinput8.dll", "v1 dinput8"}}, "v1");
    write_file(root() / "pkg" / "c.dll", "c");
    hub::set_removal_fault_for_testing(&refuse_removing_c_dll);
    hub::set_kit_step_hook_for_testing(&lose_the_second_copy);
    const std::string why = failure_of([&] {
        hub::InstallTransaction tx(g(), KEY, INFO);
        tx.copy_file((root() / "pkg" / "c.dll").string(), "c.dll");
        tx.copy_file((root() / "pkg" / "c.dll").string(), "second.dll");
        tx.commit();
    });
    hub::set_kit_step_hook_for_testing(nullptr);
    EXPECT_NE(why.find("could not put every file back:\nc.dll ("), std::string::npos) << why;
    EXPECT_NE(why.find("Install Tarnvik REFramework again to finish the update"), std::string::npos) << why;
    EXPECT_EQ(why.find("restoring"), std::string::npos) << why;
    EXPECT_EQ(read_file(game() / "dinput8.dll"), "v1 dinput8");
}

// Windows' rule for a read-only file, which POSIX does not have: it is neither replaced by a
// rename, nor written over by a copy, nor deleted.
void refuse_read_only_as_windows_does(const char* step, const std::string& path) {
    const std::string s = step;
    if ((s == "rename" || s == "copy" || s == "remove") && hub::platform::file_is_read_only(path))
        throw fs::filesystem_error("read-only", path, std::make_error_code(std::errc::permission_denied));
}

// A read-only game file that installs replace: its copy in the restore point is the hub's and
// never read-only, the record keeps the mark, and every way back gives the original with it,
// with Windows' rule and without.
TEST_F(InstallTransactionTest, AReadOnlyOriginalIsReplacedAndComesBackWithItsMark) {
    const std::string dinput8 = (game() / "dinput8.dll").string();
    for (const bool windows_rule : {false, true}) {
        SCOPED_TRACE(windows_rule ? "with Windows' rule" : "without it");
        fs::remove_all(game() / "Backup");
        write_file(game() / "dinput8.dll", "original dinput8");
        ASSERT_TRUE(hub::platform::set_file_read_only(dinput8, true));
        const Tree before = tree(game());
        hub::set_kit_step_hook_for_testing(windows_rule ? &refuse_read_only_as_windows_does : nullptr);

        const Json first = install({{"dinput8.dll", "v1 dinput8"}, {"a.dll", "a"}}, "v1");
        EXPECT_EQ(first[hub::READ_ONLY_FILES_FIELD], Json::array({"dinput8.dll"}));
        EXPECT_FALSE(hub::platform::file_is_read_only((base() / "latest" / "dinput8.dll").string()));
        EXPECT_EQ(read_file(game() / "dinput8.dll"), "v1 dinput8");
        install({{"dinput8.dll", "v2 dinput8"}}, "v2");
        EXPECT_EQ(manifest()[hub::READ_ONLY_FILES_FIELD], Json::array({"dinput8.dll"}));
        hub::restore_component(g(), KEY);
        EXPECT_EQ(tree(game()), before);
        EXPECT_TRUE(hub::platform::file_is_read_only(dinput8));

        // A failed install over it puts it back with its mark and leaves no backup behind.
        write_file(root() / "pkg" / "dinput8.dll", "v3 dinput8");
        write_file(root() / "pkg" / "c.dll", "c");
        const std::string why = failure_of([&] {
            hub::InstallTransaction tx(g(), KEY, INFO);
            tx.copy_file((root() / "pkg" / "dinput8.dll").string(), "dinput8.dll");
            tx.copy_file((root() / "pkg" / "c.dll").string(), "c.dll");
            tx.remove_file("natives/stm/patch.pak");
            hub::InstallTransaction::CommitOptions options;
            options.then = [] { throw hub::HubError("stopped"); };
            tx.commit(options);
        });
        EXPECT_EQ(tree(game()), before) << why;
        EXPECT_TRUE(hub::platform::file_is_read_only(dinput8));
        hub::set_kit_step_hook_for_testing(nullptr);
    }
}

std::error_code refuse_removing_the_dinput8_copy(const std::string& path) {
    if (hub::iends_with(path, hub::path_utf8(fs::path("latest") / "dinput8.dll")))
        return std::make_error_code(std::errc::permission_denied);
    return {};
}

// A failed install whose roll-back cannot delete its own copy of a game file: no copy is left
// without a record, the message says so, that record counts as no install, and the next start
// (or the next install) finishes it; a copy of a file the game no longer has stays recorded
// until an install takes it up.
TEST_F(InstallTransactionTest, AFailedInstallsBackupLeftBehindIsRecordedAsNoInstallAndFinishedLater) {
    write_file(root() / "pkg" / "dinput8.dll", "v1 dinput8");
    write_file(root() / "pkg" / "c.dll", "c");
    const auto failed_install = [&] {
        return failure_of([&] {
            hub::InstallTransaction tx(g(), KEY, INFO);
            tx.copy_file((root() / "pkg" / "dinput8.dll").string(), "dinput8.dll");
            tx.copy_file((root() / "pkg" / "c.dll").string(), "c.dll");
            hub::InstallTransaction::CommitOptions options;
            options.then = [] { throw hub::HubError("stopped"); };
            tx.commit(options);
        });
    };
    const auto without_backup = [&] {
        Tree t = tree(game());
        std::erase_if(t, [](const auto& e) { return e.first.rfind("Backup", 0) == 0; });
        return t;
    };
    hub::DetectedPaths detected;
    detected.set("RE2", g());
    const Tree before = tree(game());
    const std::string copy = (base() / "latest" / "dinput8.dll").string();
    for (const bool by_start : {true, false}) {
        SCOPED_TRACE(by_start ? "the next start" : "the next install");
        hub::set_removal_fault_for_testing(&refuse_removing_the_dinput8_copy);
        const std::string why = failed_install();
        hub::set_removal_fault_for_testing(nullptr);
        EXPECT_NE(why.find("the files already copied were put back"), std::string::npos) << why;
        EXPECT_NE(why.find("could not be removed: dinput8.dll"), std::string::npos) << why;
        EXPECT_EQ(without_backup(), before);
        EXPECT_EQ(read_file(copy), "original dinput8");
        EXPECT_EQ(manifest()["overwritten_files"], Json::array({"dinput8.dll"}));
        EXPECT_FALSE(hub::manifest_exists(g(), KEY)) << "a backup left by a failed install counts as installed";
        if (by_start) {
            std::vector<std::string> removed;
            for (const hub::InterruptedWorkReport& r : hub::finish_interrupted_hub_work(detected))
                removed.insert(removed.end(), r.removed.begin(), r.removed.end());
            EXPECT_NE(std::find(removed.begin(), removed.end(), copy), removed.end());
        } else {
            install({{"dinput8.dll", "v1 dinput8"}}, "v1");
            EXPECT_TRUE(hub::manifest_exists(g(), KEY));
            hub::restore_component(g(), KEY);
        }
        EXPECT_EQ(tree(game()), before);
    }

    fs::remove(game() / "natives" / "stm" / "patch.pak");
    write_file(base() / "latest" / "natives" / "stm" / "patch.pak", "patch pak");
    const std::string why = failed_install();
    EXPECT_NE(why.find("a record names them now"), std::string::npos) << why;
    EXPECT_FALSE(hub::manifest_exists(g(), KEY));
    hub::finish_interrupted_hub_work(detected);
    EXPECT_EQ(read_file(base() / "latest" / "natives" / "stm" / "patch.pak"), "patch pak");
    install({{"c.dll", "c"}}, "v2");
    hub::restore_component(g(), KEY);
    EXPECT_EQ(without_backup(), before);
}

// A backup an earlier version's failed install left without its record: the copies are the
// game's originals, so the next install takes up those of files now gone, drops those the game
// holds unchanged, and its restore gives them back; a copy that differs from the game's file,
// or a record that cannot be read, is refused with what the user can do.
// The copy of the game's file into the restore point runs out of room half-way: the cut copy is
// left as a full drive leaves it, and the copy fails.
void cut_the_first_copy(const char* step, const std::string& path) {
    if (std::string(step) != "copy" || path.find("latest") == std::string::npos || !hub::iends_with(path, "dinput8.dll"))
        return;
    write_file(path, "origi");
    throw hub::HubError("Could not copy the file (No space left on device).");
}
std::error_code refuse_removing_the_cut_copy(const std::string& path) {
    if (path.find("latest") != std::string::npos && hub::iends_with(path, "dinput8.dll"))
        return std::make_error_code(std::errc::permission_denied);
    return {};
}

// A first copy that failed leaves nothing that blocks: the next install goes through, and its
// restore gives the game's file back byte for byte; a cut copy that could not be removed at once
// goes with the roll-back, or at the next try.
TEST_F(InstallTransactionTest, AFailedFirstCopyLeavesNothingThatBlocksTheNextInstall) {
    for (const bool removal_refused : {false, true}) {
        SCOPED_TRACE(removal_refused ? "the cut copy's removal refused once" : "the cut copy removed");
        const Tree before = tree(game());
        hub::set_kit_step_hook_for_testing(&cut_the_first_copy);
        if (removal_refused) hub::set_removal_fault_for_testing(&refuse_removing_the_cut_copy);
        const std::string why = failure_of([&] { install({{"dinput8.dll", "v1 dinput8"}}, "v1"); });
        hub::set_kit_step_hook_for_testing(nullptr);
        hub::set_removal_fault_for_testing(nullptr);
        EXPECT_NE(why.find("No space left on device"), std::string::npos) << why;
        if (!removal_refused) {
            EXPECT_EQ(tree(game()), before);  // nothing of the hub's is left either
        }

        install({{"dinput8.dll", "v1 dinput8"}}, "v1");
        EXPECT_EQ(read_file(game() / "dinput8.dll"), "v1 dinput8");
        hub::restore_component(g(), KEY);
        EXPECT_EQ(tree(game()), before);
    }
}

TEST_F(InstallTransactionTest, ABackupWithoutItsRecordIsTakenUpByTheNextInstall) {
    fs::remove(game() / "natives" / "stm" / "patch.pak");
    write_file(base() / "latest" / "natives" / "stm" / "patch.pak", "patch pak");
    write_file(base() / "latest" / "dinput8.dll", "original dinput8");
    ASSERT_TRUE(hub::platform::set_file_read_only((base() / "latest" / "natives" / "stm" / "patch.pak").string(), true));

    const Json m = install({{"reframework/a.dll", "a"}}, "v1");
    EXPECT_EQ(m["overwritten_files"], Json::array({hub::path_utf8(fs::path("natives") / "stm" / "patch.pak")}));
    EXPECT_EQ(m[hub::READ_ONLY_FILES_FIELD], m["overwritten_files"]);
    EXPECT_FALSE(fs::exists(base() / "latest" / "dinput8.dll"));
    hub::restore_component(g(), KEY);
    EXPECT_EQ(read_file(game() / "natives" / "stm" / "patch.pak"), "patch pak");
    EXPECT_TRUE(hub::platform::file_is_read_only((game() / "natives" / "stm" / "patch.pak").string()));
    EXPECT_EQ(read_file(game() / "dinput8.dll"), "original dinput8");
    // Whether "Backup" was the game's no record says any more: it stays, the hub's part goes.
    EXPECT_FALSE(fs::exists(game() / "Backup" / "Dunmere-Hub"));
    EXPECT_FALSE(fs::exists(game() / "reframework"));

    const struct {
        const char* name;
        const char* manifest;  // nullptr: none
        const char* advice;
    } refusals[] = {
        {"a copy that differs", nullptr, "delete the folder"},
        {"an unreadable record", "{ not json", "move them back into the game folder"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        write_file(base() / "latest" / "dinput8.dll", "an earlier dinput8");
        if (r.manifest) write_file(base() / "manifest.json", r.manifest);
        const Tree before = tree(game());
        const std::string why = failure_of([&] { install({{"dinput8.dll", "v1"}}, "v1"); });
        EXPECT_NE(why.find(r.advice), std::string::npos) << why;
        // The folder it advises deleting holds the copies from before that install alone, not the
        // copies the Hub holds beside them.
        EXPECT_NE(why.find("delete the folder " + (base() / "latest").string()), std::string::npos) << why;
        EXPECT_EQ(tree(game()), before);
    }
}

}  // namespace
