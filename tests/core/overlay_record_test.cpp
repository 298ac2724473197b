#include "core/overlay_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <utility>

#include "core/errors.h"
#include "core/hub_instance_lock.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/kit_step.h"
#include "core/work_journal.h"
#include "support/kill_at_step.h"
#include "support/temp_env.h"

namespace fs = std::filesystem;
using hub::Json;
using hub::test::read_file;
using hub::test::write_file;

namespace {

// Everything below a folder: files with their bytes, folders as "<dir>".
using Tree = std::map<std::string, std::string>;
using FileMap = std::map<std::string, std::string>;

Tree tree(const fs::path& dir) {
    Tree t;
    if (!fs::exists(dir)) return t;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it)
        t[fs::relative(it->path(), dir).generic_string()] = it->is_directory() ? "<dir>" : read_file(it->path());
    return t;
}

// Step hooks that fail (not kill) an operation: at the nth step, and at every undo step.
int g_fail_at = 0, g_seen = 0;
bool g_fail_undo = false;
void fail_at_nth(const char* step, const std::string&) {
    if (++g_seen == g_fail_at) throw std::runtime_error(std::string("fault at ") + step);
    if (g_fail_undo && std::string(step) == "overlay: undo") throw std::runtime_error("cannot put back");
}

class OverlayRecordTest : public hub::test::HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        write_file(profile() / "config.txt", "BASE CONFIG");
        write_file(profile() / "plugins" / "base.dll", "base plugin");
        fs::create_directories(profile() / "scripts" / "empty");  // the base profile's own empty folder
        base_ = tree(profile());
    }
    void TearDown() override {
        hub::set_kit_step_hook_for_testing(nullptr);
        g_fail_at = g_seen = 0;
        g_fail_undo = false;
        HubTest::TearDown();
    }
    fs::path profile() const { return root() / "UnrealVRMod" / "SHProto-Win64-Shipping"; }
    hub::OverlayRecord record() const {
        return {profile().string(), (profile() / ".overlay_manifest.json").string(),
                (profile() / ".overlay_backup").string(), (profile() / ".overlay_marker").string(), "installed\n",
                "TEST"};
    }
    // A version of the add-on, its files written below root()/<version>.
    std::vector<hub::OverlayFile> version(const std::string& name, const FileMap& files) const {
        std::vector<hub::OverlayFile> out;
        for (const auto& [rel, data] : files) {
            write_file(root() / name / rel, data);
            out.push_back({rel, (root() / name / rel).string()});
        }
        return out;
    }
    std::vector<hub::OverlayFile> v10() const {
        return version("1.0", {{"config.txt", "1.0 CONFIG"}, {"plugins/enhancer.dll", "1.0 PLUGIN"}});
    }
    std::vector<hub::OverlayFile> v11() const {
        return version("1.1", {{"config.txt", "1.1 CONFIG"},
                               {"plugins/enhancer.dll", "1.1 PLUGIN"},
                               {"scripts/holster/holster.lua", "1.1 SCRIPT"}});
    }
    Json apply(const std::vector<hub::OverlayFile>& files, const std::string& asset) const {
        return hub::apply_overlay(record(), files, Json{{"addon", "Enhancer"}, {"asset_name", asset}});
    }
    hub::OverlayRemoval remove() const {
        const std::optional<Json> m = hub::read_overlay_record(record());
        EXPECT_TRUE(m.has_value());
        return m ? hub::remove_overlay(record(), *m) : hub::OverlayRemoval{};
    }
    Tree base_;
};

TEST_F(OverlayRecordTest, ANewerVersionExtendsTheRecordAndRemovalBringsTheBaseBack) {
    apply(v10(), "1.0.rar");
    EXPECT_TRUE(fs::exists(record().marker));
    const Json after = apply(v11(), "1.1.rar");
    EXPECT_EQ(after["asset_name"], "1.1.rar");
    EXPECT_EQ(after["files"], Json::parse(R"([{"path":"config.txt","action":"overwritten"},
                                               {"path":"plugins/enhancer.dll","action":"added"},
                                               {"path":"scripts/holster/holster.lua","action":"added"}])"));
    EXPECT_EQ(after["created_folders"], Json::array({"scripts/holster"}));
    EXPECT_EQ(read_file(profile() / ".overlay_backup" / "config.txt"), "BASE CONFIG");  // the first backup stays
    EXPECT_EQ(read_file(profile() / "config.txt"), "1.1 CONFIG");
    EXPECT_TRUE(fs::exists(record().marker));

    const hub::OverlayRemoval removal = remove();
    EXPECT_EQ(removal.restored, 1);
    EXPECT_EQ(removal.removed, 2);
    EXPECT_TRUE(removal.failed.empty());
    EXPECT_EQ(tree(profile()), base_);  // byte for byte, the base's own empty folder kept
}

TEST_F(OverlayRecordTest, AFailureAtEveryStepPutsTheFolderAndTheRecordBack) {
    for (const bool over_earlier : {false, true}) {
        SCOPED_TRACE(over_earlier ? "over 1.0" : "first apply");
        if (over_earlier) apply(v10(), "1.0.rar");
        const Tree before = tree(profile());
        int n = 1;
        for (;; ++n) {
            g_fail_at = n;
            g_seen = 0;
            hub::set_kit_step_hook_for_testing(&fail_at_nth);
            try {
                apply(v11(), "1.1.rar");
            } catch (const hub::HubError& e) {
                EXPECT_NE(std::string(e.what()).find("Nothing was changed"), std::string::npos) << e.what();
                EXPECT_EQ(tree(profile()), before) << "failed at step " << n;
                continue;
            }
            break;  // n is past the last step
        }
        hub::set_kit_step_hook_for_testing(nullptr);
        EXPECT_GE(n, 8);
        remove();
        EXPECT_EQ(tree(profile()), base_);
    }
}

TEST_F(OverlayRecordTest, ARetryAfterAPartialRollbackKeepsTheFirstBackup) {
    // The apply fails at its end and its undo cannot put config.txt back.
    g_fail_undo = true;
    g_fail_at = 1000;
    hub::set_kit_step_hook_for_testing([](const char* step, const std::string& path) {
        if (std::string(step) == "write" && fs::path(path).filename() == ".overlay_marker") throw std::runtime_error("disk gone");
        fail_at_nth(step, path);
    });
    try {
        apply(v10(), "1.0.rar");
        ADD_FAILURE() << "the apply went through";
    } catch (const hub::HubError& e) {
        EXPECT_NE(std::string(e.what()).find("could not be put back:\nplugins/enhancer.dll"), std::string::npos)
            << e.what();
    }
    hub::set_kit_step_hook_for_testing(nullptr);
    EXPECT_FALSE(fs::exists(record().marker));
    EXPECT_EQ(read_file(profile() / "config.txt"), "1.0 CONFIG");
    EXPECT_EQ(read_file(profile() / ".overlay_backup" / "config.txt"), "BASE CONFIG");

    // The user clicks Install again, then removes the add-on.
    apply(v10(), "1.0.rar");
    EXPECT_EQ(read_file(profile() / ".overlay_backup" / "config.txt"), "BASE CONFIG");
    remove();
    EXPECT_EQ(tree(profile()), base_);
}

TEST_F(OverlayRecordTest, RefusalsComeBeforeAnyChange) {
    const fs::path elsewhere = root() / "elsewhere";
    fs::create_directories(elsewhere);
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::vector<hub::OverlayFile> files;
        const char* message;
    };
    v10();
    const std::vector<Case> cases = {
        {"a path leaving the folder", [] {}, {{"../outside.txt", (root() / "1.0" / "config.txt").string()}},
         "unsafe path"},
        {"a link inside the folder", [&] { fs::create_directory_symlink(elsewhere, profile() / "linked"); },
         {{"linked/x.dll", (root() / "1.0" / "config.txt").string()}}, "holds a link at"},
        {"a link as the backup folder", [&] { fs::create_directory_symlink(elsewhere, profile() / ".overlay_backup"); },
         v10(), "holds a link at"},
        {"a folder where a file goes", [&] { fs::create_directories(profile() / "config.txt.d"); },
         {{"config.txt.d", (root() / "1.0" / "config.txt").string()}}, "replace a folder"},
        {"an unreadable record with backups",
         [&] {
             write_file(record().manifest, "{broken");
             write_file(profile() / ".overlay_backup" / "config.txt", "BASE CONFIG");
         },
         v10(), "could not be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const Tree before = tree(profile());
        try {
            apply(c.files, "x.rar");
            ADD_FAILURE() << "the apply went through";
        } catch (const hub::HubError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(tree(profile()), before);
        EXPECT_TRUE(fs::is_empty(elsewhere));
        fs::remove_all(profile());
        for (const auto& [rel, data] : base_)
            data == "<dir>" ? (void)fs::create_directories(profile() / rel) : write_file(profile() / rel, data);
    }
}

// Without the hub's lock (another copy of the hub may be at work in the data folder) an apply
// and a removal are refused before they record or change anything, and say so.
TEST_F(OverlayRecordTest, WithoutTheHubsLockNothingIsChanged) {
    apply(v10(), "1.0.rar");
    const Tree before = tree(profile());
    const auto journal = hub::test::journal_snapshot();
    hub::take_hub_lock_when_asked_for_testing(false);
    hub::release_hub_lock();
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"an apply over the earlier version", [&] { apply(v11(), "1.1.rar"); }},
        {"a removal", [&] { remove(); }},
    };
    for (const auto& [what, operation] : cases) {
        SCOPED_TRACE(what);
        const std::string why = hub::test::error_of(operation);
        EXPECT_NE(why.find("does not hold its data folder"), std::string::npos) << why;
        EXPECT_NE(why.find("Nothing was changed."), std::string::npos) << why;
        EXPECT_EQ(tree(profile()), before);
        EXPECT_EQ(hub::test::journal_snapshot(), journal);
    }
    hub::take_hub_lock_when_asked_for_testing(true);
    remove();
    EXPECT_EQ(tree(profile()), base_);
}

// A save of the record cut off before its rename is the overlay's own leftover; names of
// other files' saves, and what only looks like one, are not.
TEST_F(OverlayRecordTest, TheNextApplyOrRemovalDeletesOnlyTheRecordsInterruptedSaves) {
    const FileMap others = {{"config.txt.tmp-12-3", "another file's save"},
                          {".overlay_manifest.json.tmp-old", "not a save's name"},
                          {".overlay_manifest.json.tmp-7-1/inside.txt", "a folder of that name"}};
    for (const bool removal : {false, true}) {
        SCOPED_TRACE(removal ? "removal" : "apply");
        if (removal) apply(v10(), "1.0.rar");
        write_file(profile() / ".overlay_manifest.json.tmp-4242-9", "{");
        for (const auto& [rel, data] : others) write_file(profile() / rel, data);
        removal ? (void)remove() : (void)apply(v10(), "1.0.rar");
        EXPECT_FALSE(fs::exists(profile() / ".overlay_manifest.json.tmp-4242-9"));
        for (const auto& [rel, data] : others) EXPECT_EQ(read_file(profile() / rel), data) << rel;
        if (!removal) remove();
        for (const auto& [rel, data] : others) fs::remove_all(profile() / fs::path(rel).begin()->string());
        EXPECT_EQ(tree(profile()), base_);
    }
}

// A kill at any step of an apply (first or over an earlier version) or of a removal leaves
// what the next start and then the next removal, or a retry and then the removal, turn back
// into the base profile, with no backups outside a record and no journal entry left.
TEST_F(OverlayRecordTest, AKillAtEveryStepStillEndsInTheBaseProfile) {
    const auto restore_tree = [&](const Tree& t) {
        fs::remove_all(profile());
        fs::create_directories(profile());
        for (const auto& [rel, data] : t)
            data == "<dir>" ? (void)fs::create_directories(profile() / rel) : write_file(profile() / rel, data);
    };
    struct Case {
        const char* what;
        std::function<void()> arrange, operation;
    };
    const std::vector<Case> cases = {
        {"first apply", [] {}, [&] { apply(v10(), "1.0.rar"); }},
        {"apply over 1.0", [&] { apply(v10(), "1.0.rar"); }, [&] { apply(v11(), "1.1.rar"); }},
        {"removal", [&] { apply(v10(), "1.0.rar"), apply(v11(), "1.1.rar"); }, [&] { remove(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restore_tree(base_);
        c.arrange();
        const Tree start = tree(profile());
        const int steps = hub::test::kill_at_every_step(c.operation, [&](int) {
            hub::finish_journaled_work({profile().string()});  // the next start
            const Tree left = tree(profile());
            // A save of the record cut off before its rename is the journal's: the start finished it.
            for (const auto& [rel, bytes] : left) EXPECT_EQ(rel.find(".overlay_manifest.json.tmp-"), std::string::npos) << rel;
            // The next removal alone (without a record there is nothing to remove)...
            if (hub::read_overlay_record(record())) {
                remove();
                EXPECT_EQ(tree(profile()), base_);
            } else {
                EXPECT_EQ(left, base_);
            }
            // ...or a retry of the add-on, then its removal.
            restore_tree(left);
            apply(v11(), "1.1.rar");
            remove();
            EXPECT_EQ(tree(profile()), base_);
            EXPECT_TRUE(tree(hub::work_journal_dir()).empty());
            restore_tree(start);
        });
        EXPECT_GE(steps, 4);
    }
}

}  // namespace
