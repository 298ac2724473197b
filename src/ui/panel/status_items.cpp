/*
 * Places status lines in a two-column grid and picks each one's mark and help kind.
 */
#include "ui/panel/status_items.h"

namespace hub {

std::vector<StatusCell> layout_status_cells(const StatusItems& items) {
    std::vector<StatusCell> cells;
    int placed = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].text.empty()) continue;
        // Counts placed cells, not items: with the second of three texts empty, items 0 and 2
        // share row 0, in columns 0 and 1.
        cells.push_back({i, placed / 2, placed % 2});
        ++placed;
    }
    return cells;
}

StatusMark status_item_mark(const StatusItem& item) {
    // Checked wins over warning when both are set.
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
