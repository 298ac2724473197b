/*
 * Reduces a GitHub release record to a small JSON form and derives a signature from it that tells
 * one release from another. The update state weighs that signature against the game's stored one
 * and against what is on disk, and from this picks the install button's text, style and whether it
 * is enabled. The install takes the same reduced form, gathers both packages in a transaction's
 * staging folder, lines up copies and removals, and applies them in one commit whose manifest
 * carries the signature. The guide step depends on its input flags alone.
 */
#include "lanes/re/re_framework.h"

#include <set>

#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/hosts.h"
#include "core/http.h"
#include "core/ignored_failure.h"
#include "core/install_transaction.h"
#include "core/mod_files.h"
#include "core/registry.h"
#include "core/verified_download.h"
#include "core/kit_download.h"
#include "lanes/re/re_probes.h"

namespace hub {
namespace {

constexpr const char* STYLE_GHOST_BUTTON = "Ghost.TButton";
constexpr const char* STYLE_ACCENT_BUTTON = "Accent.TButton";
constexpr const char* INSTALL_BUTTON_TEXT = "Install / Update Tarnvik REFramework";
constexpr std::size_t COPY_PROGRESS_EVERY = 25;

// A text field of a record; anything else (the service writes null for an untitled release) reads as "".
std::string text_of(const Json& object, const char* field) {
    // A record that is not an object reads as one without fields, so a whole response can be
    // passed in untested.
    if (!object.is_object()) return {};
    const auto it = object.find(field);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Keeps "not given" apart from a real number: an absent size becomes null, not 0, and two nulls
// later compare as equal in same_tarnvik_signature.
Json number_or_null(const Json& object, const char* field) {
    const auto it = object.find(field);
    return it != object.end() && it->is_number() ? *it : Json(nullptr);
}

// Used for the digest, where null says the record held no digest text; text_of would turn that
// into "".
Json text_or_null(const Json& object, const char* field) {
    const auto it = object.find(field);
    return it != object.end() && it->is_string() ? *it : Json(nullptr);
}

// The pointer leads into release_data, so it holds only while that object lives unchanged. Null
// covers a missing map, a missing name and an entry that is not an object.
const Json* asset_of(const Json& release_data, const char* name) {
    if (!release_data.is_object()) return nullptr;
    const auto assets = release_data.find("assets");
    if (assets == release_data.end() || !assets->is_object()) return nullptr;
    const auto it = assets->find(name);
    return it != assets->end() && it->is_object() ? &*it : nullptr;
}

// Tests the shape only: both package names must be there as objects, so the indexing in
// same_tarnvik_signature finds its keys. Tag, name and the fields inside an asset are not tested.
bool is_signature(const Json& s) {
    if (!s.is_object() || !s.contains("assets") || !s["assets"].is_object()) return false;
    for (const char* name : NIGHTLY_PACKAGE_ASSETS)
        if (!s["assets"].contains(name) || !s["assets"][name].is_object()) return false;
    return true;
}

// Relative paths are compared as Windows does: without letter case, either separator.
std::string rel_key(const std::string& rel) {
    // "Reframework\Plugins\A.dll" and "reframework/plugins/a.dll" both give
    // "reframework/plugins/a.dll". The key is for comparing; files are copied under the spelling
    // the archive gave.
    std::string key = ascii_lower(rel);
    for (char& c : key)
        if (c == '\\') c = '/';
    return key;
}

// Goes through rel_key so that a backslash counts as a separator too: "plugins\a.dll" has a folder
// part, "a.dll" has none.
bool has_folder_part(const std::string& rel) { return rel_key(rel).find('/') != std::string::npos; }

std::string file_name_of(const std::string& rel) {
    const auto parts = split_path_components(rel);
    return parts.empty() ? std::string() : parts.back();
}

std::string joined(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : separator) + item;
    return out;
}

// `rel` is also the destination below the game folder, which is why both paths travel together
// from unpacking to the copy.
struct Entry {
    std::string source;  // full path in the staging folder
    std::string rel;     // relative to the package's root
};

}  // namespace

// install_tarnvik opens its transaction under this key. Another suffix would cut existing installs
// off from their restore point.
std::string tarnvik_component_key(const std::string& game_key) { return game_key + "-Tarnvik"; }

// ---------------------------------------------------------------- release records

std::string tarnvik_api_url() { return address_url(TARNVIK_API_ADDRESS); }

// Fills a new object, so the top-level fields are present even for a null record. "assets" is then
// an empty map, which yields a null signature and makes the install refuse the release.
Json tarnvik_release_data_from_record(const Json& record) {
    Json data = Json::object();
    data["release_name"] = text_of(record, "name");
    data["tag_name"] = text_of(record, "tag_name");
    data["published_at"] = text_of(record, "published_at");
    const std::string page = text_of(record, "html_url");
    data["html_url"] = page.empty() ? address_url(TARNVIK_RELEASE_PAGE_ADDRESS) : page;
    Json assets = Json::object();
    if (record.is_object() && record.contains("assets") && record["assets"].is_array()) {
        for (const Json& asset : record["assets"]) {
            if (!asset.is_object()) continue;
            const std::string name = text_of(asset, "name");
            bool wanted = false;
            // The match is case-sensitive: "VR.zip" passes, "vr.zip" is dropped and later counts
            // as missing.
            for (const char* n : NIGHTLY_PACKAGE_ASSETS) wanted = wanted || name == n;
            if (!wanted) continue;
            Json a = Json::object();
            a["name"] = name;
            a["size"] = number_or_null(asset, "size");
            a["updated_at"] = text_of(asset, "updated_at");
            a["created_at"] = text_of(asset, "created_at");
            a["digest"] = text_or_null(asset, "digest");
            a["download_url"] = text_of(asset, "browser_download_url");
            a["download_count"] = number_or_null(asset, "download_count");
            // Keyed by name because asset_of looks assets up that way. Should a name come twice,
            // the later entry replaces the earlier.
            assets[name] = a;
        }
    }
    data["assets"] = assets;
    return data;
}

Json fetch_latest_tarnvik_release() { return tarnvik_release_data_from_record(github_request(tarnvik_api_url())); }

// One absent asset voids the whole signature, and get_tarnvik_update_state treats a null one as
// "not checked". download_count stays out, since it grows with downloads and would make an
// unchanged release look new.
Json get_tarnvik_release_signature(const Json& release_data) {
    if (!release_data.is_object() || release_data.empty()) return nullptr;
    Json assets = Json::object();
    for (const char* name : NIGHTLY_PACKAGE_ASSETS) {
        const Json* asset = asset_of(release_data, name);
        if (!asset) return nullptr;
        // These three catch a package uploaded again under the same tag and name: its update time
        // differs even if its size happens to be equal.
        assets[name] = {{"size", json_field(*asset, "size")},
                        {"updated_at", json_field(*asset, "updated_at")},
                        {"digest", json_field(*asset, "digest")}};
    }
    return {{"release_tag", json_field(release_data, "tag_name")},
            {"release_name", json_field(release_data, "release_name")},
            {"assets", assets}};
}

bool same_tarnvik_signature(const Json& a, const Json& b) {
    // Stops null from matching null, so a game without a usable stored signature cannot read as
    // current.
    if (!is_signature(a) || !is_signature(b)) return false;
    for (const char* f : {"release_tag", "release_name"})
        if (json_field(a, f) != json_field(b, f)) return false;
    for (const char* name : NIGHTLY_PACKAGE_ASSETS) {
        const Json& x = a["assets"][name];
        const Json& y = b["assets"][name];
        for (const char* f : {"size", "updated_at", "digest"})
            if (json_field(x, f) != json_field(y, f)) return false;
    }
    return true;
}

std::string get_tarnvik_release_label(const std::optional<Json>& release_data) {
    if (!release_data || !release_data->is_object() || release_data->empty()) return "Not checked yet";
    std::string name = text_of(*release_data, "release_name");
    std::string tag = text_of(*release_data, "tag_name");
    if (name.empty()) name = "Latest release";
    if (tag.empty()) tag = "no tag";
    return name + " (" + tag + ")";
}

// ---------------------------------------------------------------- update state

TarnvikUpdateState get_tarnvik_update_state(const std::optional<std::string>& game_key,
                                            const std::optional<std::string>& game_root, const HubState& state,
                                            const Json& latest_signature) {
    // The first matching case wins, and later ones lean on earlier ones: game_key and game_root
    // are dereferenced further down without another test. The button is enabled only in the cases
    // past the signature test, where a release to install is known.
    if (!game_key || game_key->empty())
        return {"no_game", "Select a game to see Tarnvik update status.", INSTALL_BUTTON_TEXT, STYLE_GHOST_BUTTON,
                false};
    if (!game_root || game_root->empty() || !path_is_dir(to_path(*game_root)))
        return {"not_detected", "Game not detected.", INSTALL_BUTTON_TEXT, STYLE_GHOST_BUTTON, false};
    // Read from the game folder, not from the hub's record, so a framework placed there by hand
    // counts as present.
    const bool present = is_tarnvik_installed(*game_root);
    if (latest_signature.is_null()) {
        if (present)
            return {"installed_not_checked", "Tarnvik installed. Check GitHub to see if an update is available.",
                    "Check Tarnvik for Update First", STYLE_GHOST_BUTTON, false};
        return {"not_installed_not_checked", "Tarnvik not installed. Check GitHub first.", "Check Tarnvik First",
                STYLE_GHOST_BUTTON, false};
    }
    // Comes before the look at the record: if the files were deleted by hand, a leftover record
    // must not make the game read as current.
    if (!present)
        return {"not_installed", "Tarnvik not installed.", "Install Tarnvik REFramework", STYLE_ACCENT_BUTTON, true};
    // Tests for equality, not for order. A different tag, a re-uploaded package or no record at
    // all falls through to "update_available", even when the files on disk are in fact the newest.
    const Json* installed = state.find_in(INSTALLED_TARNVIK_KEY, *game_key);
    if (installed && same_tarnvik_signature(*installed, latest_signature))
        return {"current", "Tarnvik installed and current.", "Reinstall Current Tarnvik REFramework",
                STYLE_GHOST_BUTTON, true};
    return {"update_available", "Tarnvik update available.", "Update Tarnvik REFramework", STYLE_ACCENT_BUTTON, true};
}

std::string get_tarnvik_status_card_text(const std::optional<Json>& release_data,
                                         const std::optional<std::string>& game_key,
                                         const std::optional<TarnvikUpdateState>& update_state,
                                         bool upscaler_path) {
    // The same test as in get_tarnvik_release_label, so "Latest:" is not followed by "Not checked
    // yet".
    if (!release_data || !release_data->is_object() || release_data->empty()) return "Not checked yet";
    const std::string head = "Latest: " + get_tarnvik_release_label(release_data) + "\n";
    if (!game_key || !update_state || update_state->state == "not_detected")
        return head + "Select a game to compare installed status.";
    // Must come before the normal label, which would otherwise offer a framework update to a game
    // whose renderer is updated elsewhere.
    if (upscaler_path)
        return head + *game_key + ": Upscaler renderer installed. Use the Upscaler setup path for renderer updates.";
    return head + *game_key + ": " + update_state->label;
}

// ---------------------------------------------------------------- install

Json install_tarnvik(const std::string& game_key, const Json& release_data, const std::string& game_root_in,
                     const std::string& runtime_choice, const std::string& renderer_choice, bool preserve_morlith,
                     const InstallProgress& progress, const UncheckedFileConsent& confirm_unchecked,
                     std::vector<HeldFile>* held) {
    // Progress is a courtesy, so whatever the callback throws is noted and dropped. The commit
    // hooks below call this too; without the catch, a failing display could throw into the middle
    // of a commit.
    const auto report = [&](const std::string& line) {
        if (!progress) return;
        try {
            progress(game_key + ": " + line);
        } catch (...) {
            note_ignored_failure();
        }
    };

    report("validating Tarnvik release assets...");
    // Names are gathered before throwing, so the message lists both when both are absent. This
    // runs ahead of the transaction and also guarantees the later dereference of asset_of.
    std::vector<std::string> missing;
    for (const char* name : NIGHTLY_PACKAGE_ASSETS)
        if (!asset_of(release_data, name)) missing.push_back(name);
    if (!missing.empty())
        throw HubError("The latest Tarnvik release is missing required asset(s): " + joined(missing, ", "));
    if (renderer_choice != "Normal")
        throw HubError("Upscaler / DLSS is now installed through the separate Upscaler setup flow. Install or update "
                       "Tarnvik first, then use the Upscaler setup buttons.");

    report("checking write access...");
    // Tested before the downloads, so a folder that needs administrator rights fails at once and
    // not after fetching both packages.
    const ValidationResult writable = validate_write_access(game_root_in);
    if (!writable.ok)
        throw HubError("The Hub does not have permission to write to this game folder. Run the app as "
                       "administrator.\n\n" + writable.reason);

    // The transaction makes "Backup" and the restore point's folders, and takes them back when they stay empty.
    const std::string game_root = normalize_path(game_root_in);
    InstallTransaction tx(game_root, tarnvik_component_key(game_key), {TARNVIK_COMPONENT_LABEL, game_key});
    const fs::path staging = to_path(tx.staging_dir());

    // The alternative RE9 renderer goes back on top of the framework once it is in.
    std::vector<std::string> preserved;
    // Only the renderer files actually present are kept; `preserved` records which, for the copy
    // back and for the manifest.
    if (preserve_morlith && game_key == "RE9" && is_morlith_installed(game_root)) {
        for (const char* name : MORLITH_REQUIRED_FILES) {
            const fs::path src = to_path(game_root) / name;
            if (!path_is_file(src)) continue;
            // Taken now, while the game folder still holds the renderer's own versions. By the
            // time they go back, the framework may have written over the same names.
            tx.stage_copy(path_utf8(src), std::string("preserved_morlith/") + name);
            preserved.push_back(name);
        }
    }

    std::vector<Entry> entries;
    Json urls = Json::object();
    for (const char* name : NIGHTLY_PACKAGE_ASSETS) {
        // Not null here, as the test for missing assets has already thrown otherwise.
        const Json& asset = *asset_of(release_data, name);
        const std::string url = text_of(asset, "download_url");
        if (url.empty()) throw HubError(std::string(name) + " does not have a valid download URL.");
        urls[name] = url;
        report(std::string("downloading ") + name + "...");
        const std::string zip = download_into_staging(tx, url, name, release_asset_check(asset, confirm_unchecked));
        report(std::string("extracting ") + name + "...");
        // Gives "extracted_VR_zip" for "VR.zip". With a folder for each archive, files of the same
        // name do not overwrite one another in staging, and the rules below can choose between
        // them.
        std::string folder = std::string("extracted_") + name;
        for (char& c : folder)
            if (c == '.') c = '_';
        const std::string source_root = resolve_effective_source_root(tx.stage_archive(zip, folder));
        // Entries keep the order of NIGHTLY_PACKAGE_ASSETS, REFramework.zip before VR.zip. "First
        // wins" and "later wins" below both rest on that order.
        for (const std::string& rel : list_all_files(source_root))
            entries.push_back({path_utf8(to_path(source_root) / to_path(rel)), rel});
    }
    if (entries.empty()) throw HubError("The downloaded Tarnvik package did not contain files to install.");

    report("preparing backup manifest folder...");
    // The active library goes to the game's root and the inactive one to the backup folder,
    // whichever archive they came from.
    const auto [active_runtime, inactive_runtime] = runtime_choice_to_files(runtime_choice);

    // Runtime libraries at a package's top level: the later archive's copy wins.
    std::vector<std::pair<std::string, std::string>> runtime_sources;  // lower-case name, source
    std::vector<Entry> regular;
    for (const Entry& e : entries) {
        const std::string lower = ascii_lower(file_name_of(e.rel));
        // Only a top-level library is set apart: "openvr_api.dll" is, whatever its letter case,
        // while "plugins/openvr_api.dll" stays a regular file and keeps its place.
        const bool runtime = !has_folder_part(e.rel) && (lower == RUNTIME_DLLS[0] || lower == RUNTIME_DLLS[1]);
        if (!runtime) {
            regular.push_back(e);
            continue;
        }
        bool replaced = false;
        // Overwrites the source in place, so each name has one entry. If both archives hold
        // openvr_api.dll, the one from VR.zip is used, the reverse of the rule for regular files.
        for (auto& [n, src] : runtime_sources)
            if (n == lower) src = e.source, replaced = true;
        if (!replaced) runtime_sources.emplace_back(lower, e.source);
    }
    // The stored names are lower-case and compared exactly, so `name` must be lower-case too. An
    // empty answer means neither package held the library, and its copy is then skipped.
    const auto runtime_source = [&](const std::string& name) -> std::string {
        for (const auto& [n, src] : runtime_sources)
            if (n == name) return src;
        return {};
    };

    // Counts the copies lined up before the preserved renderer files. on_copy uses it both as the
    // total shown and as the point where reporting stops.
    std::size_t actions = 0;
    std::set<std::string> taken;  // the first archive wins for a path
    for (const Entry& e : regular) {
        // insert reports false for a key already seen. If both archives hold the same path, the
        // copy from REFramework.zip is kept and the one from VR.zip skipped, even when their
        // letter case differs.
        if (!taken.insert(rel_key(e.rel)).second) continue;
        tx.copy_file(e.source, e.rel);
        ++actions;
    }
    if (const std::string src = runtime_source(active_runtime); !src.empty()) {
        tx.copy_file(src, active_runtime);
        ++actions;
    }
    if (const std::string src = runtime_source(inactive_runtime); !src.empty()) {
        // Keeps its file name below the backup folder, so the library not chosen is still at hand
        // after it leaves the root.
        tx.copy_file(src, path_utf8(to_path(GAME_BACKUP_DIR_NAME) / inactive_runtime));
        ++actions;
    }
    report("checking universal runtime switcher payload...");
    const std::string switcher = resource_path(COMMON_SWITCHER_PATH);
    // The switcher is optional: a missing payload is reported and the framework install goes on.
    if (path_is_file(to_path(switcher))) {
        tx.copy_file(switcher, COMMON_SWITCHER_NAME);
        ++actions;
        report("universal runtime switcher will be copied into the game root.");
    } else {
        report(std::string("universal runtime switcher payload was not found at ") + COMMON_SWITCHER_PATH +
               ". Continuing with the REFramework update anyway.");
    }
    // The inactive library leaves the root (kept in the restore point).
    tx.remove_file(inactive_runtime);
    // Lined up after the framework's copies so that the renderer's versions end on top. They are
    // left out of `actions`.
    for (const std::string& name : preserved) tx.copy_file(path_utf8(staging / "preserved_morlith" / name), name);
    // The list is kept because the manifest hook, which runs during the commit, reports these
    // names.
    const std::vector<std::string> cleaned = tx.remove_ignored_mod_files();

    report("backing up files that will be overwritten...");
    report("copying " + std::to_string(actions) + " files into the game folder...");
    InstallTransaction::CommitOptions options;
    // With 60 actions, lines appear for files 1, 25, 50 and 60. Three preserved files would follow
    // as 61 to 63 and pass in silence, so the count never runs past its total.
    options.on_copy = [&](std::size_t index, std::size_t) {
        if (index > actions) return;  // the renderer's own files going back
        if (index == 1 || index % COPY_PROGRESS_EVERY == 0 || index == actions)
            report("copying file " + std::to_string(index) + " of " + std::to_string(actions) + "...");
    };
    // The hooks hold references to this function's locals, which works because commit runs before
    // the function returns.
    options.fill_manifest = [&](Json& m) {
        if (!cleaned.empty()) report("removed ignored marker/revision file(s): " + joined(cleaned, ", "));
        report("saving restore manifest...");
        Json assets = Json::array();
        for (const char* n : NIGHTLY_PACKAGE_ASSETS) assets.push_back(n);
        // The signature comes from the release data just installed, not from a fresh request, so
        // it describes these very packages even if a newer release appeared meanwhile. It has the
        // form same_tarnvik_signature expects.
        m = InstallTransaction::manifest_around(m,
                                                {{"renderer", renderer_choice},
                                                 {"runtime", runtime_choice},
                                                 {"active_runtime", active_runtime},
                                                 {"inactive_runtime", inactive_runtime},
                                                 {"asset_names", assets},
                                                 {"release_name", json_field(release_data, "release_name")},
                                                 {"release_tag", json_field(release_data, "tag_name")},
                                                 {"published_at", json_field(release_data, "published_at")},
                                                 {"installed_from_url", urls},
                                                 {"source_signature", get_tarnvik_release_signature(release_data)}},
                                                {{"preserved_morlith", preserved}});
    };
    // The lined-up copies and removals reach the game folder here.
    Json manifest = tx.commit(options);
    // Reached only after a successful commit; if commit throws, the caller's list stays as it was.
    if (held) *held = tx.held_files();
    report("Tarnvik install/update finished.");
    return manifest;
}

// ---------------------------------------------------------------- guide

GuideStepView standard_guided_step(const StandardGuideInput& in) {
    // The leading false is `hidden`, which is true by default. The values follow the field order
    // of GuideStepView, so the two must change together.
    const auto step = [](const char* s, const char* message, const char* detail, const char* color,
                         std::vector<std::string> keys) {
        return GuideStepView{false, s, message, detail, color, std::move(keys)};
    };
    // A default view is hidden, so each empty return below means there is nothing to guide.
    if (!in.upscaler_supported) return {};
    if (!in.renderer_choice)
        return step("STEP 2", "Choose your renderer path",
                    "Click one of the renderer buttons below. Normal uses Tarnvik's current REFramework release. "
                    "Upscaler / DLSS uses the downloaded renderer package and local DLSS payload files.",
                    "accent", {"renderer_normal", "renderer_upscaler"});
    if (*in.renderer_choice == "Normal") {
        if (!in.release_known)
            return step("STEP 3", "Check Tarnvik for Update",
                        "Normal Renderer uses Tarnvik's current REFramework release. Check GitHub first.", "accent",
                        {"tarnvik_check"});
        // An inactive runtime brings this step back even with the framework in place, because the
        // install is also where the runtime is chosen.
        if (!in.framework_present || !in.runtime_active)
            return step("STEP 4", "Install Normal Renderer",
                        "This installs Tarnvik REFramework, lets you choose OpenVR or OpenXR, and places the runtime "
                        "switcher in the game folder.",
                        "guide_mid", {"tarnvik_install"});
        return {};
    }
    // Tested before the download steps, so a game already set up is not sent to the download page
    // again.
    if (in.upscaler_present && in.runtime_active) return {};
    if (!in.page_opened)
        return step("STEP 3", "Open Upscaler Download Page",
                    "Download the Upscaler / DLSS renderer package first. The detect/select zip buttons unlock after "
                    "this step.",
                    "accent", {"upscaler_open"});
    // Looked at only once the page was opened: an archive chosen earlier still shows STEP 3 first.
    if (!in.archive_chosen)
        return step("STEP 4", "Detect or select Upscaler zip",
                    "After downloading the renderer zip, let the Hub find it automatically or select it yourself.",
                    "guide_mid", {"upscaler_detect"});
    return step("STEP 5", "Install Upscaler / DLSS Renderer",
                "This installs the selected Upscaler renderer package, copies local DLSS files, asks for "
                "OpenVR/OpenXR, and places the runtime switcher in the game folder.",
                "guide_mid", {"upscaler_install"});
}

}  // namespace hub
