// The fixture of the whole-folder tables, one per lane family: the fake host over a fixture
// world (releases from the loopback server, starts written to the launch log), every popup
// answered by the popup answerer, and the places a row names below the game, the home folder,
// LOCALAPPDATA or APPDATA. The user's Downloads and Desktop are watched through every row.
#pragma once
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
