#include "ui/panel/status_items.h"

#include <algorithm>
#include <array>

namespace hub {
namespace {
constexpr std::array<const char*, 15> MORLITH_UEVR_AFW_GAME_KEYS = {
    "SH2", "DI2", "GTASA", "ALIENSFE", "ROBOCOP", "SWJO", "SYSSHOCK", "HL",
    "ATOMIC", "BL3", "TREPANG2", "VOIDBREAKER", "RETURNAL", "BLOODLINES2", "SUB2"};
}  // namespace

bool is_morlith_uevr_afw_status_game(std::string_view game_key) {
    return std::find(MORLITH_UEVR_AFW_GAME_KEYS.begin(), MORLITH_UEVR_AFW_GAME_KEYS.end(), game_key) !=
           MORLITH_UEVR_AFW_GAME_KEYS.end();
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
