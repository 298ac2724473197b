// The two profile tables the registry is assembled from.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/addresses.h"
#include "core/registry.h"

namespace hub {
namespace {

// People credited under the game panels. Where no public page of a person is
// known, the link leads to the hub's support page.
struct Person {
    // Either a personal name or, when it comes through described(), a phrase naming the role.
    // credit() copies it unchanged, so a role phrase has to read well straight after a prefix such
    // as "VR mod by ".
    std::string name;
    std::string url;
};

// The people are functions and not constants at namespace scope, so address_url() runs when a
// table is first built and not during static initialisation, where the order between source files
// is not fixed.
Person tarnvik() { return {"Tarnvik", address_url("tarnvik_page")}; }
Person morlith() { return {"Morlith", address_url("morlith_page")}; }
// One name has two functions because the link differs by game. re4() uses this one both for the
// credit and for brannic_url, so the two carry the same address.
Person brannic_re4() { return {"Brannic", address_url("re4vr_mod_page")}; }
Person brannic_re9() { return {"Brannic", address_url("re9vr_mod_page")}; }
Person wellsby() { return {"Wellsby", address_url(SUPPORT_ADDRESS)}; }
// For a credit without a personal name: the role takes the place of the name, and the link goes to
// the support page.
Person described(const std::string& role) { return {role, address_url(SUPPORT_ADDRESS)}; }

// Nothing here puts a space between prefix and name, so each prefix brings its own trailing space.
CreditLink credit(const std::string& prefix, const Person& who) { return {prefix, who.name, who.url}; }

// Sets the eight fields that the builders share and leaves the others at their defaults: enabled,
// no upscaler, no card title or ready card, an empty extra object. Each pointer becomes a
// std::string, so none may be null; a game without an app id passes "" instead.
GameProfile base(const char* key, const char* name, const char* short_name, const char* platform,
                 const char* lane_type, const char* appid, const char* exe, const char* card) {
    GameProfile p;
    p.key = key;
    p.name = name;
    p.short_name = short_name;
    p.platform = platform;
    p.lane_type = lane_type;
    p.appid = appid;
    p.exe = exe;
    p.card = card;
    return p;
}

// ---- Resident Evil -------------------------------------------------------

const char* const RE_SETTINGS_ACK_VERSION = "recommended-settings-v2";

// The common ground of the Resident Evil profiles: the key doubles as the short name and the
// platform is Steam. The support flags are written even when false, so the keys exist in extra for
// each of these games. re4() and re9() change the values afterwards, which works only because this
// function has finished by then.
GameProfile resident_evil(const char* key, const char* name, const char* lane_type, const char* appid,
                          const char* exe, const char* card, bool upscaler) {
    GameProfile p = base(key, name, key, GAME_PLATFORM_STEAM, lane_type, appid, exe, card);
    p.upscaler_supported = upscaler;
    p.extra["hub_category"] = GAME_CATEGORY_RESIDENT_EVIL;
    p.extra["tarnvik_supported"] = true;
    p.extra["normal_renderer_supported"] = true;
    // From here to controller_profile_supported the flags start off. A standard lane keeps them
    // that way, while re4() and re9() switch on the ones they need.
    p.extra["brannic_supported"] = false;
    p.extra["fluffy_supported"] = false;
    p.extra["morlith_supported"] = false;
    p.extra["vigembus_prompt_supported"] = false;
    p.extra["controller_profile_supported"] = false;
    // RE2, RE3, RE7 and RE8 share this version text; re4() and re9() overwrite it with their own,
    // so changing the constant does not touch those two.
    p.extra["settings_ack_version"] = RE_SETTINGS_ACK_VERSION;
    return p;
}

// Used for the four games on the standard lane, the only Resident Evil profiles with
// upscaler_supported on. reloaded_addon is true for RE2 and RE3 and adds a second credit after the
// first; RE7 and RE8 end up with one.
GameProfile standard_re(const char* key, const char* name, const char* appid, const char* exe,
                        const char* card, bool reloaded_addon) {
    GameProfile p = resident_evil(key, name, LANE_STANDARD_TARNVIK_UPSCALER, appid, exe, card, true);
    p.credit_links.push_back(credit("VR mod by ", tarnvik()));
    if (reloaded_addon) p.credit_links.push_back(credit("Reloaded mod by ", described("the VR Reloaded add-on author")));
    return p;
}

// Both games use the same two headset names as keys, but the values differ: RE4 gives "oculus" and
// "index", RE9 gives "metavr" and "steamvr". A value can't be carried over from one game to the
// other.
Json controller_values(const char* quest_value, const char* index_value) {
    Json v = Json::object();
    v["Quest / PSVR2"] = quest_value;
    v["Valve Index"] = index_value;
    return v;
}

// Starts as a plain Resident Evil profile without the upscaler, then turns on the flags of this
// lane and adds the fields that go with them. A flag and its fields belong together:
// fluffy_supported comes with fluffy_exe and fluffy_game_id, which no other profile here has.
GameProfile re4() {
    GameProfile p = resident_evil("RE4", "Resident Evil 4 Remake", LANE_RE4_FLUFFY_BRANNIC, "2050650", "re4.exe",
                                  "RE4.jpg", false);
    p.credit_links = {credit("REFramework by ", tarnvik()), credit("RE4VR by ", brannic_re4())};
    // A reference, so the assignments below land in the profile itself. Where resident_evil()
    // already wrote a key they replace its value, otherwise they add one.
    Json& x = p.extra;
    x["brannic_supported"] = true;
    x["brannic_url"] = brannic_re4().url;
    x["brannic_zip_prefix"] = "re4vr";
    x["fluffy_supported"] = true;
    x["fluffy_exe"] = "ModManager.exe";
    x["fluffy_game_id"] = "RE4R";
    x["vigembus_prompt_supported"] = true;
    x["controller_profile_supported"] = true;
    // A relative path with backslashes, like exe; the doubled ones are only C++ escaping and the
    // stored text has single ones.
    x["controller_profile_rel_path"] = "reframework\\data\\re4_vr\\re4_vr_controller_pref.json";
    x["controller_profile_values"] = controller_values("oculus", "index");
    x["settings_ack_version"] = "recommended-settings-v1-re4";
    return p;
}

// Built the same way as re4(), but with the morlith fields in place of the fluffy ones:
// fluffy_supported stays false here and morlith_supported becomes true.
GameProfile re9() {
    GameProfile p = resident_evil("RE9", "Resident Evil Requiem", LANE_RE9_BRANNIC_MORLITH, "3764200", "re9.exe",
                                  "RE9.jpg", false);
    p.credit_links = {credit("REFramework by ", tarnvik()), credit("RE9VR by ", brannic_re9())};
    Json& x = p.extra;
    x["brannic_supported"] = true;
    x["brannic_url"] = brannic_re9().url;
    x["brannic_zip_prefix"] = "re9vr";
    x["morlith_supported"] = true;
    // These names come without a folder, and only this profile has the list, so it has to be read
    // together with morlith_supported.
    x["morlith_required_files"] = Json::array({"dinput8.dll", "MLAFWPlugin.dll"});
    x["vigembus_prompt_supported"] = true;
    x["controller_profile_supported"] = true;
    x["controller_profile_rel_path"] = "reframework\\data\\re9_vr\\re9_vr_controller_pref.json";
    x["controller_profile_values"] = controller_values("metavr", "steamvr");
    x["settings_ack_version"] = "recommended-settings-v3-re9";
    return p;
}

// ---- The other games -----------------------------------------------------

GameProfile classic(const char* key, const char* name, const char* short_name, const char* platform,
                    const char* lane_type, const char* appid, const char* exe, const char* card) {
    // resident_evil() and classic() both build on base(), but only this one fills in the
    // always-show pair and the classic category.
    GameProfile p = base(key, name, short_name, platform, lane_type, appid, exe, card);
    // Marks always_show_card as given, which lets a reader tell a stated false from a field that
    // was left out. The Resident Evil profiles leave both at false, meaning absent.
    p.has_always_show_card = true;
    p.always_show_card = false;
    p.extra["hub_category"] = GAME_CATEGORY_CLASSIC_PC;
    return p;
}

// Descriptive fields that only some lanes give.
struct UevrDescription {
    const char* series = nullptr;
    const char* engine_family = nullptr;
    bool steam_lane = false;  // Steam required, no ready marker
};

// An Unreal-engine lane: the UEVR author first and the AFW author last, with the
// game's own credits between them.
GameProfile uevr(const char* key, const char* name, const char* short_name, const char* platform,
                 const char* appid, const char* exe, const char* card, const char* shipping_exe,
                 std::initializer_list<CreditLink> own_credits, UevrDescription d = {}) {
    // classic() is called for the base fields and the always-show pair. The extra object it fills
    // is thrown away further down, which is why hub_category is written a second time here.
    GameProfile p = classic(key, name, short_name, platform, LANE_UEVR_CHIHUAHUA, appid, exe, card);
    // Keep the descriptive fields ahead of the file names, in the order a reader expects.
    Json extra = Json::object();
    // A null pointer leaves the key out altogether, so a game without a description has no
    // "series" or "engine_family" instead of empty ones. Assigning the null would not give the
    // same result.
    if (d.series) extra["series"] = d.series;
    extra["hub_category"] = GAME_CATEGORY_CLASSIC_PC;
    if (d.engine_family) extra["engine_family"] = d.engine_family;
    // GTASA passes nullptr here and so has no shipping_exe key.
    if (shipping_exe) extra["shipping_exe"] = shipping_exe;
    if (d.steam_lane) {
        extra["steam_required"] = true;
        // Stores a JSON null: the key is present without a value. On lanes without steam_lane the
        // key is missing, and a lookup can tell the two cases apart.
        extra["ready_marker"] = nullptr;
    }
    // Replaces the whole object, so a caller must add its own extra fields after uevr() returns,
    // as DI2 does with epic_app_name.
    p.extra = std::move(extra);
    p.credit_links.push_back(credit("UEVR by ", tarnvik()));
    // The own credits keep the order in which the table entry lists them. BL3 gives two and so
    // ends with four: UEVR, profile, add-on, AFW.
    for (const CreditLink& c : own_credits) p.credit_links.push_back(c);
    p.credit_links.push_back(credit("UEVR AFW by ", morlith()));
    return p;
}

// The game text goes inside the role phrase and need not equal the profile's name: BLOODLINES2 and
// GTASA pass their short titles.
CreditLink profile_by(const char* prefix, const std::string& game) {
    return credit(prefix, described("the " + game + " UEVR profile author"));
}

}  // namespace

// The table is built on the first call and lives until the program ends, so references into it
// stay valid. The language makes that first call safe between threads. Links are looked up at that
// moment and stored as text, so the addresses must be available by then.
const std::vector<GameProfile>& RESIDENT_EVIL_GAME_PROFILES() {
    static const std::vector<GameProfile> table = {
        standard_re("RE2", "Resident Evil 2 Remake", "883710", "re2.exe", "RE2.jpg", true),
        standard_re("RE3", "Resident Evil 3 Remake", "952060", "re3.exe", "RE3.jpg", true),
        re4(),
        standard_re("RE7", "Resident Evil 7 Biohazard", "418370", "re7.exe", "RE7.jpg", false),
        standard_re("RE8", "Resident Evil Village", "1196590", "re8.exe", "RE8.jpg", false),
        re9(),
    };
    return table;
}

// Built once on the first call like the table above, and holds 19 profiles, which with the 6 there
// make the 25 of GAMES. The order of the pushes is the order of the table.
const std::vector<GameProfile>& FUTURE_GAME_PROFILE_REGISTRY() {
    // A lambda run on the spot lets an entry be changed between its creation and its push, which
    // an initializer list can't do. Entries in their own braces use that for fields the builders
    // have no parameter for.
    static const std::vector<GameProfile> table = [] {
        std::vector<GameProfile> t;
        // Shorthand for a described lane that requires Steam, as the third value is always true.
        // UevrDescription keeps bare pointers, so the arguments must outlive the call; string
        // literals do.
        auto ue_series = [](const char* series, const char* engine = "Unreal Engine") {
            return UevrDescription{series, engine, true};
        };

        {
            GameProfile p = classic("CRYSIS", "Crysis", "Crysis", GAME_PLATFORM_STANDALONE, LANE_CRYSIS_INSTALLER,
                                    "17300", "Bin32\\Crysis.exe", "crysis.jpg");
            // Overrides the false that classic() wrote; PRIMEDGUN does the same, and the other
            // entries of this table keep false.
            p.always_show_card = true;
            p.credit_links = {credit("Crysis VR by ", described("the Crysis VR mod author"))};
            t.push_back(std::move(p));
        }
        {
            GameProfile p = classic("ALIEN", "Alien: Isolation", "Alien Isolation", GAME_PLATFORM_STEAM,
                                    LANE_ALIEN_ISOLATION, "214490", "AI.exe", "alien.jpg");
            p.credit_links = {credit("MotherVR by ", described("the MotherVR author")),
                              credit("GRAND-Mother VR by ", described("the GRAND-Mother VR add-on author"))};
            t.push_back(std::move(p));
        }
        {
            GameProfile p = classic("RON", "Ready or Not", "Ready or Not", GAME_PLATFORM_STEAM, LANE_READY_OR_NOT_VRO,
                                    "1144200", "ReadyOrNot.exe", "RoN-a.jpg");
            // The only entry in these tables with a second picture; elsewhere ready_card stays
            // empty, which means that card is used.
            p.ready_card = "RoN-b.jpg";
            // With the constant at false the profile would still be in the table, only with
            // enabled off. The table's size and order do not depend on these switches.
            p.enabled = READY_OR_NOT_LANE_ENABLED;
            // Looked up once and used twice, so vro_url and the credit's link can't differ. The
            // Person is built by hand below because described() would link to the support page.
            const std::string vro_page = address_url("ron_vro_mod_page");
            p.extra["vro_url"] = vro_page;
            p.credit_links = {credit("Ready or Not VRO by ", Person{"the Ready or Not VRO mod author", vro_page})};
            t.push_back(std::move(p));
        }
        t.push_back(uevr("ALIENSFE", "Aliens: Fireteam Elite", "Aliens FE", GAME_PLATFORM_STEAM, "1549970",
                         "Endeavor.exe", "Aliens-FE.jpg", "Endeavor\\Binaries\\Win64\\Endeavor-Win64-Shipping.exe",
                         {profile_by("UEVR profile by ", "Aliens: Fireteam Elite")}, ue_series("Aliens")));
        {
            // This lane type is a literal, without a LANE_ constant in registry.h, so a comparison
            // elsewhere has to use exactly this text. The app id is empty because the game has
            // none here.
            GameProfile p = classic("PRIMEDGUN", "Primed Gun", "Primed Gun", GAME_PLATFORM_STANDALONE,
                                    "standalone_portable", "", "PrimedGun.exe", "primed-gun.jpg");
            p.always_show_card = true;
            p.credit_links = {credit("PrimedGun by ", described("the Primed Gun author"))};
            t.push_back(std::move(p));
        }
        {
            GameProfile p = uevr("VOIDBREAKER", "VOID/BREAKER", "VOID/BREAKER", GAME_PLATFORM_STEAM, "2615540",
                                 "VOIDBREAKER.exe", "void.jpg",
                                 "VOIDBREAKER\\Binaries\\Win64\\VOIDBREAKER-Win64-Shipping.exe",
                                 {profile_by("UEVR profile by ", "VOID/BREAKER")}, ue_series("VOID/BREAKER"));
            // Off at present: the entry is complete and keeps its place, but enabled is false.
            p.enabled = VOIDBREAKER_LANE_ENABLED;
            t.push_back(std::move(p));
        }
        t.push_back(uevr("RETURNAL", "Returnal", "Returnal", GAME_PLATFORM_STEAM, "1649240", "Returnal.exe",
                         "Returnal.jpg", "Returnal\\Binaries\\Win64\\Returnal-Win64-Shipping.exe",
                         {profile_by("UEVR profile by ", "Returnal")}, ue_series("Returnal")));
        {
            GameProfile p = uevr("BLOODLINES2", "Vampire: The Masquerade - Bloodlines 2", "Bloodlines 2",
                                 GAME_PLATFORM_STEAM, "532790", "Bloodlines2.exe", "VMBL2.jpg",
                                 "Bloodlines2\\Binaries\\Win64\\Bloodlines2-Win64-Shipping.exe",
                                 {profile_by("UEVR profile by ", "Bloodlines 2")}, ue_series("Bloodlines"));
            // display_card_title() returns this in place of the long name; name itself stays as it
            // is for other uses.
            p.card_title = "Bloodlines 2";
            p.enabled = BLOODLINES2_LANE_ENABLED;
            t.push_back(std::move(p));
        }
        // Passes its own engine text as the second argument, so engine_family differs from the
        // default "Unreal Engine" of the other ue_series() entries.
        t.push_back(uevr("SUB2", "Subnautica 2", "Subnautica 2", GAME_PLATFORM_STEAM, "1962700", "Subnautica2.exe",
                         "Sub2.jpg", "Subnautica2\\Binaries\\Win64\\Subnautica2-Win64-Shipping.exe",
                         {profile_by("UEVR profile by ", "Subnautica 2"), credit("Native fix by ", wellsby())},
                         ue_series("Subnautica", "Unreal Engine 5.5")));
        // Without a UevrDescription the extra object holds only hub_category and shipping_exe: no
        // series, no engine_family, no steam_required.
        t.push_back(uevr("ROBOCOP", "RoboCop: Rogue City", "RoboCop", GAME_PLATFORM_STEAM, "1681430", "RoboCop.exe",
                         "Robocop.jpg", "Game\\Binaries\\Win64\\RoboCop-Win64-Shipping.exe",
                         {profile_by("UEVR Profile by ", "RoboCop: Rogue City")}));
        t.push_back(uevr("SWJO", "Star Wars Jedi: Fallen Order", "Jedi Fallen Order", GAME_PLATFORM_STEAM_OR_EPIC,
                         "1172380", "SwGame\\Binaries\\Win64\\starwarsjedifallenorder.exe", "swjo.jpg",
                         "SwGame\\Binaries\\Win64\\SwGame-Win64-Shipping.exe",
                         {profile_by("UEVR Profile by ", "Star Wars Jedi: Fallen Order")}));
        // Calls credit() directly because the role covers a plugin as well, which the fixed
        // wording of profile_by() can't say.
        t.push_back(uevr("SYSSHOCK", "System Shock", "System Shock", GAME_PLATFORM_STEAM, "482400",
                         "SystemReShock.exe", "system-shock.jpg",
                         "SystemShock\\Binaries\\Win64\\SystemReShock-Win64-Shipping.exe",
                         {credit("UEVR profile/plugin by ", described("the System Shock UEVR profile and plugin author"))},
                         ue_series("System Shock")));
        {
            // exe and shipping_exe have the same file name and differ only by folder, so a
            // comparison by name alone can't tell them apart. BL3 is the same.
            GameProfile p = uevr("HL", "Hogwarts Legacy", "Hogwarts Legacy", GAME_PLATFORM_STEAM_OR_EPIC, "990080",
                                 "HogwartsLegacy.exe", "HL.jpg", "Phoenix\\Binaries\\Win64\\HogwartsLegacy.exe",
                                 {profile_by("UEVR profile by ", "Hogwarts Legacy")});
            p.enabled = HOGWARTS_LEGACY_LANE_ENABLED;
            t.push_back(std::move(p));
        }
        t.push_back(uevr("ATOMIC", "Atomic Heart", "Atomic Heart", GAME_PLATFORM_STEAM, "668580", "AtomicHeart.exe",
                         "atomic.jpg", "AtomicHeart\\Binaries\\Win64\\AtomicHeart-Win64-Shipping.exe",
                         {profile_by("UEVR Profile by ", "Atomic Heart")}));
        t.push_back(uevr("BL3", "Borderlands 3", "Borderlands 3", GAME_PLATFORM_STEAM, "397540", "Borderlands3.exe",
                         "BL3.jpg", "OakGame\\Binaries\\Win64\\Borderlands3.exe",
                         {profile_by("UEVR Profile by ", "Borderlands 3"),
                          credit("Addon by ", described("the Borderlands 3 add-on scripts author"))}));
        t.push_back(uevr("TREPANG2", "Trepang2", "Trepang2", GAME_PLATFORM_STEAM, "1164940", "CPPFPS.exe",
                         "Trepang2.jpg", "CPPFPS\\Binaries\\Win64\\CPPFPS-Win64-Shipping.exe",
                         {profile_by("UEVR Profile by ", "Trepang2"),
                          credit("Alternate Controls by ", described("the Trepang2 Alternate Controls author"))}));
        t.push_back(uevr("SH2", "Silent Hill 2 Remake", "Silent Hill 2", GAME_PLATFORM_STEAM, "2124490",
                         "SHProto.exe", "SH2.jpg", "SHProto\\Binaries\\Win64\\SHProto-Win64-Shipping.exe",
                         {profile_by("UEVR profile by ", "Silent Hill 2")}));
        {
            GameProfile p = uevr("GTASA", "Grand Theft Auto: San Andreas - The Definitive Edition",
                                 "GTA San Andreas DE", GAME_PLATFORM_STEAM, "1547000",
                                 "Gameface\\Binaries\\Win64\\SanAndreas.exe", "GTA.jpg", nullptr,
                                 {profile_by("UEVR Profile by ", "GTA San Andreas DE")});
            p.card_title = "GTA San Andreas DE";
            t.push_back(std::move(p));
        }
        {
            GameProfile p = uevr("DI2", "Dead Island 2", "Dead Island 2", GAME_PLATFORM_STEAM_OR_EPIC, "934700",
                                 "DeadIsland.exe", "DI2.jpg",
                                 "DeadIsland\\Binaries\\Win64\\DeadIsland-Win64-Shipping.exe",
                                 {profile_by("UEVR profile by ", "Dead Island 2"),
                                  credit("DLSS Mod by ", described("the Dead Island 2 DLSS mod author")),
                                  credit("Enhancement Scripts by ",
                                         described("the Dead Island 2 enhancement scripts author"))});
            // Added after uevr() has returned, since that function replaces extra as a whole.
            p.extra["epic_app_name"] = "Crow";
            t.push_back(std::move(p));
        }
        return t;
    }();
    return table;
}

}  // namespace hub
