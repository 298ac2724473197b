/*
 * Checks, installs and removes the Ready or Not VR pak, then words the result for the user. The
 * archive check and the install share one search for the pak entry, so an accepted archive is
 * judged by the same rule that picks what is copied. The install writes under RON_VRO_COMPONENT,
 * and the removal looks for that component's record: with one it restores, without one it deletes
 * only on consent. The removal's flags then decide which closing words apply.
 */
#include "lanes/dedicated/ron_vro.h"

#include <algorithm>
#include <system_error>

#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/install_transaction.h"
#include "core/json_file.h"
#include "core/kit_removal.h"
#include "core/unrecorded_removal.h"
#include "core/mod_files.h"
#include "core/registry.h"
#include "core/restore_point.h"
#include "core/zip_archive.h"
#include "lanes/dedicated/alien_zip.h"
#include "lanes/dedicated/dedicated_detect.h"
#include "lanes/dedicated/dedicated_probes.h"

namespace hub {
namespace {

// Matches on the last name component alone, so the pak may sit in a subfolder of the archive. The
// answer is the entry's full name as the archive spells it, which the install needs to pick out
// the same entry and find its staged copy.
std::string find_pak(const ZipArchive& zip) {
    for (const ZipMember& m : zip.members()) {
        if (m.is_dir) continue;
        const std::vector<std::string> parts = zip_name_parts(m.name);
        if (!parts.empty() && parts.back() == ascii_lower(RON_EXPECTED_PAK)) return m.name;
    }
    return {};
}

}  // namespace

std::string ron_vro_nexus_url() {
    const Json& extra = get_game_profile("RON").extra;
    return extra.value("vro_url", address_url("ron_vro_mod_page"));
}

std::string find_ron_pak_member(const std::string& zip_path) { return find_pak(ZipArchive(zip_path)); }

std::string validate_ron_vro_zip(const std::string& path) {
    require_zip_file_path(path, "Select the Ready or Not VRO .zip downloaded from the Nexus page.");
    // Only the start of the name counts, letter case ignored, so a browser's second download such
    // as "pakchunk98-VR_OR_NOT (1).zip" still passes.
    if (!istarts_with(path_utf8(to_path(path).filename()), RON_ZIP_PREFIX))
        throw HubError(std::string("That ZIP does not match the expected Ready or Not VRO filename pattern.\n\n"
                                   "Expected the ZIP filename to start with: ") + RON_ZIP_PREFIX);
    std::string member;
    try {
        // A broken archive becomes a HubError with words for the user. Other exceptions pass
        // through unchanged.
        member = find_pak(ZipArchive(path));
    } catch (const ZipOpenError&) {
        throw HubError("The selected Ready or Not VRO file is not a valid ZIP.");
    }
    if (member.empty())
        throw HubError(std::string("That ZIP does not contain the expected pak file: ") + RON_EXPECTED_PAK);
    return normalize_path(path);
}

// Uses the same validator as the install, so a ZIP found here has met the same name and content
// tests.
std::optional<std::string> find_downloaded_ron_vro_zip() {
    return find_downloaded_zip_by_validator(validate_ron_vro_zip);
}

RonPakInstall install_ron_vro_zip(const std::string& zip_path, const std::string& game_root) {
    // The check runs again here although the ZIP was checked when it was chosen: the file may have
    // been moved or replaced in between.
    const std::string zip_file = validate_ron_vro_zip(zip_path);
    if (!validate_ron_root(game_root)) throw HubError("Ready or Not is not detected or the game folder is invalid.");
    const std::string root = normalize_path(game_root);
    const std::string member = find_ron_pak_member(zip_file);
    if (member.empty())
        throw HubError(std::string("The selected ZIP no longer contains ") + RON_EXPECTED_PAK + ".");

    RonPakInstall out;
    out.pak_path = get_ron_vro_pak_path(root);
    // Must be read before the transaction, because after the commit a pak stands at this path in
    // either case.
    out.overwrote = path_is_file(to_path(out.pak_path));
    InstallTransaction tx(root, RON_VRO_COMPONENT, {"Ready or Not VRO", "RON"});
    ZipExtractOptions only;
    // Stages the one entry found above, compared by its exact archive name; a readme or other
    // extra in the ZIP is not extracted.
    only.select = [&](const ZipMember& m) { return m.name == member; };
    const std::string staged = tx.stage_archive(zip_file, "vro", only);
    // The target name is fixed, whatever folder or letter case the archive uses:
    // "mod/pakchunk98-vr_or_not_p.pak" still lands in the Paks folder under the spelling of
    // RON_EXPECTED_PAK.
    tx.copy_file(safe_join_relative(staged, member), std::string(RON_PAKS_DIR) + "\\" + RON_EXPECTED_PAK);
    tx.commit();
    out.held = tx.held_files();
    // Looks at the disk after the commit, so a result is returned only when the pak is really
    // there.
    if (!path_is_file(to_path(out.pak_path))) throw HubError("The Ready or Not VRO pak did not copy successfully.");
    return out;
}

std::string ron_unrecorded_pak(const std::string& game_root) {
    const std::string root = normalize_path(game_root);
    const std::string pak = get_ron_vro_pak_path(root);
    // A missing pak and a pak covered by a record both answer "": in neither case is there
    // anything to ask the user about.
    if (pak.empty() || !path_is_file(to_path(pak)) || manifest_exists(root, RON_VRO_COMPONENT)) return {};
    // The pak a restore put back (the one from before the install) is no pak without a record.
    if (without_names_kept_for_the_game(root, {pak}).empty()) return {};
    return pak;
}

RonPakRemoval remove_ron_vro_pak(const std::string& game_root, const UnrecordedConsent& consent) {
    const std::string root = normalize_path(game_root);
    const std::string pak = get_ron_vro_pak_path(root);
    const std::string rel = std::string(RON_PAKS_DIR) + "\\" + RON_EXPECTED_PAK;
    RonPakRemoval out;
    out.outcome.store_folder = root;
    // Has to be built before anything is changed, since gone() and put_back() report against the
    // state it saw here.
    const RemovalWitness witness(root, {rel});
    // Read before the restore: whether a pak stood at the name before the hub's first install
    // (the record's first copies; a copy held since, of a pak put in later, is not one).
    bool had_first_pak = false;
    const Json record = load_json_file(get_restore_manifest_path(root, RON_VRO_COMPONENT), Json::object());
    // Either list can name the first pak. A missing record loads as an empty object, and a record
    // that is no object, or a field that is no array, is skipped and leaves had_first_pak false.
    for (const char* field : {"overwritten_files", "removed_files"})
        if (const auto it = record.is_object() ? record.find(field) : record.end(); it != record.end() && it->is_array())
            for (const Json& listed : *it)
                if (listed.is_string() && same_path(listed.get<std::string>(), rel)) had_first_pak = true;
    // True means a record existed and the restore handled the pak, so this branch returns and
    // consent is never looked at. False leads on to the path for a pak without a record.
    if (restore_component_if_present(root, RON_VRO_COMPONENT, &out.cleanup_left, &out.outcome.kept,
                                     &out.outcome.held)) {
        out.outcome.removed = witness.gone();
        out.outcome.put_back = witness.put_back({rel});
        out.pak_stays = !pak.empty() && path_is_file(to_path(pak));
        // Where the pak from before the first install is held, another copy went back in its place
        // (the one found changed at a later install, after the game's update).
        out.first_pak_held = had_first_pak && std::any_of(out.outcome.held.begin(), out.outcome.held.end(),
                                                          [&](const HeldFile& h) {
                                                              return h.kind == HeldKind::BeforeFirstInstall &&
                                                                     same_path(h.path, pak);
                                                          });
        // Four facts must agree. With a first pak recorded but the current pak kept because it
        // changed, outcome.kept is not empty, so the answer stays false even though a pak stands
        // at the name.
        out.first_pak_back =
            had_first_pak && !out.first_pak_held && !out.outcome.put_back.empty() && out.outcome.kept.empty();
        return out;
    }
    // No record and no pak: the outcome goes back empty apart from its store folder.
    if (pak.empty() || !path_is_file(to_path(pak))) return out;
    // The pak from before the install a restore put back stays, whatever the consent names.
    if (without_names_kept_for_the_game(root, {pak}).empty()) {
        // Both flags are set together so that ron_removal_words passes over its "still in the
        // game" branch and says that the earlier pak is back.
        out.pak_stays = out.first_pak_back = true;
        return out;
    }
    // No record of the hub's says it put this pak there: it goes only on the user's word.
    if (!consent.agrees_to(pak)) {
        // This list is what makes ron_removal_words choose its first branch, the pak left as the
        // user chose.
        out.outcome.left_unrecorded.push_back(pak);
        out.pak_stays = true;
        return out;
    }
    std::error_code ec;
    kit_remove_path(pak, ec);
    if (ec) throw HubError("The file " + pak + " could not be removed (" + ec.message() + ").");
    out.outcome.removed = witness.gone();
    // Read from the disk again instead of assumed from the deletion's success.
    out.pak_stays = path_is_file(to_path(pak));
    return out;
}

// The order of the tests matters. A pak left without a record and a kept pak both have pak_stays
// true and first_pak_back false, so they would also match the third test; they must be caught
// before it, or the user would be told that a restore put a pak back.
RonRemovalWords ron_removal_words(const RonPakRemoval& done) {
    const RemovalOutcome& outcome = done.outcome;
    const std::string left = restore_cleanup_left_note(done.cleanup_left);
    const std::string held = held_files_note(outcome.held);
    // Shared by the three branches where a VRO pak stays in the game. It tells the user to delete
    // the pak first and then take out the launch option.
    const std::string delete_it =
        "\n\nIf you no longer want VR in Ready or Not, delete that pak yourself, then open Steam > Ready or Not > "
        "Properties > General > Launch Options and remove the VR launch option you pasted earlier.";
    RonRemovalWords w;
    if (!outcome.left_unrecorded.empty()) {
        w.status = "Ready or Not VRO pak kept";
        w.log = {"RON: Full mod uninstall finished. Left pakchunk98-VR_OR_NOT_P.pak in the game, as you chose: the "
                 "Hub has no record of installing it."};
        w.message = "The Hub left the pak pakchunk98-VR_OR_NOT_P.pak in the game, as you chose: it has no record of "
                    "installing it." + delete_it + left;
        w.heading = "Ready or Not VRO Pak Kept";
        return w;
    }
    if (!outcome.kept.empty()) {
        // Why it stays is the kept note's: a changed pak, or one whose copy was deleted by hand.
        const bool changed = any_changed(outcome.kept);
        w.status = "Ready or Not VRO pak kept";
        w.log = {changed ? "RON: Full mod uninstall finished. Kept pakchunk98-VR_OR_NOT_P.pak: it changed since the Hub "
                           "installed it."
                         : "RON: Full mod uninstall finished. Left pakchunk98-VR_OR_NOT_P.pak as it is."};
        for (std::string& line : kept_files_log_lines(outcome.kept, outcome.store_folder)) w.log.push_back(std::move(line));
        for (std::string& line : held_files_log_lines(outcome.held)) w.log.push_back(std::move(line));
        w.message = std::string(changed ? "The Hub kept the Ready or Not VRO pak, pakchunk98-VR_OR_NOT_P.pak: it changed "
                                          "since the Hub installed it, so it is still in the game."
                                        : "The Hub left the Ready or Not VRO pak, pakchunk98-VR_OR_NOT_P.pak, as it is, "
                                          "so it is still in the game.") +
                    kept_files_note(outcome.kept, outcome.store_folder) +
                    left + delete_it + held;
        w.heading = "Ready or Not VRO Pak Kept";
        return w;
    }
    // When the pak from before the first install is back, pak_stays is true too; the second
    // condition sends that case to the last branch, which has its own words for it.
    if (done.pak_stays && !done.first_pak_back) {
        // The restore put back a pak that came after the hub's first install (one put in by
        // hand): the hub's pak is gone, but a VRO pak stays and the game loads it.
        w.status = "Ready or Not VRO pak still in the game";
        w.log = {"RON: Full mod uninstall finished. Removed the Hub's pakchunk98-VR_OR_NOT_P.pak, and put back the "
                 "pak that stood there before the Hub's latest install: a VRO pak is still in the game."};
        for (std::string& line : held_files_log_lines(outcome.held)) w.log.push_back(std::move(line));
        w.message = std::string("The Hub removed the Ready or Not VRO pak it installed and put back the pak that "
                                "stood at pakchunk98-VR_OR_NOT_P.pak before its latest install. ") +
                    (done.first_pak_held ? "This one came later, and Ready or Not still loads it. The pak that was "
                                           "there before the Hub's first install is not back: the Hub keeps it, "
                                           "named below."
                                         : "No pak stood there before the Hub's first install, so this one came "
                                           "later, and Ready or Not still loads it.") +
                    left + delete_it + held;
        w.heading = "Ready or Not VRO Pak Still in the Game";
        return w;
    }
    const std::string launch_options =
        "\n\n**Important:**\nThe Hub cannot safely remove Steam launch options for you. Open Steam > Ready or Not > "
        "Properties > General > Launch Options and remove the VR launch option you pasted earlier.";
    w.status = "Ready or Not VRO removed";
    w.log = {done.first_pak_back ? "RON: Full mod uninstall complete. Put back the pakchunk98-VR_OR_NOT_P.pak that was "
                                   "there before the install."
                                 : "RON: Full mod uninstall complete. Removed pakchunk98-VR_OR_NOT_P.pak."};
    for (std::string& line : held_files_log_lines(outcome.held)) w.log.push_back(std::move(line));
    w.message = (done.first_pak_back ? "Ready or Not VRO was removed. The pak that was there before the install is back."
                                     : "Ready or Not VRO was removed.") +
                left + launch_options + held;
    w.heading = "Remove Ready or Not Launch Options";
    // Set on this branch alone; the earlier ones return with the default false.
    w.warning = true;
    return w;
}

}  // namespace hub
