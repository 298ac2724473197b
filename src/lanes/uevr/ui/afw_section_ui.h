// The AFW section of the shared Unreal-engine setup frame, for every AFW game: one
// button through download page, detection, install (on a worker) and elevated launch,
// and one to uninstall. A controller owns one and calls `refresh` after drawing its lane;
// the release lookup of the download page runs on a worker while the button says so.
#pragma once
#include <optional>
#include <set>
#include <string>

#include "ui/lane/lane_host.h"
#include "ui/panel/status_items.h"

namespace hub {

class SelectedGamePanel;
class UevrSetupFrame;

inline constexpr const char* MORLITH_UEVR_AFW_ITEM_TEXT = "Morlith UEVR AFW Found";

// The games that may carry the AFW renderer build (those of the UEVR lane in the registry).
bool is_morlith_uevr_afw_status_game(std::string_view game_key);

// The items as shown: for an AFW game without an AFW line, one is appended
// (checked when the build is installed in the selected root).
StatusItems with_afw_status_item(StatusItems items, const std::optional<std::string>& selected_game_key,
                                 bool afw_installed);

// The key of the AFW box in the setup frame.
inline constexpr const char* AFW_BOX = "AFW";

class AfwSection {
public:
    AfwSection(LaneHost& host, UevrSetupFrame& frame) : host_(host), frame_(frame) {}

    // The AFW box of the setup frame, built once with the frame.
    static void build_box(SelectedGamePanel& panel, UevrSetupFrame& frame);

    // Shown (and its button relabelled) when `ready` (the lane's ready test, or the earlier
    // point its row names), hidden otherwise.
    void refresh(const std::string& game_key, const std::optional<std::string>& root, bool ready);
    void set_visible(bool visible, const std::string& game_key);
    void refresh_button(const std::string& game_key, const std::optional<std::string>& root);

    std::optional<std::string> game_root(const std::string& game_key);
    std::optional<std::string> saved_zip(const std::string& game_key, bool clear_invalid = false);
    std::string button_state(const std::string& game_key, const std::optional<std::string>& root);

    // The two buttons.
    void on_button(const std::string& game_key);
    void on_uninstall(const std::string& game_key);

    void open_download_page(const std::string& game_key);
    void detect_zip(const std::string& game_key);
    void install(const std::string& game_key);
    void launch(const std::string& game_key);

    std::set<std::string> page_opened_this_run;

private:
    bool check_root(const std::string& game_key, std::string& root);
    LaneHost& host_;
    UevrSetupFrame& frame_;
    bool lookup_running_ = false;
};

}  // namespace hub
