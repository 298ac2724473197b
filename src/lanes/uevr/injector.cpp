/*
 * Checks a downloaded Chihuahua ZIP or exe, keeps a copy in the hub's cache and installs it with
 * its licence into a game root, from which it can be removed again. looks_like_chihuahua_download
 * is the gate before both caching and installing. Beside the cached copy lies a JSON record of its
 * size, time and hash, by which a saved download is recognised without being copied again. Writes
 * to the game root go through an InstallTransaction, and removal works from the restore points
 * kept under two component keys.
 */
#include "lanes/uevr/injector.h"

#include <algorithm>
#include <random>
#include <regex>
#include <system_error>

#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/digest.h"
#include "core/ignored_failure.h"
#include "core/verified_download.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/hosts.h"
#include "core/hub_data_file.h"
#include "core/install_transaction.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/restore_point.h"
#include "core/write_guard.h"
#include "core/zip_archive.h"
#include "core/writers/mod_files.h"
#include "lanes/uevr/download_search.h"
#include "lanes/uevr/uevr_components.h"
#include "lanes/uevr/uevr_detect.h"

namespace hub {

namespace {

bool is_zip_name(const std::string& path) { return iends_with(path, ".zip"); }

std::string file_name_of(const std::string& path) { return path_utf8(to_path(path).filename()); }

// Drops both result lists: it clears staging folders, where a leftover must not hide the real
// outcome or error.
void remove_quietly(const fs::path& p) {
    std::vector<std::string> removed, failed;
    remove_file_or_dir(path_utf8(p), removed, failed);
}

// Raw clock ticks, fit only for comparing with other values from this function; 0 when the time
// can't be read.
std::int64_t mtime_ticks(const fs::path& p) {
    std::error_code ec;
    const auto t = fs::last_write_time(p, ec);
    return ec ? 0 : static_cast<std::int64_t>(t.time_since_epoch().count());
}

// Returns 0 on error, so an unreadable file and an empty one look alike.
std::uintmax_t size_of(const fs::path& p) {
    std::error_code ec;
    const auto n = fs::file_size(p, ec);
    return ec ? 0 : n;
}

std::string record_path() { return path_utf8(to_path(get_chihuahua_cache_dir()) / CHIHUAHUA_CACHE_RECORD_FILE); }

// The cached copy in `target` was made from this source: its facts as recorded.
void write_cache_record(const std::string& source, const std::string& target, const std::string& sha256) {
    Json record = Json::object();
    record["source_name"] = file_name_of(source);
    record["file"] = file_name_of(target);
    // Size and time are read from the cached copy, yet cached_copy_of compares them with the
    // source too. A later match therefore depends on the copy having kept the source's
    // modification time.
    record["size"] = size_of(to_path(target));
    record["mtime"] = mtime_ticks(to_path(target));
    record["sha256"] = sha256;
    save_hub_data_json(record_path(), record);
}

std::string text_field(const Json& record, const char* key) {
    if (!record.is_object()) return {};
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The cached copy of this very file, when the record says the cache holds it.
std::optional<std::string> cached_copy_of(const std::string& source) {
    // The cheap facts come first and the hash last, because hashing reads the whole source. Any
    // missing or differing fact gives nullopt, and the caller then caches the file afresh.
    const auto record = read_chihuahua_cache_record();
    if (!record || !record->is_object()) return std::nullopt;
    const std::string file = text_field(*record, "file");
    // The name comes from a file on disk, so only the two fixed cache names are accepted; another
    // value could point outside the cache folder.
    if (file != CHIHUAHUA_CACHE_ZIP_NAME && file != CHIHUAHUA_CACHE_EXE_NAME) return std::nullopt;
    const fs::path cached = to_path(get_chihuahua_cache_dir()) / file;
    const fs::path src = to_path(source);
    const Json size = record->value("size", Json());
    const Json mtime = record->value("mtime", Json());
    // A missing field arrives as null, and get<>() on a null would throw, so the types are tested
    // before the values are read.
    if (!size.is_number_integer() || !mtime.is_number_integer()) return std::nullopt;
    if (size.get<std::uintmax_t>() != size_of(src) || mtime.get<std::int64_t>() != mtime_ticks(src)) return std::nullopt;
    if (!path_is_file(cached) || size_of(cached) != size_of(src) || mtime_ticks(cached) != mtime_ticks(src))
        return std::nullopt;
    // The source and the cached file must be of one kind: an exe source with a ZIP on record gives
    // false != true and is refused.
    if (is_zip_name(source) != (file == CHIHUAHUA_CACHE_ZIP_NAME)) return std::nullopt;
    // The source is hashed and compared with the hash taken when the copy was made; the copy
    // itself is held to its size and time.
    if (!iequals(text_field(*record, "sha256"), sha256_file(source))) return std::nullopt;
    return normalize_path(path_utf8(cached));
}

// Finds the injector's exe in an unpacked ZIP, wherever it lies. With "Tool/chihuahua.exe" and
// "Tool/old/chihuahua.exe" the depths are 2 and 3, so the first wins; install_chihuahua_from_file
// then takes its folder as the package.
std::string package_exe_rel(const std::string& staged) {
    std::vector<std::string> found;
    for (const std::string& rel : list_all_files(staged)) {
        const std::vector<std::string> parts = split_path_components(rel);
        // Only the last path component is compared, and as a whole, so "my-chihuahua.exe" does not
        // count.
        if (!parts.empty() && iequals(parts.back(), CHIHUAHUA_EXE)) found.push_back(rel);
    }
    if (found.empty()) throw HubError("The Chihuahua ZIP did not contain chihuahua.exe.");
    const auto depth = [](const std::string& rel) { return split_path_components(rel).size(); };
    std::sort(found.begin(), found.end(), [&](const std::string& a, const std::string& b) {
        if (depth(a) != depth(b)) return depth(a) < depth(b);
        // Breaks ties between equal depths, so the choice doesn't hang on the order in which the
        // files were listed.
        return ascii_lower(a) < ascii_lower(b);
    });
    return found.front();
}

// Throws when the build lacks the licence text. Both installers call it before opening their
// transaction, so the game root is still untouched at that point.
std::string licence_payload() {
    const std::string payload = resource_path(CHIHUAHUA_LICENSE_PAYLOAD);
    if (!path_is_file(to_path(payload)))
        throw HubError(
            "The Chihuahua license payload was not found. Make sure the build includes "
            "Payload\\Chihuahua-License\\Chihuahua-License.txt.");
    return payload;
}

// The game's licence file holds the carried text. A small file: read whole.
bool licence_in_place(const std::string& payload, const std::string& target) {
    const fs::path t = to_path(target);
    // The size test spares two hashes when the files plainly differ, and a target that is no real
    // file counts as not in place.
    if (!is_real_file(t) || size_of(t) != size_of(to_path(payload))) return false;
    return sha256_file(target) == sha256_file(payload);
}

// A missing or non-text field gives nullopt, while an empty string is kept as a value, unlike in
// text_field, where both come out empty.
std::optional<std::string> optional_text(const std::optional<Json>& record, const char* key) {
    if (!record || !record->is_object()) return std::nullopt;
    const auto it = record->find(key);
    if (it == record->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

std::string chihuahua_release_page() { return address_url(CHIHUAHUA_RELEASE_ADDRESS); }

std::string chihuahua_page_missing_message() {
    return unset_address_message("the Chihuahua injector release page",
                                 "If you have the Chihuahua ZIP (with chihuahua.exe) from elsewhere, put it in your "
                                 "Downloads folder and use the next step to detect it, or pick the file there.");
}

std::string chihuahua_page_unset_log(std::string_view who) {
    return std::string(who) +
           ": This build has no address for the Chihuahua injector release page yet; detect a Chihuahua ZIP you "
           "got elsewhere with the next step.";
}

// ---------------------------------------------------------------- cache

std::string get_chihuahua_cache_dir() {
    const std::string dir = normalize_path(path_utf8(join_relative(to_path(app_data_dir()), CHIHUAHUA_CACHE_FOLDER_NAME)));
    // Asking for the path also makes the folder, so even a plain query such as
    // is_chihuahua_cache_path creates it.
    make_hub_data_dirs(dir);
    return dir;
}

std::pair<std::string, std::string> get_chihuahua_cache_candidates() {
    const fs::path dir = to_path(get_chihuahua_cache_dir());
    // The order matters: callers unpack the pair by position, ZIP first and exe second.
    return {normalize_path(path_utf8(dir / CHIHUAHUA_CACHE_ZIP_NAME)),
            normalize_path(path_utf8(dir / CHIHUAHUA_CACHE_EXE_NAME))};
}

bool is_chihuahua_cache_path(const std::string& path) {
    if (path.empty()) return false;
    try {
        const std::string cache = get_chihuahua_cache_dir();
        const std::string p = normalize_path(path);
        if (iequals(p, cache)) return true;
        // The separator is added so that a sibling folder whose name merely begins like the cache
        // folder's is not taken for part of it.
        const std::string prefix = cache + std::string(1, char(fs::path::preferred_separator));
        return istarts_with(p, prefix);
    } catch (...) {
        return false;
    }
}

// Checks the ZIP before the exe and returns the first that passes. With clear_invalid set, a
// candidate that fails is deleted on the way; a failed deletion is ignored, as the file will be
// judged again next time.
std::optional<std::string> get_valid_cached_chihuahua_source(bool clear_invalid) {
    try {
        const auto [zip, exe] = get_chihuahua_cache_candidates();
        for (const std::string& candidate : {zip, exe}) {
            if (!path_exists(to_path(candidate))) continue;
            if (looks_like_chihuahua_download(candidate).ok) return candidate;
            if (clear_invalid) {
                std::error_code ec;
                remove_one_path(candidate, ec);
            }
        }
    } catch (...) {
        note_ignored_failure();
    }
    return std::nullopt;
}

// Not a pure question: it clears invalid cached files while looking.
bool chihuahua_cache_available() { return get_valid_cached_chihuahua_source(true).has_value(); }

// Copies the source into a new staging folder inside the cache, checks and hashes the copy there,
// and only then renames it to its final name. A copy that is cut short or fails its check
// therefore never gets the name the getters look for.
std::string cache_chihuahua_source(const std::string& source_path) {
    const ValidationResult check = looks_like_chihuahua_download(source_path);
    if (!check.ok) throw HubError(check.reason);
    const std::string source = normalize_path(source_path);
    // A file already in the cache is its own cached copy; going on would copy it onto itself.
    if (is_chihuahua_cache_path(source)) return source;

    const fs::path cache = to_path(get_chihuahua_cache_dir());
    const auto [zip_target, exe_target] = get_chihuahua_cache_candidates();
    const bool zip = is_zip_name(source);
    const std::string target = zip ? zip_target : exe_target;
    const std::string other = zip ? exe_target : zip_target;

    std::random_device rd;
    fs::path staging;
    // Tries up to 50 random names and stops at the first folder it could newly make, so two runs
    // don't share a staging folder.
    for (int i = 0; i < 50 && staging.empty(); ++i) {
        const fs::path p = cache / (std::string(CHIHUAHUA_CACHE_STAGING_PREFIX) + std::to_string(rd()));
        if (make_new_hub_data_dir(path_utf8(p))) staging = p;
    }
    if (staging.empty()) throw HubError("The Chihuahua cache folder could not be prepared.");
    std::string sha;
    try {
        // The copy gets its final name already here, because the check below judges the name as
        // well as the contents.
        const fs::path copy = staging / to_path(file_name_of(target));
        copy_into_hub_data(source, path_utf8(copy));
        const ValidationResult cached = looks_like_chihuahua_download(path_utf8(copy));
        if (!cached.ok) throw HubError("The Chihuahua cache copy failed validation: " + cached.reason);
        // Hashes the staged copy rather than the source, so the record describes the very bytes
        // that passed the check.
        sha = sha256_file(path_utf8(copy));
        try {
            rename_in_hub_data(path_utf8(copy), target);
        } catch (const HubError& e) {
            throw HubError(std::string("The Chihuahua cache copy could not be stored: ") + e.what());
        }
    } catch (...) {
        // The staging folder goes on failure too, and the rethrow keeps the first error for the
        // caller.
        remove_quietly(staging);
        throw;
    }
    remove_quietly(staging);
    // Only one kind may stay. After caching a new exe, an older ZIP left here would still be
    // returned by get_valid_cached_chihuahua_source, which tries the ZIP first.
    if (!same_path(other, target)) {
        std::error_code rm;
        if (path_exists(to_path(other))) remove_one_path(other, rm);
    }
    try {
        write_cache_record(source, target, sha);
    } catch (...) {
        // Without the record the next getter copies again; the cached copy itself is whole.
        note_ignored_failure();
    }
    return target;
}

ChihuahuaFileFacts chihuahua_file_facts(const std::string& path) { return file_facts(path, file_name_of(path)); }

std::optional<Json> read_chihuahua_cache_record() {
    try {
        return read_json_file(record_path());
    } catch (...) {
        return std::nullopt;
    }
}

// Prefers the remembered file, through its cached copy where possible, and falls back to whatever
// valid copy the cache holds. clear_saved is set only when a path was given and no longer leads to
// a usable download; a path may still be returned along with it.
SavedChihuahuaSource get_saved_chihuahua_source(const std::optional<std::string>& saved_path) {
    SavedChihuahuaSource out;
    if (saved_path && !saved_path->empty()) {
        std::string saved;
        try {
            saved = normalize_path(*saved_path);
        } catch (...) {
            note_ignored_failure();
        }
        if (!saved.empty() && path_is_file(to_path(saved)) && looks_like_chihuahua_download(saved).ok) {
            try {
                if (auto cached = cached_copy_of(saved)) {
                    out.path = *cached;
                    return out;
                }
                out.path = cache_chihuahua_source(saved);
            } catch (...) {
                // Hashing or caching failed, but the saved file itself has passed its check, so it
                // is used where it lies.
                out.path = saved;
            }
            return out;
        }
        out.clear_saved = true;
    }
    out.path = get_valid_cached_chihuahua_source(true);
    return out;
}

// ---------------------------------------------------------------- step texts

std::string renumber_chihuahua_step_text(const std::string& text) {
    using std::regex;
    // Applied in order. "Step 5/5" becomes "Step 3/3", while "Step 3/5" and "Step 4/5" have no
    // rule and stay. The icase rules write "Step" whatever the input's case, so "STEP 5:" turns
    // into "Step 3:" before the last rule, which keeps capitals, sees the text.
    static const std::pair<regex, const char*> rules[] = {
        {regex(R"(\bStep 1/5\b)", regex::icase), "Step 1/3"},
        {regex(R"(\bStep 2/5\b)", regex::icase), "Step 2/3"},
        {regex(R"(\bStep 5/5\b)", regex::icase), "Step 3/3"},
        {regex(R"(\bStep 5:)", regex::icase), "Step 3:"},
        {regex(R"(\bSTEP 5\b)"), "STEP 3"},
    };
    std::string out = text;
    for (const auto& [pattern, replacement] : rules) out = std::regex_replace(out, pattern, replacement);
    return out;
}

bool chihuahua_steps_renumbered(const std::optional<std::string>& game_key) {
    if (!game_key) return false;
    const UevrComponentValues* row = find_uevr_component(*game_key);
    // The cache is asked last because that reads files and may delete an invalid one; a game
    // without these steps never gets that far.
    return row && row->chihuahua_steps && chihuahua_cache_available();
}

std::string adjust_chihuahua_step_text(const std::string& text, const std::optional<std::string>& game_key) {
    return chihuahua_steps_renumbered(game_key) ? renumber_chihuahua_step_text(text) : text;
}

// Replaces the closing note of popup with the one from install_popup. "Found.\n\nNext step: click
// Step 2" with an install text ending in "Next step: click Step 5 to play" gives "Found.\n\nNext
// step: click Step 3 to play". If install_popup has no such note, popup is returned unchanged.
std::string chihuahua_cached_next_step(const std::string& popup, const std::string& install_popup) {
    static const std::string NOTE = "Next step: ";
    const std::size_t install_at = install_popup.rfind(NOTE);
    if (install_at == std::string::npos) return popup;
    std::string install = install_popup.substr(install_at);
    const std::string unnumbered = NOTE + "click Step 5 ";
    // rfind with position 0 is a prefix test: only a note that opens with exactly this wording is
    // renumbered.
    if (install.rfind(unnumbered, 0) == 0) install.replace(0, unnumbered.size(), NOTE + "click Step 3 ");
    const std::size_t own_at = popup.rfind("\n\n" + NOTE);
    if (own_at == std::string::npos) return popup + "\n\n" + install;
    // The 2 keeps the two line breaks found before the old note, so the new one starts after the
    // same blank line.
    return popup.substr(0, own_at + 2) + install;
}

// ---------------------------------------------------------------- downloads

ValidationResult looks_like_chihuahua_download(const std::string& path) {
    // Goes from cheap to costly: existence, then name, then the ZIP's contents. An exe is accepted
    // by its name alone, and a failure while reading becomes a reason in the result instead of an
    // exception.
    try {
        if (path.empty() || !path_is_file(to_path(path))) return {false, "The selected Chihuahua file was not found."};
        const std::string name = file_name_of(path);
        if (iequals(name, CHIHUAHUA_EXE)) return {true, {}};
        if (!is_zip_name(name)) return {false, "The Chihuahua file must be chihuahua.exe or a Chihuahua ZIP."};
        // The folder may supply the word too: "Chihuahua\release.zip" passes this test although
        // the file name lacks it.
        if (ascii_lower(name).find("chihuahua") == std::string::npos &&
            ascii_lower(path).find("chihuahua") == std::string::npos)
            return {false, "That ZIP does not look like a Chihuahua release download."};
        return zip_holds_files(path, {CHIHUAHUA_EXE}, "The Chihuahua ZIP could not be read: ",
                               "The Chihuahua ZIP did not contain chihuahua.exe.");
    } catch (const std::exception& e) {
        return {false, std::string("The Chihuahua ZIP could not be read: ") + e.what()};
    }
}

std::optional<std::string> find_downloaded_chihuahua_file(const std::vector<std::string>& search_dirs) {
    return find_recent_file_in_dirs(
        [](const std::string& name, const std::string&) {
            // Narrower than looks_like_chihuahua_download: a ZIP needs the word in its own name,
            // since the folder is not considered in this search.
            return iequals(name, CHIHUAHUA_EXE) ||
                   (is_zip_name(name) && ascii_lower(name).find("chihuahua") != std::string::npos);
        },
        search_dirs);
}

std::string chihuahua_install_confirmation_text(const ChihuahuaFileFacts& facts) {
    const std::string head = std::string("The Hub has no published checksum for Chihuahua ") + CHIHUAHUA_RELEASE_TAG;
    // Only the name and size can be compared with the release page, and without its address
    // there is no page to point to.
    const std::string advice =
        chihuahua_release_page().empty()
            ? head + ", and this build has no address for its release page to compare this file with. Install it "
                     "only if you trust where you got it."
            : head + ". Install it only if you downloaded this file yourself from the Chihuahua release page and its "
                     "name and size match what that page shows.";
    return unchecked_file_question(facts, advice, "Chihuahua file");
}

// Reads the facts from the file first. If that fails, the error becomes the text itself, so the
// caller has something to show.
std::string chihuahua_install_confirmation_text(const std::string& path) {
    try {
        return chihuahua_install_confirmation_text(chihuahua_file_facts(path));
    } catch (const std::exception& e) {
        return std::string("The Chihuahua file could not be read: ") + e.what();
    }
}

// ---------------------------------------------------------------- game root

std::string copy_chihuahua_license_to_game_root(const std::string& game_root) {
    if (!validate_chihuahua_game_root(game_root)) throw HubError(CHIHUAHUA_INVALID_ROOT_MESSAGE);
    const std::string payload = licence_payload();
    const std::string root = normalize_path(game_root);
    const std::string target = path_utf8(to_path(root) / CHIHUAHUA_LICENSE_FILE);
    // The install put it there: a launch of a set-up game writes nothing.
    if (licence_in_place(payload, target)) return target;
    // With the injector's restore point the licence joins it. Without one (an injector an
    // earlier version put in) it gets its own, so the injector stays unrecorded and is still
    // listed before its removal.
    const bool joined = manifest_exists(root, CHIHUAHUA_COMPONENT_KEY);
    // Key and label must follow the same choice. remove_chihuahua_files restores both keys, so the
    // licence is taken back whichever one recorded it.
    InstallTransaction tx(root, joined ? CHIHUAHUA_COMPONENT_KEY : CHIHUAHUA_LICENSE_COMPONENT_KEY,
                          {joined ? CHIHUAHUA_COMPONENT_LABEL : CHIHUAHUA_LICENSE_COMPONENT_LABEL,
                           chihuahua_game_key_of_root(root)});
    tx.copy_file(payload, CHIHUAHUA_LICENSE_FILE);
    tx.commit();
    return target;
}

Json ChihuahuaInstallResult::to_json() const {
    Json out = Json::object();
    // Absent names are written as null, so these keys are present in every result.
    out["release_name"] = release_name ? Json(*release_name) : Json();
    out["tag_name"] = tag_name ? Json(*tag_name) : Json();
    out["asset_name"] = asset_name;
    out["downloaded"] = downloaded;
    out["installed_exe"] = installed_exe;
    out["installed_license"] = installed_license;
    out["manual_source"] = manual_source;
    out["cached_source"] = cached_source;
    out["size"] = size;
    out["sha256"] = sha256;
    return out;
}

// The checks, the caching and the licence lookup all come before the transaction opens, so a
// failure in any of them leaves the game root as it was.
ChihuahuaInstallResult install_chihuahua_from_file(const std::string& game_root, const std::string& source_path,
                                                   const std::optional<Json>& release,
                                                   const std::optional<Json>& asset, bool keep_source,
                                                   const std::function<void()>& within) {
    if (!validate_chihuahua_game_root(game_root)) throw HubError(CHIHUAHUA_INVALID_ROOT_MESSAGE);
    const ValidationResult check = looks_like_chihuahua_download(source_path);
    if (!check.ok) throw HubError(check.reason);
    const std::string source = normalize_path(source_path);
    const std::string root = normalize_path(game_root);
    // Not guarded, unlike in get_saved_chihuahua_source: if the file can't be cached, the install
    // stops here.
    const std::string cached = cache_chihuahua_source(source);
    const ChihuahuaFileFacts facts = chihuahua_file_facts(source);
    const std::string licence = licence_payload();

    InstallTransaction tx(root, CHIHUAHUA_COMPONENT_KEY, {CHIHUAHUA_COMPONENT_LABEL, chihuahua_game_key_of_root(root)});
    std::string exe_rel = CHIHUAHUA_EXE;
    if (is_zip_name(source)) {
        const std::string staged = tx.stage_archive(source, "chihuahua_package");
        const std::string found = package_exe_rel(staged);
        // The exe's own folder is what gets copied. For "Release/chihuahua.exe" the contents of
        // "Release" land directly in the game root, and whatever lies beside "Release" in the ZIP
        // is left out.
        const fs::path package = to_path(staged) / to_path(found).parent_path();
        // Keeps the spelling found in the ZIP for the check after the commit.
        exe_rel = path_utf8(to_path(found).filename());
        tx.copy_tree(path_utf8(package));
    } else {
        // A bare exe is stored under the fixed name, however the source spells it.
        tx.copy_file(source, CHIHUAHUA_EXE);
    }
    tx.copy_file(licence, CHIHUAHUA_LICENSE_FILE);

    ChihuahuaInstallResult result;
    result.release_name = optional_text(release, "name");
    // Without release data the tag is the one this build names. Release data that lacks a tag
    // gives nullopt instead, which the manifest records as an empty string.
    result.tag_name = release ? optional_text(release, "tag_name") : std::optional<std::string>(CHIHUAHUA_RELEASE_TAG);
    result.asset_name = optional_text(asset, "name").value_or(file_name_of(source));
    result.downloaded = source;
    result.installed_exe = path_utf8(to_path(root) / CHIHUAHUA_EXE);
    result.installed_license = path_utf8(to_path(root) / CHIHUAHUA_LICENSE_FILE);
    result.manual_source = keep_source;
    result.cached_source = cached;
    result.size = facts.size;
    result.sha256 = facts.sha256;

    InstallTransaction::CommitOptions options;
    // Captures result and facts by reference, so both must be filled in before the commit and
    // outlive it.
    options.fill_manifest = [&](Json& manifest) {
        manifest["chihuahua"] = {{"asset_name", result.asset_name},
                                 {"size", facts.size},
                                 {"sha256", facts.sha256},
                                 {"release_tag", result.tag_name.value_or("")}};
    };
    options.then = within;
    tx.commit(options);
    result.held = tx.held_files();
    // Looks at the disk once the commit is done: what counts is that the exe is there now, not
    // that copying it raised no error.
    if (!path_is_file(to_path(root) / to_path(exe_rel)))
        throw HubError("Chihuahua downloaded/extracted, but chihuahua.exe was not found in the selected game root.");
    return result;
}

namespace {

// Puts back what one restore point of the injector's holds; lists the files it had added.
void restore_chihuahua_component(const std::string& game_root, const char* key, std::vector<std::string>& removed_items,
                                 std::vector<std::string>& failed_items, std::vector<KeptFile>* kept,
                                 std::vector<HeldFile>* held) {
    try {
        // Without a restore point under this key there is nothing to put back, and that is no
        // failure.
        if (game_root.empty() || !manifest_exists(game_root, key)) return;
        const std::string root = normalize_path(game_root);
        // Loaded before the restore, because the list of added files is needed afterwards to tell
        // which of them are gone.
        const Json manifest = load_json_file(get_restore_manifest_path(root, key), Json::object());
        std::vector<std::string> created;
        if (manifest.is_object() && manifest.contains("new_files") && manifest["new_files"].is_array())
            for (const Json& rel : manifest["new_files"])
                if (rel.is_string()) created.push_back(safe_join_relative(root, rel.get<std::string>()));
        try {
            const Json done = restore_component(root, key);
            for (std::string& item : restore_cleanup_left_items(done)) failed_items.push_back(std::move(item));
            std::vector<KeptFile> kept_now = restore_kept(done);
            // Must run before the loop below moves the entries out of kept_now, since their copy
            // paths are compared here.
            if (held) take_restore_held(done, kept_now, *held);
            if (kept)
                for (KeptFile& k : kept_now) kept->push_back(std::move(k));
        } catch (const RestoreIncompleteError& e) {
            // An incomplete restore adds its failures and carries on, so the files that did go are
            // still reported below.
            for (const std::string& f : e.failures()) failed_items.push_back(path_utf8(to_path(root) / to_path(f)));
        }
        // Judged by the disk, not by the restore's answer: an added file that no longer exists
        // counts as removed, even if it was already missing beforehand.
        for (const std::string& path : created)
            if (!path.empty() && !path_exists(to_path(path))) removed_items.push_back(path);
    } catch (const std::exception& e) {
        // The error becomes one list entry instead of leaving the function, so trouble with the
        // licence's restore point doesn't keep the injector's from being tried.
        failed_items.push_back(game_root + " (" + e.what() + ")");
    }
}

}  // namespace

// Appends to the caller's lists without clearing them, so results from several game roots can be
// gathered in one set. kept and held may be null when the caller doesn't want them.
void remove_chihuahua_files(const std::string& game_root, std::vector<std::string>& removed_items,
                            std::vector<std::string>& failed_items, std::vector<KeptFile>* kept,
                            std::vector<HeldFile>* held) {
    // The licence a launch put back on its own first: newest first, as every restore.
    restore_chihuahua_component(game_root, CHIHUAHUA_LICENSE_COMPONENT_KEY, removed_items, failed_items, kept, held);
    restore_chihuahua_component(game_root, CHIHUAHUA_COMPONENT_KEY, removed_items, failed_items, kept, held);
}

void take_restore_held(const Json& restore_answer, const std::vector<KeptFile>& kept, std::vector<HeldFile>& held) {
    for (HeldFile& h : restore_held(restore_answer)) {
        // An empty copy path matches nothing, so entries without a copy are always passed on.
        const auto same_copy = [&](const std::string& copy) { return !copy.empty() && same_path(copy, h.copy); };
        // Since held grows during the loop, repeats within one answer are dropped too: with A
        // already in kept and an answer of A, B, B, only a single B is added.
        if (std::any_of(kept.begin(), kept.end(), [&](const KeptFile& k) { return same_copy(k.copy); }) ||
            std::any_of(held.begin(), held.end(), [&](const HeldFile& o) { return same_copy(o.copy); }))
            continue;
        held.push_back(std::move(h));
    }
}

}  // namespace hub
