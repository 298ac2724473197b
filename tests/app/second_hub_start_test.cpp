// Two real hubs on one data folder: a second start ends at once without touching the running
// hub's work, and a hub that was killed keeps no one out.
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "core/hub_instance_lock.h"
#include "core/work_journal.h"
#include "support/kill_at_step.h"
#include "support/temp_env.h"
#include "support_gui/wait_until.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

// The program, killed when the test is done with it.
struct HubProcess {
    QProcess process;
    ~HubProcess() {
        if (process.state() == QProcess::NotRunning) return;
        process.kill();
        process.waitForFinished(10000);
    }
    long pid() const { return static_cast<long>(process.processId()); }
    bool running() const { return process.state() == QProcess::Running; }
};

class SecondHubStartTest : public test::HubTest {
protected:
    void TearDown() override {
        hubs_.clear();
        HubTest::TearDown();
    }

    HubProcess& start_hub(const QStringList& args = {}) {
        const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "ZOVOZEROV-AZ-IZO";
        auto hub = std::make_unique<HubProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();  // the test's own folders
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ORVANDEL_HUB_LAUNCH_LOG", QString::fromStdString((root() / "launches.log").string()));
        env.insert("ORVANDEL_HUB_TEST_ORIGIN", "http://127.0.0.1:9");  // any request stays on this machine
        hub->process.setProcessEnvironment(env);
        hub->process.start(QString::fromStdString(program.string()), args);
        EXPECT_TRUE(hub->process.waitForStarted(10000)) << program;
        hubs_.push_back(std::move(hub));
        return *hubs_.back();
    }

    // The process id in the data folder's lock file, 0 while there is none.
    long lock_holder() const {
        const std::string text = test::read_file(hub_data_dir() / HUB_LOCK_FILE);
        return text.empty() ? 0 : std::stol(text);
    }

    fs::path state_file() const { return hub_data_dir() / "dunmere_hub_state.json"; }
    fs::path event_log() const { return hub_data_dir() / "dunmere_hub_events.log"; }
    std::pair<std::string, std::string> records() const {
        return {test::read_file(state_file()), test::read_file(event_log())};
    }

    // Past its start-up: its last start-up timer (the quiet update check) has written its line,
    // and nothing more was written for a while.
    bool wait_until_quiet(const HubProcess& hub) {
        QElapsedTimer clock;
        clock.start();
        auto before = records();
        while (clock.elapsed() < 60000 && hub.running()) {
            test::pump(1500);
            const auto now = records();
            if (now == before && now.second.find("quiet_startup_hub_update_check") != std::string::npos) return true;
            before = now;
        }
        return false;
    }

    fs::path game() const { return root() / "Game"; }
    fs::path staging() const { return game() / "mod.orvandel-staging"; }
    fs::path partial() const { return game() / "mod.dll.orvandel-partial"; }

    // An install under way: its staging folder and a partial copy, named in its journal entry.
    std::map<std::string, std::string> install_under_way() {
        WorkJournal journal("install", "", {game().string()});
        journal.note_created(staging().string());
        test::write_file(staging() / "mod.dll", "NEW");
        journal.note_made(staging().string());
        journal.note_created(partial().string());
        test::write_file(partial(), "HALF");
        journal.note_made(partial().string());
        test::write_file(game() / "game.exe", "GAME");
        return test::journal_snapshot();
    }

private:
    std::vector<std::unique_ptr<HubProcess>> hubs_;
};

TEST_F(SecondHubStartTest, EndsWithoutTouchingTheRunningHubsWorkAndAKilledHubKeepsNoOneOut) {
    // The work is made here, then kept out of the journal until the first hub has started, as if
    // that hub were doing it.
    const auto work = install_under_way();
    ASSERT_EQ(work.size(), 2u);  // the entry and its record of what it made
    fs::remove_all(work_journal_dir());
    take_hub_lock_when_asked_for_testing(false);
    release_hub_lock();

    HubProcess& first = start_hub();
    ASSERT_TRUE(wait_until_quiet(first)) << first.process.readAllStandardError().toStdString();
    EXPECT_EQ(lock_holder(), first.pid());
    test::restore_journal(work);
    const auto game_before = test::snapshot_tree(game());
    const auto records_before = records();

    HubProcess& second = start_hub();
    EXPECT_TRUE(second.process.waitForFinished(30000)) << "the second start did not end by itself";
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0);
    const std::string said = second.process.readAllStandardError().toStdString();
    EXPECT_NE(said.find("ORVANDEL'S VR HUB is already running.\n"), std::string::npos) << said;
    EXPECT_TRUE(first.running());
    EXPECT_EQ(lock_holder(), first.pid());
    EXPECT_EQ(test::journal_snapshot(), work);
    EXPECT_EQ(test::snapshot_tree(game()), game_before);
    EXPECT_EQ(records(), records_before);

    // Killed, the first holds nothing: the next start takes the lock and deals with its work.
    first.process.kill();
    ASSERT_TRUE(first.process.waitForFinished(10000));
    HubProcess& third = start_hub();
    EXPECT_TRUE(test::wait_until([&] { return lock_holder() == third.pid(); }, 30000));
    // No detection here knows the game folder, so its work waits for it, said once.
    EXPECT_TRUE(test::wait_until(
        [] {
            for (const auto& [name, bytes] : test::journal_snapshot())
                if (bytes.find("waiting_said") != std::string::npos) return true;
            return false;
        },
        30000));
    EXPECT_EQ(test::read_file(game() / "game.exe"), "GAME");

    // The copy a hub update starts waits for the old one to end instead of giving up.
    HubProcess& updated = start_hub({AFTER_HUB_UPDATE_ARGUMENT});
    test::pump(1000);
    EXPECT_TRUE(updated.running());
    EXPECT_EQ(lock_holder(), third.pid());
    third.process.kill();
    ASSERT_TRUE(third.process.waitForFinished(10000));
    EXPECT_TRUE(test::wait_until([&] { return lock_holder() == updated.pid(); }, 30000));
    EXPECT_TRUE(updated.running());
}

}  // namespace
}  // namespace hub
