// The fixture of the whole-folder tables, one per lane family: the fake host over a fixture
// world (releases from the loopback server, starts written to the launch log), every popup
// answered by the popup answerer, and the places a row names below the game, the home folder,
// LOCALAPPDATA or APPDATA. The user's Downloads and Desktop are watched through every row.
#pragma once
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/fs_util.h"
#include "core/detection.h"
#include "core/held_copies.h"
#include "core/hub_instance_lock.h"
#include "core/interrupted_work.h"
#include "core/json.h"
#include "core/kit_step.h"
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

// The file a row's change stands for: one the package replaced (else one it added) in "game/",
// outside the hub's own folders and markers and `not_these`; "" when there is none.
inline std::string packaged_file_to_change(const FolderSnapshot& before, const FolderSnapshot& installed,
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
    return replaced.empty() ? added : replaced;
}
// A game update after the install: a file the package replaced (else one it added) in "game/"
// gets new bytes. Answers its place, "" when the install changed no file there but in folders
// of the hub's own (a row then has no such case). `not_these`: places the row's answer leaves.
inline constexpr const char* GAME_UPDATE_TEXT = "UPDATED BY THE GAME";
inline std::string update_a_packaged_file(const FolderSnapshot& before, const FolderSnapshot& installed,
                                          const std::filesystem::path& game_dir,
                                          const std::vector<std::string>& not_these = {}) {
    const std::string place = packaged_file_to_change(before, installed, not_these);
    if (!place.empty()) write_file(game_dir / std::filesystem::path(place.substr(5)), GAME_UPDATE_TEXT);
    return place;
}

// The mod (or the game) rewrites a file the package put there, before the hub installs again:
// the file's first copy (what stood there before the first install, none for an added file)
// and today's file, which a reinstall must hold beside it.
struct Rewrite {
    std::string place;  // "" when the install changed no file of the game's outside the hub's folders
    std::optional<std::string> first;
    std::string today;
};
// `same_size`: the rewrite keeps the hub's file's size (one byte of it changed), as a setting's
// digit does; else it grows.
inline Rewrite rewrite_a_packaged_file(const FolderSnapshot& before, const FolderSnapshot& installed,
                                       const std::filesystem::path& game_dir, const std::vector<std::string>& not_these,
                                       bool same_size) {
    Rewrite out;
    out.place = packaged_file_to_change(before, installed, not_these);
    if (out.place.empty()) return out;
    if (const auto was = before.find(out.place); was != before.end()) out.first = was->second;
    const std::string hubs = installed.at(out.place);
    if (same_size && !hubs.empty()) {
        out.today = hubs;
        out.today.back() = out.today.back() == '7' ? '8' : '7';
    } else {
        out.today = hubs + "\nREWRITTEN BY THE MOD AS IT RAN";
    }
    write_file(game_dir / std::filesystem::path(out.place.substr(5)), out.today);
    return out;
}

// Steam's word on which build of the game stands in `game_dir`: the `buildid` of the app
// manifest whose `installdir` is the folder, set to `build` (a game update is a new one). False
// for a folder no Steam library holds.
inline bool set_steam_build(const std::filesystem::path& game_dir, const std::string& build) {
    const std::filesystem::path steamapps = game_dir.parent_path().parent_path();
    const std::string folder = "\"installdir\"\t\t\"" + path_utf8(game_dir.filename()) + "\"";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(steamapps, ec)) {
        const std::string name = path_utf8(entry.path().filename());
        if (name.rfind("appmanifest_", 0) != 0 || !name.ends_with(".acf")) continue;
        std::string text = read_file(entry.path());
        if (text.find(folder) == std::string::npos) continue;
        if (const auto at = text.find("\t\"buildid\""); at != std::string::npos) text.erase(at, text.find('\n', at) + 1 - at);
        text.insert(text.rfind('}'), "\t\"buildid\"\t\t\"" + build + "\"\n");
        write_file(entry.path(), text);
        return true;
    }
    return false;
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

// What a kill at each step of a piece of work leaves: just before each step the install kit
// announces (core/kit_step.h), the folders a row lives in are copied aside as they stand, and
// any one of those moments can be put back. A kill leaves nothing but what is on disk, so the
// copy is that kill's world, without a child process (the work runs on the window's workers).
class KillPoints {
public:
    KillPoints(std::filesystem::path store, std::vector<std::filesystem::path> dirs)
        : store_(std::move(store)), dirs_(std::move(dirs)) {}
    ~KillPoints() { stop(); }
    void start() {
        std::lock_guard<std::mutex> lock(mutex());
        active() = this;
        set_kit_step_hook_for_testing(&KillPoints::note);
    }
    void stop() {
        std::lock_guard<std::mutex> lock(mutex());
        if (active() != this) return;
        set_kit_step_hook_for_testing(nullptr);
        active() = nullptr;
    }
    int count() const { return count_; }
    std::string step(int n) const { return steps_.at(static_cast<std::size_t>(n - 1)); }
    // The folders as a kill at step `n` (1-based) left them.
    void put_back(int n) const {
        for (std::size_t i = 0; i < dirs_.size(); ++i) {
            std::filesystem::remove_all(dirs_[i]);
            copy_tree(store_ / std::to_string(n) / std::to_string(i), dirs_[i]);
        }
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static KillPoints*& active() {
        static KillPoints* p = nullptr;
        return p;
    }
    static void note(const char* step, const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex());
        KillPoints* self = active();
        if (!self) return;
        ++self->count_;
        self->steps_.push_back(std::string(step) + " " + path);
        for (std::size_t i = 0; i < self->dirs_.size(); ++i)
            copy_tree(self->dirs_[i], self->store_ / std::to_string(self->count_) / std::to_string(i));
    }
    // Every folder and file below `from`; what vanishes meanwhile is skipped.
    static void copy_tree(const std::filesystem::path& from, const std::filesystem::path& to) {
        std::error_code ec;
        if (!std::filesystem::is_directory(from, ec)) return;
        std::filesystem::create_directories(to, ec);
        for (std::filesystem::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code one;
            const std::filesystem::path target = to / std::filesystem::relative(it->path(), from, one);
            if (it->is_directory(one)) std::filesystem::create_directories(target, one);
            else std::filesystem::copy_file(it->path(), target, std::filesystem::copy_options::overwrite_existing, one);
        }
    }

    std::filesystem::path store_;
    std::vector<std::filesystem::path> dirs_;
    int count_ = 0;
    std::vector<std::string> steps_;
};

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

// Whether the held store's record beside `entry` ("game/Backup/.../held/<n>/<rel>") lists it.
inline bool held_store_names(const FolderSnapshot& after, const std::string& entry) {
    const std::string mark = "/" + std::string(HELD_DIR_NAME) + "/";
    const auto at = entry.find(mark);
    if (at == std::string::npos) return false;
    const auto record = after.find(entry.substr(0, at) + "/" + HELD_RECORD_FILE);
    if (record == after.end()) return false;
    const Json doc = Json::parse(record->second, nullptr, false);
    if (!doc.is_object() || !doc.contains(HELD_COPIES_FIELD) || !doc[HELD_COPIES_FIELD].is_object()) return false;
    const std::string copy = entry.substr(at + 1);
    for (const auto& [rel, copies] : doc[HELD_COPIES_FIELD].items())
        if (copies.is_array())
            for (const Json& c : copies)
                if (c.is_object()) {
                    std::string named = c.value("copy", std::string());  // the record's separators may be either
                    std::replace(named.begin(), named.end(), '\\', '/');
                    if (named == copy) return true;
                }
    return false;
}

inline std::string held_record_of(const FolderSnapshot& after, const std::string& entry) {
    const auto at = entry.find("/" + std::string(HELD_DIR_NAME) + "/");
    const auto record = at == std::string::npos ? after.end() : after.find(entry.substr(0, at) + "/" + HELD_RECORD_FILE);
    return record == after.end() ? "(no record)" : record->second;
}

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
        const std::size_t kept_at =
            answers.said().find("These files changed since the Hub installed them, so they were kept as they are:\n");
        EXPECT_NE(kept_at, std::string::npos) << updated << "\n" << answers.said();
        EXPECT_NE(answers.said().find(std::filesystem::path(updated).filename().string() + " (", kept_at), std::string::npos)
            << updated << "\n" << answers.said();
        EXPECT_NE(answers.said().find("1 file(s) changed since the Hub installed them"), std::string::npos)
            << "the confirmation did not count it\n" << answers.said();
        return with_game_update(expected, after, updated);
    }
    // From here on, the checks of a full uninstall's words read only what it said.
    void note_uninstall_start() {
        said_from_ = answers.said().size();
        log_from_ = app->log_text().size();
    }
    std::string said_since_uninstall() const {
        const std::string said = answers.said(), log = app->log_text();
        return said.substr(std::min(said_from_, said.size())) + log.substr(std::min(log_from_, log.size()));
    }
    // After a reinstall over `r` and the full uninstall: the first copy and today's file both
    // stand, byte for byte, at the name or in the hub's backup below the game, and the one not at
    // the name is named with its path in the uninstall's popup or Activity log.
    void expect_both_copies_kept(const Rewrite& r, const FolderSnapshot& after) {
        const std::string tail = "/" + r.place.substr(5);
        const auto at_name = after.find(r.place);
        std::vector<std::pair<const char*, std::string>> copies = {{"today's file", r.today}};
        if (r.first) copies.insert(copies.begin(), {"the first copy", *r.first});
        const std::string words = said_since_uninstall();
        for (const auto& [which, bytes] : copies) {
            if (at_name != after.end() && at_name->second == bytes) continue;
            std::vector<std::string> held;
            for (const auto& [entry, content] : after)
                if (entry.rfind("game/Backup/", 0) == 0 && entry.ends_with(tail) && content == bytes) held.push_back(entry);
            if (held.empty()) {
                std::string backup;
                for (const auto& [entry, content] : after)
                    if (entry.rfind("game/Backup/", 0) == 0) backup += entry + "\n";
                ADD_FAILURE() << which << " of " << r.place << " is gone\n" << backup << words;
                continue;
            }
            const bool named = std::any_of(held.begin(), held.end(), [&](const std::string& entry) {
                return words.find(path_utf8(at(entry))) != std::string::npos;
            });
            // The first copy behind a kept file is named by the kept note; a held copy by the held
            // note, and the held store's record lists it, so no clean-up takes it for a leftover.
            EXPECT_TRUE(named) << which << " of " << r.place << " is at " << path_utf8(at(held.front()))
                               << ", which the full uninstall did not name\n" << words;
            if (held.front().find("/" + std::string(HELD_DIR_NAME) + "/") != std::string::npos) {
                EXPECT_TRUE(held_store_names(after, held.front()))
                    << which << " of " << r.place << " at " << held.front() << " is in no held store's record\n"
                    << held_record_of(after, held.front());
            }
        }
    }
    // The copy the rule for two copies put back at `r`'s name, the game had a file there before
    // the first install: today's file where the game's build changed between the two installs
    // (the game's update), else the first copy.
    void expect_put_back(const Rewrite& r, const FolderSnapshot& after, bool build_changed) {
        ASSERT_TRUE(r.first) << r.place << " had no file before the first install";
        const auto at_name = after.find(r.place);
        ASSERT_NE(at_name, after.end()) << r.place << " is gone\n" << said_since_uninstall();
        EXPECT_EQ(at_name->second, build_changed ? r.today : *r.first)
            << r.place << (build_changed ? ": the game's update" : ": the first copy")
            << " was not put back\n" << said_since_uninstall();
        // The words name the copy that went back: the game's update only where the build changed.
        const std::string words = said_since_uninstall();
        const std::string update = "put back the copy it found changed after the game's update to the build it has now";
        const std::string first = "put back the copy from before its first install";
        EXPECT_NE(words.find(build_changed ? update : first), std::string::npos) << r.place << "\n" << words;
        EXPECT_EQ(words.find(build_changed ? first : update), std::string::npos) << r.place << "\n" << words;
    }
    // A kill at step `n` of what `kills` saw, then the next start: the start-up pass over what
    // the kill left, then a new window.
    void killed_then_started(const KillPoints& kills, int n) {
        app.reset();
        release_hub_lock();
        kills.put_back(n);
        finish_interrupted_hub_work(detect_all_games());
        open_window();
    }
    // The folders a kill leaves as they are: the world's libraries, the home folder, LOCALAPPDATA
    // (the hub's data and journal among them) and APPDATA.
    KillPoints kill_points() const {
        return KillPoints(root() / "kills", {root() / "world", home(), local_app_data(), roaming_app_data()});
    }
    bool shown(const std::string& button) {
        return app->panel->button(button) && app->panel->button(button)->isVisibleTo(app->panel->details_inner);
    }
    // "<key> <text>" of each button shown now, for a road that went another way.
    std::string shown_buttons() {
        std::string out;
        for (const FlowButtonSpec& spec : app->panel->flow_buttons())
            if (shown(spec.key)) out += std::string(spec.key) + " \"" + text(spec.key) + "\"; ";
        return out;
    }
    std::string text(const std::string& button) { return app->panel->button(button)->text().toStdString(); }
    void press(const std::string& button, const std::string& game_key) {
        ASSERT_TRUE(shown(button)) << button << " (shown: " << shown_buttons() << ")\n" << answers.said();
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
    std::size_t said_from_ = 0, log_from_ = 0;  // where the full uninstall's words begin
};

}  // namespace hub::test
