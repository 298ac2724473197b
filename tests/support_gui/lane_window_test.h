// The fixture of the game lanes' window tests: a window over a fixture Steam world, releases
// from a loopback server, outside programs recorded instead of started, and the program's
// resources in a temporary folder that holds the injector's licence. The window is the whole
// main window (`LaneWindowTest`) or the fake host with the lanes a test names
// (`LaneHostTest`, `window_lanes`).
#pragma once
#include <QPointer>

#include <filesystem>
#include <memory>
#include <optional>
#include <type_traits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/hub_app.h"
#include "core/app_paths.h"
#include "core/clock.h"
#include "core/fs_util.h"
#include "core/json_file.h"
#include "lanes/uevr/ui/uevr_setup_frame.h"
#include "lanes/unreal/profile_release.h"
#include "platform/platform.h"
#include "core/writers/json_file.h"
#include "support/fake_registry.h"
#include "support/loopback_server.h"
#include "support/steam_world.h"
#include "support/temp_env.h"
#include "support_gui/fake_host.h"
#include "support_gui/popup_driver.h"
#include "support_gui/start_up_notices.h"
#include "support_gui/wait_until.h"
#include "ui/guided_mode.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/panel/settings_ack.h"
#include "support_gui/setup_frame.h"

namespace hub::test {

template <class Window>
class LaneWindowFixture : public HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        seen_popups().clear();
        clear_profile_release_cache();
        set_env("ORVANDEL_HUB_TEST_ORIGIN", server.origin());
        platform::reload_seams();
        platform::start_recording_for_testing();
        saved_resource_dir = resource_dir();
        set_resource_dir(path_utf8(root() / "program"));
        write_file(root() / "program" / "Payload" / "Chihuahua-License" / "Chihuahua-License.txt", "licence\n");
    }
    void TearDown() override {
        if (PopupDriver* driver = PopupDriver::existing()) driver->unwatch_work(app.get());
        app.reset();
        set_resource_dir(saved_resource_dir);
        platform::stop_recording_for_testing();
        clear_profile_release_cache();
        HubTest::TearDown();
        platform::reload_seams();
    }

    // The registry names the world's Steam; the start-up notices read before.
    void use_steam(const SteamWorld& steam) {
        FakeRegistry(*this).set("HKCU\\Software\\Valve\\Steam", "SteamPath", steam.steam().string()).commit();
        mark_start_up_notices_closed(hub_data_dir());
    }
    // The recommended-settings notices of these games read before.
    void acknowledge_settings(const std::vector<std::string>& game_keys, const Json& more_state = Json::object()) {
        const std::string file = path_utf8(hub_data_dir() / STATE_FILE);
        Json saved = load_json_file(file, Json::object());
        saved.update(more_state);
        for (const std::string& key : game_keys) saved["settings_acknowledged"][key] = make_settings_ack_entry(SETTINGS_ACK_VERSION, now_epoch());
        save_json_file(file, saved);
    }
    void open_window() {
        if constexpr (std::is_same_v<Window, HubApp>)
            app = std::make_unique<HubApp>();
        else
            app = std::make_unique<Window>(window_lanes);
        if (answer_prompts) app->path_prompt = [this](const PathPrompt& prompt) {
            chooser_titles.push_back(prompt.title);
            return picked;
        };
        PopupDriver::instance().watch_work(app.get(), [window = QPointer<Window>(app.get())] {
            return window && window->tasks_in_flight() > 0;
        });
        app->resize(1280, 1400);
        app->show();
    }

    // The window's file prompt answers `picked` and records its titles (set before open_window).
    void answer_file_prompts() { answer_prompts = true; }

    GuidedButton* button(const std::string& key) { return app->panel->button(key); }
    bool visible(const std::string& key) { return button(key) && button(key)->isVisibleTo(test::setup_frame(*app).section); }
    std::string text(const std::string& key) { return button(key)->text().toStdString(); }
    Json saved_state() const { return load_json_file(path_utf8(hub_data_dir() / STATE_FILE), Json::object()); }
    std::string events() const { return read_file(hub_data_dir() / EVENT_LOG_FILE); }
    std::filesystem::path downloads() const { return home() / "Downloads"; }

    LoopbackServer server;
    std::vector<std::string> window_lanes;  // the fake host's lanes, by game key
    std::unique_ptr<Window> app;
    std::string saved_resource_dir;
    std::optional<std::string> picked;
    std::vector<std::string> chooser_titles;

private:
    bool answer_prompts = false;
};

using LaneWindowTest = LaneWindowFixture<HubApp>;
using LaneHostTest = LaneWindowFixture<FakeHost>;

}  // namespace hub::test
