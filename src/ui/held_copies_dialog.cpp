#include "ui/held_copies_dialog.h"

#include "core/registry.h"
#include "platform/platform.h"
#include "ui/lane/lane_host.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/popups.h"

namespace hub {
namespace {

std::string copies_word(std::size_t n) { return n == 1 ? "1 copy" : std::to_string(n) + " copies"; }

std::string game_name_of(const std::string& game_key) {
    const GameProfile& profile = get_game_profile(game_key);
    return profile.empty() ? game_key : profile.name;
}

std::string problems_note(const HeldListing& listing) {
    std::string out;
    for (const std::string& p : listing.problems) out += "\n\n" + p;
    return out;
}

void after_change(LaneHost& host, const std::string& game_key) {
    try {
        host.selected_panel().refresh_held_copies(game_key);
    } catch (...) {
        host.log("The held copies' line of the panel could not be drawn again.");
    }
}

void delete_listed(LaneHost& host, const std::string& game_key, const HeldListing& listing) {
    if (!host.popups().confirm_delete_for_good(held_copies_delete_question(listing), "Delete Held Copies",
                                               "Delete Copies", "Keep Them", 680, 16))
        return;
    const std::vector<HeldListEntry> listed = listing.copies;
    host.run_game_operation<HeldDeleteResult>(
        game_key, [listed] { return delete_held_copies(listed); },
        [&host, game_key](HeldDeleteResult r) {
            for (const std::string& p : r.deleted) host.log("Deleted the held copy " + p + " on your word.");
            for (const std::string& p : r.refused) host.log("Kept the held copy " + p);
            after_change(host, game_key);
            const std::string text = held_copies_delete_result(r);
            if (r.refused.empty())
                host.popups().show_info(text, "Held Copies Deleted");
            else
                host.popups().show_warning(text, "Held Copies");
        },
        "Deleting the held copies");
}

void show_listing(LaneHost& host, const std::string& game_key, const HeldListing& listing, bool notice_when_none) {
    const std::string name = game_name_of(game_key);
    if (listing.copies.empty()) {
        if (notice_when_none || !listing.problems.empty())
            host.popups().show_info("The Hub holds no copies of your files for " + name + "." + problems_note(listing),
                                    "Held Copies");
        return;
    }
    for (;;) {
        std::vector<PopupButton> buttons = {{"Open Folder", HELD_OPEN_FOLDER_VALUE, "Ghost.TButton"},
                                            {"Delete Held Copies", HELD_DELETE_VALUE, "Ghost.TButton"},
                                            {"Close", true, "Accent.TButton"}};
        const PopupValue answer =
            host.popups().show_hub_popup("Held Copies", held_copies_list_message(name, listing), "info", buttons, {},
                                         nullptr, 680, 16);
        if (answer == Json(HELD_OPEN_FOLDER_VALUE)) {
            for (const std::string& folder : listing.folders) {
                const platform::LaunchResult opened = platform::open_folder(folder);
                host.log(opened.ok ? "Opened " + folder
                                   : "The folder " + folder + " could not be opened: " + opened.error);
            }
            continue;  // the list again, to delete or close
        }
        if (answer == Json(HELD_DELETE_VALUE)) delete_listed(host, game_key, listing);
        return;
    }
}

}  // namespace

std::string held_copies_count_text(const HeldListing& listing) {
    return copies_word(listing.copies.size()) + " (" + held_size_text(listing.total_size) + ")";
}

std::string held_copies_list_message(const std::string& game_name, const HeldListing& listing) {
    std::string folders;
    for (const std::string& f : listing.folders) folders += "\n" + f;
    return "The Hub holds " + held_copies_count_text(listing) + " for " + game_name +
           ", in the order it took them: each is the file that stood at its name before the Hub wrote its own "
           "there. They stay through every install and removal until you delete them here.\n\n" +
           held_listing_lines(listing) + "\n\n" + (listing.folders.size() == 1 ? "The folder they are in:" : "The folders they are in:") +
           folders + problems_note(listing);
}

std::string held_copies_delete_question(const HeldListing& listing) {
    const bool one = listing.copies.size() == 1;
    return std::string(one ? "Delete this " : "Delete these ") + held_copies_count_text(listing) + " the Hub holds for you? " +
           (one ? "It goes only if it is still the file listed here." : "Each goes only if it is still the file listed here.") +
           " This cannot be undone.\n\n" +
           held_listing_lines(listing) + held_going_back_note(listing);
}

std::string held_copies_delete_result(const HeldDeleteResult& r) {
    std::string out = "Deleted " + copies_word(r.deleted.size()) + ".";
    if (!r.refused.empty()) {
        // Each says why it stays: changed since it was listed, a link on its way, or held open.
        out += "\n\nKept " + copies_word(r.refused.size()) + ":";
        for (const std::string& p : r.refused) out += "\n" + p;
    }
    return out;
}

void show_held_copies(LaneHost& host, const std::string& game_key, bool notice_when_none,
                      const std::string& root_if_forgotten) {
    const std::optional<std::string> root = host.detected_game_paths().get(game_key);
    host.run_in_background<HeldListing>(
        [game_key, game_root = root.value_or(root_if_forgotten)] { return list_held_copies_of_game(game_key, game_root); },
        [&host, game_key, notice_when_none](HeldListing listing) {
            show_listing(host, game_key, listing, notice_when_none);
        },
        "Listing the held copies");
}

void LaneHost::offer_held_copies(const std::string& game_key, const std::string& root) {
    show_held_copies(*this, game_key, false, root);
}

}  // namespace hub
