// The lines of the panel's status grid and how they are laid out and marked.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hub {

inline constexpr const char* STATUS_KIND_RUNTIME = "runtime";
inline constexpr const char* STATUS_KIND_CONTROLLER = "controller";

struct StatusItem {
    StatusItem() = default;
    StatusItem(std::string text_, bool checked_ = false, std::optional<std::string> kind_ = std::nullopt,
               bool warning_ = false)
        : text(std::move(text_)), checked(checked_), kind(std::move(kind_)), warning(warning_) {}

    std::string text;  // empty: skipped, takes no cell
    bool checked = false;
    std::optional<std::string> kind;  // "runtime", "controller" or none
    bool warning = false;
    bool operator==(const StatusItem&) const = default;
};
using StatusItems = std::vector<StatusItem>;

// Where an item stands in the two-column grid.
struct StatusCell {
    std::size_t item;  // index into the items
    int row = 0;
    int column = 0;  // 0 left, 1 right
};
std::vector<StatusCell> layout_status_cells(const StatusItems& items);

// The mark at the left of a cell and its colour role ("success_text", "warn"),
// or a fixed colour for the bullet.
struct StatusMark {
    std::string text;
    std::string color_role;    // looked up in the current scheme; empty: use fixed_color
    std::string fixed_color;
};
StatusMark status_item_mark(const StatusItem& item);

// "runtime" or "controller" when the item gets the help button, else none.
std::optional<std::string> status_item_help(const StatusItem& item);

}  // namespace hub
