// The second catalog view's releases: official VR titles of QUILLFEN Studios, shown with
// a trailer preview and store buttons. Plain data; the view reads it and stores nothing.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace hub {

// The resource folder of the releases' card and preview images.
inline constexpr const char* QUILLFEN_CARD_ROOT = "Assets\\Cards\\QFEN";
inline constexpr const char* QUILLFEN_DEFAULT_BADGE = "OFFICIAL QUILLFEN STUDIOS RELEASE";
// The store names a release may list, in the order their buttons stand.
inline constexpr const char* QUILLFEN_STORE_ORDER[] = {"Steam", "Meta", "PlayStation"};

struct QuillfenGame {
    std::string title;
    std::string card_title;     // optional: the title on the card and in the trailer summary
    std::string card_subtitle;  // optional: short upper-case tag on the card
    // Resource paths (under QUILLFEN_CARD_ROOT) of the card image, tried in order.
    std::vector<std::string> card_candidates;
    std::string preview;      // resource path of the wide trailer preview
    std::string trailer_url;  // optional
    std::string badge;        // optional: QUILLFEN_DEFAULT_BADGE when empty
    std::string overview;     // paragraphs separated by empty lines
    std::vector<std::pair<std::string, std::string>> sections;  // (heading, body)
    std::map<std::string, std::string> stores;                  // store name -> address
};

// Row key -> release.
const std::map<std::string, QuillfenGame>& QUILLFEN_GAMES();
// Null for a key that is not a row.
const QuillfenGame* find_quillfen_game(const std::string& key);

// The keys of `games` sorted by (title, else the key; then the key), both without regard
// to letter case.
std::vector<std::string> sorted_quillfen_keys(const std::map<std::string, QuillfenGame>& games);

// The card title, else the title.
std::string quillfen_card_title(const QuillfenGame& row);
std::string quillfen_badge(const QuillfenGame& row);

// The first card candidate whose resource file exists; the first candidate when none does;
// "" without candidates. Answers the candidate as written (relative to the resource folder).
std::string get_quillfen_card_asset(const QuillfenGame& row);

// The store buttons of a row: (store name, address) in the fixed store order, for the
// stores with a non-empty address.
std::vector<std::pair<std::string, std::string>> quillfen_store_links(const QuillfenGame& row);

}  // namespace hub
