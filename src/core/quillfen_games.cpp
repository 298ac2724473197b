/*
 * Holds the fixed table of releases and answers the catalog view's questions about it. The rows
 * are built once, on the first call of QUILLFEN_GAMES(), and every later lookup reads that same
 * table. The other functions take a row or a map of rows and apply the fallbacks for fields left
 * empty, so a row need not repeat a default. Image paths stay relative to the resource folder
 * throughout; they are resolved just to test whether a card file exists.
 */
#include "core/addresses.h"
#include "core/quillfen_games.h"

#include <algorithm>
#include <filesystem>

#include "core/app_paths.h"
#include "core/fs_util.h"

namespace hub {
namespace {

// Entries of the address file. The studio's trailers are published on its video channel;
// until a release's own video exists its trailer opens the video site's front page.
constexpr const char* STEAM = "steam_store";
// These names are keys handed to address_url(), not addresses themselves.
constexpr const char* META = "meta_store";
constexpr const char* PLAYSTATION = "playstation_store";
constexpr const char* TRAILERS = "trailer_site";

std::string qfen(const char* file) { return std::string(QUILLFEN_CARD_ROOT) + "\\" + file; }

// The store names in each row must match QUILLFEN_STORE_ORDER letter for letter:
// quillfen_store_links() looks them up by those names, and a store spelled otherwise gets no
// button.
std::map<std::string, QuillfenGame> make_rows() {
    std::map<std::string, QuillfenGame> rows;
    // Two card candidates: the .png is answered only when the .jpg is not there and the .png is.
    rows["LANTERNFALL"] = {
        .title = "Lanternfall: The Drowned Beacon",
        .card_title = "Lanternfall",
        .card_subtitle = "NEW RELEASE",
        .card_candidates = {qfen("lanternfall-card.jpg"), qfen("lanternfall-card.png")},
        .preview = qfen("lanternfall-preview.jpg"),
        .trailer_url = address_url(TRAILERS),
        .badge = "",
        .overview =
            "Climb the last lighthouse on a coast swallowed by the tide. Every floor of the tower hides a "
            "keeper's memory, and only the lantern in your hand shows which stairs are still there.\n\n"
            "Lanternfall is a slow, hand-built descent into a flooded archive: read the logbooks, rewire the "
            "old lamp machinery and decide which lights to leave burning for the ships that never came home.",
        .sections = {{"A lantern you really hold",
                      "Raise, shade and swing the lantern with your own hand; its light pushes back the water and "
                      "reveals the writing on the walls."},
                     {"Physical puzzles",
                      "Turn valves, pull chains and fit lenses with both hands. Nothing snaps into place for you."},
                     {"Seated or standing",
                      "Smooth or snap turning, a seated height option and a comfort vignette for every climb."}},
        .stores = {{"Steam", address_url(STEAM)}, {"Meta", address_url(META)}, {"PlayStation", address_url(PLAYSTATION)}},
    };
    // With card_title empty the card shows the full title, and the badge given here replaces
    // QUILLFEN_DEFAULT_BADGE.
    rows["CLOCKWORK_ORCHARD"] = {
        .title = "The Clockwork Orchard",
        .card_title = "",
        .card_subtitle = "VR PUZZLE",
        .card_candidates = {qfen("clockwork-orchard-card.jpg")},
        .preview = qfen("clockwork-orchard-preview.jpg"),
        .trailer_url = address_url(TRAILERS),
        .badge = "QUILLFEN STUDIOS ORIGINAL",
        .overview =
            "A garden of brass trees has stopped ticking. Wind its springs, graft new gears onto old branches "
            "and bring the orchard's seasons back one mechanism at a time.\n\n"
            "Every tree is a puzzle box you can pick up, turn over and take apart at your own pace.",
        .sections = {{"Tinker with both hands",
                      "Hold a branch in one hand and a screwdriver in the other; parts keep their weight and "
                      "their click."},
                     {"A calm pace",
                      "No timers and no fail states: leave a puzzle half-solved and come back to it later."}},
        .stores = {{"Steam", address_url(STEAM)}, {"Meta", address_url(META)}},
    };
    // An empty trailer_url and an empty section list are valid values, so a reader of the rows
    // must cope with both.
    rows["IRONBELL_DEPTHS"] = {
        .title = "Ironbell Depths",
        .card_title = "",
        .card_subtitle = "CO-OP",
        .card_candidates = {qfen("ironbell-depths-card.jpg")},
        .preview = qfen("ironbell-depths-preview.jpg"),
        .trailer_url = "",
        .badge = "",
        .overview =
            "Two divers, one diving bell and a trench nobody has mapped. Share the oxygen, split the work at "
            "the hand pumps and keep talking: the bell's lamp is the only light for a kilometre.\n\n"
            "Play with a friend online or alone with the bell's stubborn old radio operator.",
        .sections = {},
        .stores = {{"Meta", address_url(META)}, {"PlayStation", address_url(PLAYSTATION)}},
    };
    rows["SKYWRIGHT"] = {
        .title = "Skywright Regatta",
        .card_title = "Skywright",
        .card_subtitle = "RACING",
        .card_candidates = {qfen("skywright-card.jpg")},
        .preview = qfen("skywright-preview.jpg"),
        .trailer_url = address_url(TRAILERS),
        .badge = "",
        .overview =
            "Build a kite-ship from canvas and timber, then race it through the cloud canyons of the Skywright "
            "isles. Trim the sails by hand and read the wind in the ribbons on your wrists.",
        .sections = {{"Hands on the rigging",
                      "Haul ropes, lock the boom and lean into turns; the ship answers to how you hold it."},
                     {"Workshop",
                      "Shape the hull, paint the sails and test every change on a practice course."}},
        .stores = {{"Steam", address_url(STEAM)}},
    };
    return rows;
}

}  // namespace

const std::map<std::string, QuillfenGame>& QUILLFEN_GAMES() {
    // A function-local static is initialised once even when several threads make the first call,
    // and it stays in place until the program ends, so references and pointers into it remain
    // good.
    static const std::map<std::string, QuillfenGame> rows = make_rows();
    return rows;
}

const QuillfenGame* find_quillfen_game(const std::string& key) {
    const auto& rows = QUILLFEN_GAMES();
    const auto it = rows.find(key);
    // Points into the static table: the caller does not own it and must not delete it.
    return it == rows.end() ? nullptr : &it->second;
}

// Sorts on a pair of lower-cased title and lower-cased key, carrying the key as written alongside.
// The four rows here come out as IRONBELL_DEPTHS, LANTERNFALL, SKYWRIGHT, CLOCKWORK_ORCHARD, the
// last because its title starts with "The".
std::vector<std::string> sorted_quillfen_keys(const std::map<std::string, QuillfenGame>& games) {
    std::vector<std::pair<std::pair<std::string, std::string>, std::string>> order;
    for (const auto& [key, row] : games)
        order.push_back({{ascii_lower(row.title.empty() ? key : row.title), ascii_lower(key)}, key});
    // Only the lower-cased pair is compared. Keys that differ in letter case alone can tie, and
    // the stable sort then keeps them in the map's order.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> keys;
    for (auto& entry : order) keys.push_back(std::move(entry.second));
    return keys;
}

std::string quillfen_card_title(const QuillfenGame& row) {
    return row.card_title.empty() ? row.title : row.card_title;
}

std::string quillfen_badge(const QuillfenGame& row) {
    return row.badge.empty() ? std::string(QUILLFEN_DEFAULT_BADGE) : row.badge;
}

std::string get_quillfen_card_asset(const QuillfenGame& row) {
    for (const std::string& candidate : row.card_candidates) {
        // The resolved path serves the existence test alone; the answer is the candidate as the
        // row spells it, which the caller has to resolve again.
        const std::string path = resource_path(candidate);
        std::error_code ec;
        // The error_code form makes an unreadable path count as absent instead of throwing, so the
        // next candidate gets its turn.
        if (std::filesystem::is_regular_file(to_path(path), ec)) return candidate;
    }
    return row.card_candidates.empty() ? std::string() : row.card_candidates.front();
}

std::vector<std::pair<std::string, std::string>> quillfen_store_links(const QuillfenGame& row) {
    std::vector<std::pair<std::string, std::string>> links;
    // Walks the fixed order rather than the map, which would give its names alphabetically: Meta,
    // PlayStation, Steam. A row with Meta and PlayStation yields those two, and Steam is passed
    // over.
    for (const char* name : QUILLFEN_STORE_ORDER) {
        const auto it = row.stores.find(name);
        if (it != row.stores.end() && !it->second.empty()) links.emplace_back(name, it->second);
    }
    return links;
}

}  // namespace hub
