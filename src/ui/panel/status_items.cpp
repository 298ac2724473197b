#include "ui/panel/status_items.h"

#include <algorithm>

#include "core/registry.h"

namespace hub {

bool is_morlith_uevr_afw_status_game(std::string_view game_key) {
    // The AFW renderer build is a UEVR one: every game of the UEVR lane may carry it.
    return get_game_profile(game_key).lane_type == LANE_UEVR_CHIHUAHUA;
}

StatusItems with_afw_status_item(StatusItems items, const std::optional<std::string>& selected_game_key,
                                 bool afw_installed) {
    if (!selected_game_key || !is_morlith_uevr_afw_status_game(*selected_game_key)) return items;
    const bool has_line = std::any_of(items.begin(), items.end(),
                                      [](const StatusItem& i) { return i.text == MORLITH_UEVR_AFW_ITEM_TEXT; });
    if (!has_line) items.push_back({MORLITH_UEVR_AFW_ITEM_TEXT, afw_installed});
    return items;
}

std::vector<StatusCell> layout_status_cells(const StatusItems& items) {
    std::vector<StatusCell> cells;
    int placed = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].text.empty()) continue;
        cells.push_back({i, placed / 2, placed % 2});
        ++placed;
    }
    return cells;
}

StatusMark status_item_mark(const StatusItem& item) {
    if (item.checked) return {"\u2713", "success_text", {}};
    if (item.warning) return {"!", "warn", {}};
    return {"\u2022", {}, "soft"};
}

std::optional<std::string> status_item_help(const StatusItem& item) {
    if (!item.checked || !item.kind) return std::nullopt;
    if (*item.kind == STATUS_KIND_RUNTIME || *item.kind == STATUS_KIND_CONTROLLER) return item.kind;
    return std::nullopt;
}

}  // namespace hub
