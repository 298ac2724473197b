// The optional manual UEVR build's button of the shared Unreal-engine setup frame, for
// every lane that offers it: download "UEVR.zip" in the browser, install it into the
// hub-owned "UEVR" folder on a worker, then start its injector elevated. A controller
// owns one, labels its button with `button_label` and hands the press to `on_button`.
#pragma once
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "ui/lane/lane_host.h"

namespace hub {

class ManualUevrButton {
public:
    explicit ManualUevrButton(LaneHost& host) : host_(host) {}

    // The game's root: the selected root for the selected game, else the detected one.
    std::optional<std::string> game_root(const std::string& game_key);
    std::optional<std::string> saved_zip(const std::string& game_key, bool clear_invalid = false);
    std::string button_state(const std::string& game_key, const std::optional<std::string>& root);
    std::string button_label(const std::string& game_key, const std::optional<std::string>& root);

    void on_button(const std::string& game_key);
    void open_download_page(const std::string& game_key);
    void install(const std::string& game_key);
    void launch(const std::string& game_key);
    std::optional<std::string> detect_zip(const std::string& game_key);

    // The games whose download page was opened in this run.
    std::set<std::string> page_opened_this_run;

private:
    bool check_root(const std::string& game_key, std::string& root);
    LaneHost& host_;
};

}  // namespace hub
