// The fixture of the whole-folder tables, one per lane family: the fake host over a fixture
// world (releases from the loopback server, starts written to the launch log), every popup
// answered by the popup answerer, and the places a row names below the game, the home folder,
// LOCALAPPDATA or APPDATA. The user's Downloads and Desktop are watched through every row.
#pragma once
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/fs_util.h"
#include "platform/platform.h"
#include "support/folder_set.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"
#include "support_gui/fake_host.h"
#include "support_gui/lane_window_test.h"
#include "support_gui/popup_answerer.h"
#include "support_gui/settle.h"
#include "support_gui/wait_until.h"

namespace hub::test {

// A game update after the install: a file the package replaced (else one it added) in "game/"
// gets new bytes. Answers its place, "" when the install changed no file there but in folders
// of the hub's own (a row then has no such case). `not_these`: places the row's answer leaves.
inline constexpr const char* GAME_UPDATE_TEXT = "UPDATED BY THE GAME";
inline std::string update_a_packaged_file(const FolderSnapshot& before, const FolderSnapshot& installed,
                                          const std::filesystem::path& game_dir,
                                          const std::vector<std::string>& not_these = {}) {
    const auto hub_marker = [](const std::string& place) {
        const std::string name = std::filesystem::path(place).filename().string();
        return name.rfind(".orvandel", 0) == 0 || name.rfind(".dunmere", 0) == 0;
    };
    // A folder of the hub's own (its marker inside, below the game's root) holds nothing the game updates.
    std::vector<std::string> hub_folders;
    for (const auto& [place, bytes] : installed) {
        const std::string dir = std::filesystem::path(place).parent_path().generic_string();
        if (hub_marker(place) && dir != "game") hub_folders.push_back(dir + "/");
    }
    std::string replaced, added;
    for (const auto& [place, bytes] : installed) {
        if (place.rfind("game/", 0) != 0 || place.rfind("game/Backup", 0) == 0 || bytes == "<dir>") continue;
        if (hub_marker(place)) continue;  // the hub's own markers and lists
        if (std::find(not_these.begin(), not_these.end(), place) != not_these.end()) continue;
        if (std::any_of(hub_folders.begin(), hub_folders.end(),
                        [&](const std::string& dir) { return place.rfind(dir, 0) == 0; }))
            continue;
        const auto was = before.find(place);
        if (was != before.end() && was->second != bytes && replaced.empty()) replaced = place;
        if (was == before.end() && added.empty()) added = place;
    }
    const std::string place = replaced.empty() ? added : replaced;
    if (!place.empty()) write_file(game_dir / std::filesystem::path(place.substr(5)), GAME_UPDATE_TEXT);
    return place;
}
// What the full uninstall leaves after that update: the updated file as it is (with the folders
// it is in), and the hub's copy of the file from before the install where it keeps one.
inline FolderSnapshot with_game_update(FolderSnapshot expected, const FolderSnapshot& after, const std::string& place) {
    // A file the package replaced: its copy from before the install is still in the hub's backup
    // (its restore point's, or among the copies the hub holds).
    if (const auto was = expected.find(place); was != expected.end()) {
        const std::string tail = "/" + place.substr(5);
        const bool kept = std::any_of(after.begin(), after.end(), [&](const auto& entry) {
            return entry.first.rfind("game/Backup/", 0) == 0 && entry.first.size() > tail.size() &&
                   entry.first.compare(entry.first.size() - tail.size(), tail.size(), tail) == 0 &&
                   entry.second == was->second;
        });
        EXPECT_TRUE(kept) << "the copy of " << place << " from before the install is gone";
    }
    expected[place] = GAME_UPDATE_TEXT;
    for (auto slash = place.rfind('/'); slash != std::string::npos && slash > 4; slash = place.rfind('/', slash - 1))
        expected[place.substr(0, slash)] = "<dir>";
    for (const auto& [p, bytes] : after)
        if (p.rfind("game/Backup", 0) == 0) expected[p] = bytes;
    return expected;
}

// The fake host, with controllers of a test's own for lanes this build switches off, and the
// main window's recommended-settings popup (due again after some removals) noted, not failed.
class WholeFolderHost : public FakeHost {
public:
    using FakeHost::FakeHost;
    LaneController* lane_controller(const std::string& game_key) const override {
        const auto it = switched_on.find(game_key);
        return it != switched_on.end() ? it->second.get() : FakeHost::lane_controller(game_key);
    }
    void maybe_show_in_game_settings_warning(const std::string& game_key) override {
        if (should_show_in_game_settings_warning(game_key)) settings_popup_due.push_back(game_key);
    }
    std::map<std::string, std::shared_ptr<LaneController>> switched_on;
    std::vector<std::string> settings_popup_due;
};

// "game/...", "home/...", "local/..." or "roaming/...".
using Place = std::string;

class WholeFolderFixture : public LaneWindowFixture<WholeFolderHost> {
public:
    std::filesystem::path game;
    PopupAnswerer answers;
    Settle settle;  // how `rest` waits (a lane's endless waiter: without the workers)

    std::filesystem::path at(const Place& place) const {
        const auto slash = place.find('/');
        const std::string base = place.substr(0, slash);
        const std::filesystem::path rest =
            slash == std::string::npos ? std::filesystem::path() : std::filesystem::path(place.substr(slash + 1));
        if (base == "game") return game / rest;
        if (base == "home") return home() / rest;
        if (base == "local") return local_app_data() / rest;
        return roaming_app_data() / rest;
    }
    std::filesystem::path user_downloads() const { return downloads(); }
    std::filesystem::path user_desktop() const { return home() / "Desktop"; }
    std::filesystem::path system_drive() const { return system_root(); }
    std::filesystem::path program_dir() const { return root() / "program"; }  // the program's resources
    std::filesystem::path scratch() const { return root() / "scratch"; }  // outside every place of a row
    LoopbackServer& releases() { return server; }
    WholeFolderHost& host() { return *app; }
    std::string launches() const {
        const std::filesystem::path log = root() / "launch.log";
        return std::filesystem::exists(log) ? read_file(log) : std::string();
    }

    // A file of the user's own in each folder, and the named files; the folders in the home
    // folder and LOCALAPPDATA (settings) join the set, named by their place.
    void plant(FolderSet& set, const std::vector<Place>& dirs, const std::vector<Place>& files) {
        for (const Place& d : dirs) {
            write_file(at(d) / "users_own_notes.txt", "the user's own notes");
            if (d.rfind("home/", 0) == 0 || d.rfind("local/", 0) == 0) set.add(d, at(d));
        }
        for (const Place& f : files) write_file(at(f), "the user's own " + f);
    }

    // Until no popup is open, the game's work is done and the window is at rest.
    void rest(const std::string& game_key) {
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(wait_until([&] { return !modal_open() && !app->is_game_busy(game_key); }, 20000))
                << answers.said();
            wait_until_settled(*app, settle);
        }
    }
    // What the full uninstall leaves after a game update of `updated` (update_a_packaged_file),
    // with the checks that the confirmation counted the file and the result named it kept.
    FolderSnapshot game_update_kept(const FolderSnapshot& expected, const FolderSnapshot& after,
                                    const std::string& updated) {
        EXPECT_NE((answers.said() + app->log_text()).find("changed since the hub installed it: kept."), std::string::npos)
            << updated << "\n" << answers.said() << "\n" << app->log_text();
        EXPECT_NE(answers.said().find("1 file(s) changed since the Hub installed them"), std::string::npos)
            << "the confirmation did not count it\n" << answers.said();
        return with_game_update(expected, after, updated);
    }
    bool shown(const std::string& button) {
        return app->panel->button(button) && app->panel->button(button)->isVisibleTo(app->panel->details_inner);
    }
    std::string text(const std::string& button) { return app->panel->button(button)->text().toStdString(); }
    void press(const std::string& button, const std::string& game_key) {
        ASSERT_TRUE(shown(button)) << button << "\n" << answers.said();
        note_users_files();
        app->on_flow_button(button);
        rest(game_key);
        note_hubs_files(button);
    }

    // What differs in the user's Downloads and Desktop from what the user put there, one
    // entry a line, or "": a file of theirs changed or gone, or one the hub added.
    std::string users_downloads_changes() const {
        const FolderSnapshot now = users_folders_.snapshot();
        std::string out = describe_changes(users_files_, now);
        for (const auto& [entry, button] : made_by_hub_)
            if (now.count(entry)) out += "(" + entry + " appeared at " + button + ")\n";
        return out;
    }

protected:
    void SetUp() override {
        LaneWindowFixture::SetUp();
        set_env("ORVANDEL_HUB_LAUNCH_LOG", path_utf8(root() / "launch.log"));
        platform::reload_seams();
        // The user's own files where lanes look for downloads, among them an archive no lane takes.
        users_folders_.add("downloads", user_downloads());
        users_folders_.add("desktop", user_desktop());
        for (const auto& dir : {user_downloads(), user_desktop()}) {
            write_file(dir / "users_own_notes.txt", "the user's own notes");
            ZipBuilder().file("Holiday/beach.jpg", "the user's own photo").write(dir / "Holiday photos.zip");
        }
        note_users_files();
    }

private:
    // A file in the user's Downloads or Desktop is the user's when it stood there before a button
    // was pressed (the row put it there as the user would); one that appeared while the hub
    // worked on a button is the hub's.
    void note_users_files() {
        for (const auto& [entry, bytes] : users_folders_.snapshot())
            if (!users_files_.count(entry) && !made_by_hub_.count(entry)) users_files_.emplace(entry, bytes);
    }
    void note_hubs_files(const std::string& button) {
        for (const auto& entry : users_folders_.snapshot())
            if (!users_files_.count(entry.first)) made_by_hub_.emplace(entry.first, button);
    }

    FolderSet users_folders_;
    FolderSnapshot users_files_;
    std::map<std::string, std::string> made_by_hub_;  // entry -> the button it appeared at
};

}  // namespace hub::test
