// An earlier build's reinstall set a restore point's copy aside in "staging/superseded/<rel>"
// while it took the game's newer file as the copy, and put it back only when the install failed:
// a kill between left what may be the game's only original there. The next start holds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/digest.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/held_copies.h"
#include "core/held_listing.h"
#include "core/install_transaction.h"
#include "core/interrupted_work.h"
#include "core/restore_point.h"
#include "core/work_journal.h"
#include "platform/platform.h"
#include "support/kill_at_step.h"
#include "support/temp_env.h"

namespace fs = std::filesystem;
using hub::Json;
using hub::test::read_file;
using hub::test::write_file;

namespace earlier_superseded_test {

constexpr const char* KEY = "GAME-Framework";

Json placed(const std::string& bytes) {
    return Json{{"sha256", hub::sha256_hex(bytes.data(), bytes.size())}, {"size", bytes.size()}};
}

class EarlierSupersededTest : public hub::test::HubTest {
protected:
    fs::path game() const { return root() / "game"; }
    std::string g() const { return game().string(); }
    fs::path base() const { return fs::path(hub::get_hub_backup_base(g(), KEY)); }
    fs::path staging() const { return base() / "staging"; }
    fs::path superseded() const { return staging() / "superseded"; }

    // The game after the hub's first install (its loader over the game's, a plugin added) and a
    // game update over the loader; then the earlier build's reinstall, killed once it had set the
    // first copy aside and copied the game's newer file in its place. With `journal`, its
    // journal entry naming the staging folder it made is left too.
    void earlier_world(bool journal) {
        fs::remove_all(game());
        write_file(game() / "game.exe", "GAME");
        write_file(game() / "dinput8.dll", "UPDATED BY THE GAME");
        write_file(game() / "plugins" / "a.dll", "v1 plugin");
        const Json record{{"component", "Framework"},
                          {"game", "GAME"},
                          {"game_root", g()},
                          {"backup_root", (base() / "latest").string()},
                          {"overwritten_files", Json::array({"dinput8.dll"})},
                          {"new_files", Json::array({"plugins/a.dll"})},
                          {"removed_files", Json::array()},
                          {"created_folders", Json::array({"plugins"})},
                          {"layered_files", Json::array()},
                          {"restore_available", true},
                          {"installed_at", 1700000000.0},
                          {"restored_at", nullptr},
                          {"placed_files", Json{{"dinput8.dll", placed("v1 dinput8")}, {"plugins/a.dll", placed("v1 plugin")}}}};
        write_file(base() / "manifest.json", record.dump());
        write_file(base() / "latest" / "dinput8.dll", "UPDATED BY THE GAME");
        if (journal) {
            auto* killed = new hub::WorkJournal("install " + std::string(KEY), "GAME", {g()});  // a kill runs no destructor
            killed->note_restore_points(g(), false);
            killed->note_created(staging().string());
            fs::create_directories(staging());
            killed->note_made(staging().string());
        }
        write_file(staging() / "manifest.before.json", record.dump());
        write_file(superseded() / "dinput8.dll", "original dinput8");
    }

    std::vector<hub::InterruptedWorkReport> next_start() {
        hub::DetectedPaths detected;
        detected.set("GAME", g());
        return hub::finish_interrupted_hub_work(detected);
    }

    // The held copies of `rel` whose file holds `bytes`.
    std::size_t held_with(const std::string& rel, const std::string& bytes) const {
        const hub::HeldCopies held(g(), KEY);
        const std::vector<hub::HeldCopy> of = held.of(rel);
        return std::size_t(std::count_if(of.begin(), of.end(), [&](const hub::HeldCopy& c) {
            return fs::exists(held.path_of(c)) && read_file(held.path_of(c)) == bytes;
        }));
    }
    std::size_t listed_with(const std::string& rel, const std::string& bytes) const {
        const hub::HeldListing listing = hub::list_held_copies({g()});
        return std::size_t(std::count_if(listing.copies.begin(), listing.copies.end(), [&](const hub::HeldListEntry& e) {
            return e.name == rel && fs::exists(e.path) && read_file(e.path) == bytes;
        }));
    }
};

std::string said_of(const std::vector<hub::InterruptedWorkReport>& reports) {
    std::string out;
    for (const hub::InterruptedWorkReport& r : reports) out += hub::interrupted_work_log_line(r) + "\n";
    return out;
}

const struct Row {
    const char* what;
    const char* superseded;  // what the earlier build set aside at dinput8.dll
    const char* held_before; // a copy this build held of dinput8.dll already (nullptr: none)
    bool read_only;
    bool held;               // it is held; else it is the same bytes as a copy there, and goes
} ROWS[] = {
    {"the game's original only there", "original dinput8", nullptr, false, true},
    {"a read-only copy", "original dinput8", nullptr, true, true},
    {"the same bytes as the first copy in latest", "UPDATED BY THE GAME", nullptr, false, false},
    {"the same bytes as a copy held already", "original dinput8", "original dinput8", false, false},
};

TEST_F(EarlierSupersededTest, TheStartHoldsEachCopyOnceAndTheRestOfStagingGoes) {
    for (const bool journal : {false, true}) {
        for (const Row& row : ROWS) {
            SCOPED_TRACE(std::string(row.what) + (journal ? ", with the earlier build's journal entry" : ""));
            earlier_world(journal);
            write_file(superseded() / "dinput8.dll", row.superseded);
            const fs::path copy = superseded() / "dinput8.dll";
            if (row.read_only) {
                ASSERT_TRUE(hub::platform::set_file_read_only(copy.string(), true));
            }
            if (row.held_before) {
                write_file(root() / "before.dll", row.held_before);
                hub::HeldCopies(g(), KEY).take("dinput8.dll", (root() / "before.dll").string(), "", false);
            }

            const std::string said = said_of(next_start());
            EXPECT_FALSE(fs::exists(staging())) << said;
            EXPECT_EQ(held_with("dinput8.dll", row.superseded), row.held || row.held_before ? 1u : 0u) << said;
            EXPECT_EQ(listed_with("dinput8.dll", row.superseded), row.held || row.held_before ? 1u : 0u);
            EXPECT_EQ(read_file(base() / "latest" / "dinput8.dll"), "UPDATED BY THE GAME") << "the first copy stays";
            const hub::HeldCopies held(g(), KEY);
            if (row.held) {
                const std::vector<hub::HeldCopy> of = held.of("dinput8.dll");
                ASSERT_EQ(of.size(), 1u);
                const std::string path = held.path_of(of[0]);
                EXPECT_EQ(of[0].read_only, row.read_only);
                EXPECT_FALSE(hub::platform::file_is_read_only(path)) << "the hub's copies are never left read-only";
                EXPECT_NE(said.find(path), std::string::npos) << said;
            } else {
                EXPECT_NE(said.find(copy.string()), std::string::npos) << said;
                EXPECT_NE(said.find("same bytes"), std::string::npos) << said;
            }

            // Held for good: no later start, clean-up or full uninstall deletes it.
            EXPECT_EQ(said_of(next_start()).find(copy.string()), std::string::npos) << "said again";
            hub::restore_game_restore_points(g());
            hub::finish_restore_point_leftovers(g());
            EXPECT_EQ(held_with("dinput8.dll", "original dinput8"), std::string(row.superseded) == "original dinput8" ? 1u : 0u);
            EXPECT_EQ(read_file(game() / "dinput8.dll"), "UPDATED BY THE GAME");
            for (const std::string& entry : hub::test::journal_entries_left()) ADD_FAILURE() << "journal entry left: " << entry;
            fs::remove_all(base());
        }
    }
}

// A link where the earlier build kept its copies is not followed: it, and the folder, stay,
// named once; a copy beside it is held, and no install deletes what stays.
TEST_F(EarlierSupersededTest, ALinkThereIsRefusedLeftAndNamedOnce) {
    for (const bool journal : {false, true}) {
        SCOPED_TRACE(journal ? "with the earlier build's journal entry" : "without a journal entry");
        earlier_world(journal);
        write_file(root() / "elsewhere" / "mine.dll", "MY OWN FILE");
        fs::create_directories(superseded() / "plugins");
        fs::create_symlink(root() / "elsewhere" / "mine.dll", superseded() / "plugins" / "a.dll");
        const fs::path link = superseded() / "plugins" / "a.dll";

        const std::string said = said_of(next_start());
        EXPECT_EQ(held_with("dinput8.dll", "original dinput8"), 1u) << said;
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(read_file(root() / "elsewhere" / "mine.dll"), "MY OWN FILE");
        EXPECT_NE(said.find(link.string()), std::string::npos) << said;
        EXPECT_NE(said.find("link"), std::string::npos) << said;
        EXPECT_EQ(said_of(next_start()).find(link.string()), std::string::npos) << "said again";
        EXPECT_TRUE(fs::is_symlink(link));

        const std::string refused = hub::test::error_of([&] { hub::InstallTransaction tx(g(), KEY, {"Framework", "GAME"}); });
        EXPECT_NE(refused.find(superseded().string()), std::string::npos) << refused;
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(held_with("dinput8.dll", "original dinput8"), 1u);
        fs::remove_all(base());
    }
}

}  // namespace earlier_superseded_test
