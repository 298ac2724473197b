#include "core/work_journal.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <system_error>

#include "core/app_paths.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/hub_data_file.h"
#include "core/hub_instance_lock.h"
#include "core/hub_owned_folder.h"
#include "core/ignored_failure.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/restore_point.h"
#include "core/restore_point_internal.h"
#include "core/text_block_edit.h"
#include "core/text_file.h"
#include "core/unrecorded_removal.h"
#include "core/write_guard.h"
#include "platform/platform.h"
#include "core/writers/json_file.h"
#include "core/writers/mod_files.h"

namespace hub {
namespace {

constexpr const char* JOURNAL_DIR_NAME = "journal";
constexpr const char* JOURNAL_ENTRY_EXTENSION = ".json";

constexpr const char* KIND_REMOVE = "remove";
constexpr const char* KIND_MOVED_ASIDE = "moved_aside";
constexpr const char* KIND_ONCE_EMPTY = "once_empty";
constexpr const char* KIND_RESTORE_POINTS = "restore_points";
constexpr const char* KIND_ABOUT = "about";
constexpr const char* KIND_RECORD_SAVES = "record_saves";
constexpr const char* KIND_READ_ONLY = "read_only_mark";
constexpr const char* KIND_NAMED = "named";
constexpr const char* KIND_POINTS_COPY = "restore_points_copy";
constexpr const char* KIND_TAKE_NEWER = "take_newer_version";
constexpr const char* KIND_CARRIED = "carried";
// Every kind the entry's save writes; the start-up pass leaves any other as a later version's.
// A new kind goes in here too, or its own entries are left unfinished.
constexpr const char* KNOWN_KINDS[] = {KIND_REMOVE, KIND_MOVED_ASIDE,  KIND_ONCE_EMPTY, KIND_RESTORE_POINTS,
                                       KIND_ABOUT,  KIND_RECORD_SAVES, KIND_READ_ONLY,  KIND_NAMED,
                                       KIND_POINTS_COPY, KIND_TAKE_NEWER, KIND_CARRIED};
bool journal_kind_known(const std::string& kind) {
    for (const char* k : KNOWN_KINDS)
        if (kind == k) return true;
    return false;
}

std::atomic<unsigned> g_journal_counter{0};

// The entries of operations under way in this process, which no finishing may touch.
std::mutex g_live_entries_mutex;
std::set<std::string> g_live_entries;

void set_journal_entry_live(const std::string& entry, bool live) {
    std::lock_guard<std::mutex> lock(g_live_entries_mutex);
    if (live)
        g_live_entries.insert(entry);
    else
        g_live_entries.erase(entry);
}

bool journal_entry_live(const std::string& entry) {
    std::lock_guard<std::mutex> lock(g_live_entries_mutex);
    return g_live_entries.count(entry) != 0;
}

bool journal_folder_empty(const std::string& path) {
    std::error_code ec;
    return is_real_folder(to_path(path)) && fs::is_empty(to_path(path), ec) && !ec;
}

// A name for the entry's file that no other operation of this or another run uses.
std::string new_entry_name(const std::string& operation) {
    std::string stem;
    for (const char c : operation)
        stem += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    if (stem.empty()) stem = "work";
    if (stem.size() > 40) stem.resize(40);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return stem + "-" + std::to_string(platform::process_id()) + "-" + std::to_string(ms) + "-" +
           std::to_string(g_journal_counter.fetch_add(1)) + JOURNAL_ENTRY_EXTENSION;
}

// `path` is `folder` or lies below it (compared as Windows does).
bool journal_path_within(const std::string& path, const std::string& folder) {
    if (path.empty() || folder.empty()) return false;
    for (fs::path up = plain_path(to_path(path)); !up.empty(); up = up.parent_path()) {
        if (same_path(path_utf8(up), folder)) return true;
        if (up == up.parent_path()) break;
    }
    return false;
}

// Read from the text as written: a path form may already have folded the parts away.
bool journal_has_dot_part(const std::string& path) {
    for (const std::string& part : split_path_components(path))
        if (part == "." || part == "..") return true;
    return false;
}

void check_full_path(const std::string& path) {
    if (path.empty() || !plain_path(to_path(path)).is_absolute())
        throw HubError("The hub can only record a full path for its work, not \"" + path + "\".");
}

void check_journaled_path(const std::string& path) {
    check_full_path(path);
    if (exists_no_follow(path))
        throw HubError("Something is already at " + path + ", so the hub did not use that name for its work.");
}

// What names a file or folder on its volume: "<volume>:<index>", then ":<size>" (a file's length
// when `with_size`, and always where the identity is not stable: its content is all that proves
// it then), then "@<birth>" where it is stable. "" when nothing was found.
std::string journal_identity_text(const platform::FileIdentity& id, bool with_size) {
    if (!id.found) return {};
    std::string text = std::to_string(id.volume) + ":" + std::to_string(id.index);
    if (!id.folder && (with_size || !id.stable)) text += ":" + std::to_string(id.size);
    if (id.stable) text += "@" + std::to_string(id.birth);
    return text;
}

// The same of what is at `path` now, read without following a link.
std::string journal_identity(const std::string& path, bool with_size) {
    return journal_identity_text(platform::file_identity(path), with_size);
}

struct RecordedIdentity {
    bool read = false;
    std::uint64_t volume = 0, index = 0;
    std::optional<std::uint64_t> size, birth;
};

RecordedIdentity parse_recorded_identity(const std::string& text) {
    RecordedIdentity r;
    const std::size_t at = text.find('@');
    std::vector<std::uint64_t> numbers;
    const auto number = [](const std::string& part, std::uint64_t& out) {
        if (part.empty() || part.size() > 20 || part.find_first_not_of("0123456789") != std::string::npos) return false;
        try {
            out = std::stoull(part);
        } catch (...) {
            return false;
        }
        return true;
    };
    const std::string head = text.substr(0, at);
    std::size_t start = 0;
    while (start <= head.size()) {
        const std::size_t colon = std::min(head.find(':', start), head.size());
        std::uint64_t n = 0;
        if (!number(head.substr(start, colon - start), n)) return r;
        numbers.push_back(n);
        start = colon + 1;
    }
    if (numbers.size() < 2 || numbers.size() > 3) return r;
    r.volume = numbers[0];
    r.index = numbers[1];
    if (numbers.size() == 3) r.size = numbers[2];
    if (at != std::string::npos) {
        std::uint64_t birth = 0;
        if (!number(text.substr(at + 1), birth)) return r;
        r.birth = birth;
    }
    r.read = true;
    return r;
}

// Whether `now` is the file `recorded` names. With a birth time recorded: the same volume, number
// and birth time (and size, when recorded). Without one (a file system whose numbers can come
// back, or an earlier build's record): a number proves nothing alone, so the same number and
// the content the record holds, its size; a record that holds no size proves nothing.
bool journal_identity_proves(const platform::FileIdentity& now, const std::string& recorded) {
    const RecordedIdentity r = parse_recorded_identity(recorded);
    if (!r.read || !now.found || now.volume != r.volume || now.index != r.index) return false;
    if (r.size && (now.folder || now.size != *r.size)) return false;
    if (r.birth) return now.stable && now.birth == *r.birth;
    return r.size.has_value();
}

bool journal_identity_matches(const std::string& path, const std::string& recorded) {
    return !recorded.empty() && journal_identity_proves(platform::file_identity(path), recorded);
}

// The proof of a folder by a file inside it: that file's path in it, identity with size and
// SHA-256. False, with nothing set, when it is no plain file or cannot be read.
bool journal_content_proof(const std::string& folder, const std::string& rel, std::string& file,
                           std::string& identity, std::string& sha256) {
    try {
        const fs::path at = joined_path(to_path(folder), rel);
        if (platform::is_link_path(path_utf8(at)) || !is_real_file(at)) return false;
        const std::string id = journal_identity(path_utf8(at), true);
        if (id.empty()) return false;
        sha256 = ascii_lower(sha256_file(path_utf8(at)));
        identity = id;
        file = rel;
        return true;
    } catch (...) {
        note_ignored_failure();
        return false;
    }
}

// In a made log's identity: what follows is the SHA-256 of the complete copy (note_filled).
constexpr const char* JOURNAL_FILLED_MARK = "#sha256:";

// Beside an entry: one line for each path its work made, appended as each is made.
constexpr const char* JOURNAL_MADE_EXTENSION = ".made";
std::string journal_made_log(const std::string& entry) { return entry + JOURNAL_MADE_EXTENSION; }

}  // namespace

std::string work_journal_dir() { return path_utf8(to_path(app_data_dir()) / JOURNAL_DIR_NAME); }

WorkJournal::WorkJournal(std::string operation, std::string game_key, std::vector<std::string> places)
    : operation_(std::move(operation)), game_key_(std::move(game_key)) {
    // A place that is no plain full path is not taken: every note inside it raises.
    for (const std::string& place : places)
        if (!place.empty() && plain_path(to_path(place)).is_absolute() && !journal_has_dot_part(place))
            places_.push_back(normalize_path(place));
}

// Every path noted lies in a place the operation was given: the start-up pass acts on nothing
// else. `may_be_above`: a folder made on the way down to a place counts too.
void WorkJournal::check_in_places(const std::string& path, bool may_be_above) const {
    check_full_path(path);
    const std::string p = normalize_path(path);
    for (const std::string& place : places_)
        if (journal_path_within(p, place) || (may_be_above && journal_path_within(place, p))) return;
    throw HubError("The hub's record of its work can only name paths inside " +
                   (places_.empty() ? std::string("the folder it was given") : places_.front()) + ", not " + path + ".");
}

void WorkJournal::FileClose::operator()(std::FILE* f) const {
    if (std::fclose(f) != 0) note_ignored_failure();
}

WorkJournal::~WorkJournal() {
    if (entry_path_.empty()) return;
    made_log_.reset();
    try {
        set_journal_entry_live(entry_path_, false);
        if (anything_left()) {  // the next start finishes it, as a clean-up left to it
            left_by_choice_ = true;
            save();
            return;
        }
        std::error_code ec;
        fs::remove(to_path(journal_made_log(entry_path_)), ec);  // first: the entry alone proves nothing made
        if (ec) note_ignored_failure();
        fs::remove(to_path(entry_path_), ec);
        if (ec) note_ignored_failure();
    } catch (...) {
        note_ignored_failure();
    }
}

bool WorkJournal::anything_left() const {
    return std::any_of(items_.begin(), items_.end(), [](const Item& i) {
        switch (i.kind) {
            case Kind::OnceEmpty: return journal_folder_empty(i.path);
            case Kind::RestorePoints:
            case Kind::RecordSaves:
            case Kind::Named:
            case Kind::PointsCopy:
            case Kind::About: return false;  // nothing of the work's own
            case Kind::ReadOnly:
                return !platform::file_is_read_only(i.path) && journal_identity_matches(i.path, i.identity);
            case Kind::TakeNewer: return journal_identity_matches(i.original, i.identity);
            default: return exists_no_follow(i.path);
        }
    });
}

void WorkJournal::note_created(const std::string& path, const std::string& will_hold) {
    if (will_hold.empty()) return note_created(std::vector<std::string>{path});
    check_journaled_path(path);
    check_in_places(path, false);
    const std::string identity = journal_identity(will_hold, false);
    if (identity.empty()) throw HubError(will_hold + " was not found.");
    Item item{Kind::Remove, path};
    item.identity = identity;
    items_.push_back(std::move(item));
    save();
}

void WorkJournal::note_created(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    for (const std::string& p : paths) {
        check_journaled_path(p);
        check_in_places(p, false);
    }
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    for (const std::string& p : paths) {
        Item item{Kind::Remove, p};
        item.made = true;
        item.noted_at = now > 0 ? std::uint64_t(now) : 0;
        items_.push_back(std::move(item));
    }
    save();
}

void WorkJournal::note_made(const std::string& path) {
    if (platform::is_link_path(path)) throw HubError("The hub could not record what it made at " + path + ".");
    note_made(path, platform::file_identity(path));
}

void WorkJournal::note_made(const std::string& path, const platform::FileIdentity& made) {
    note_made(path, journal_identity_text(made, false));
}

void WorkJournal::note_made(const std::string& path, const platform::FileIdentity& made, const std::string& from) {
    note_made(path, journal_identity_text(made, false), from);
}

void WorkJournal::note_made(const std::string& path, const std::string& identity, const std::string& from) {
    if (entry_path_.empty() || identity.empty())
        throw HubError("The hub could not record what it made at " + path + ".");
    Json line = Json::object();
    line["path"] = path;
    line["identity"] = identity;
    if (!from.empty()) line["from"] = from;
    const std::string text = line.dump() + "\n";
    // Appended, not saved anew, and handed to the system at once: a kill leaves every line
    // written before it.
    if (!made_log_) made_log_.reset(platform::open_c_file(journal_made_log(entry_path_), "ab"));
    const bool ok = made_log_ && std::fwrite(text.data(), 1, text.size(), made_log_.get()) == text.size() &&
                    std::fflush(made_log_.get()) == 0;
    if (!ok) {
        made_log_.reset();  // the next note opens it again
        throw HubError("The hub could not record what it made at " + path + ".");
    }
}

void WorkJournal::note_filled(const std::string& path, const std::string& sha256) {
    const std::string identity = journal_identity(path, true);
    if (identity.empty() || !is_sha256_hex(sha256)) throw HubError("The hub could not record what it made at " + path + ".");
    note_made(path, identity + JOURNAL_FILLED_MARK + sha256);
}

void WorkJournal::note_moved_aside(const std::string& original, const std::string& aside,
                                   const std::string& new_copy_marker, const std::string& token) {
    check_journaled_path(aside);
    check_in_places(aside, false);
    check_in_places(original, false);
    Item item{Kind::MovedAside, aside, original, {}, new_copy_marker};
    item.token = token;
    item.identity = journal_identity(original, false);  // a rename keeps it
    if (item.identity.empty()) throw HubError(original + " was not found.");
    // Its marker proves the copy aside where no birth time does.
    if (!new_copy_marker.empty() && is_real_folder(to_path(original)))
        journal_content_proof(original, new_copy_marker, item.content_file, item.content_identity, item.content_sha256);
    items_.push_back(std::move(item));
    save();
}

void WorkJournal::note_folder_proof(const std::string& folder, const std::string& file_rel, const std::string& sha256) {
    const auto it = std::find_if(items_.rbegin(), items_.rend(), [&](const Item& i) {
        return (i.kind == Kind::Remove || i.kind == Kind::MovedAside) && same_path(i.path, folder);
    });
    if (it == items_.rend() || file_rel.empty() || !is_sha256_hex(sha256))
        throw HubError("The hub could not record what it made at " + folder + ".");
    if (!iequals(it->content_file, file_rel)) {
        it->content_file = file_rel;
        it->content_identity.clear();
        it->content_sha256.clear();
    }
    // The one it held before stays on record: a kill before the write leaves that.
    const std::string prior = it->content_sha256.substr(it->content_sha256.rfind(' ') + 1);
    it->content_sha256 = (prior.empty() ? "" : prior + " ") + ascii_lower(sha256);
    save();
}

void WorkJournal::note_carried(const std::string& from, const std::string& to, const std::string& home_marker) {
    check_journaled_path(to);
    check_in_places(to, false);
    check_in_places(from, false);
    check_in_places(home_marker, false);
    Item item{Kind::Carried, to, from, {}, home_marker};
    item.identity = journal_identity(from, true);  // a rename keeps it
    item.token = journal_identity(home_marker, true);
    if (item.identity.empty() || item.token.empty()) throw HubError(from + " was not found.");
    items_.push_back(std::move(item));
    save();
}

std::vector<std::string> WorkJournal::note_folders_to_make(const std::string& dir) {
    return note_folders_to_make(std::vector<std::string>{dir});
}

std::vector<std::string> WorkJournal::note_folders_to_make(const std::vector<std::string>& dirs) {
    for (const std::string& dir : dirs) check_in_places(dir, true);
    std::vector<std::string> missing;
    std::set<std::string> seen;
    for (const std::string& dir : dirs) {
        std::vector<std::string> below;  // this one's, outermost first
        for (fs::path p = to_path(dir); !p.empty() && !exists_no_follow(path_utf8(p)); p = p.parent_path()) {
            if (!seen.insert(path_utf8(p)).second) break;  // noted for an earlier one, and all above it
            below.insert(below.begin(), path_utf8(p));
            if (p == p.parent_path()) break;
        }
        missing.insert(missing.end(), below.begin(), below.end());
    }
    if (missing.empty()) return missing;
    for (const std::string& p : missing) check_in_places(p, true);
    for (const std::string& p : missing) items_.push_back({Kind::OnceEmpty, p, {}, {}});
    save();  // once for all: the entry is written whole each time
    return missing;
}

void WorkJournal::note_remove_once_empty(const std::string& folder) {
    check_in_places(folder, true);
    items_.push_back({Kind::OnceEmpty, folder, {}, {}});
    save();
}

void WorkJournal::note_removing(const std::string& path) { note_removing(std::vector<std::string>{path}); }

void WorkJournal::note_removing(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    for (const std::string& p : paths) check_in_places(p, false);
    for (const std::string& p : paths) {
        Item item{Kind::Remove, p};
        item.identity = journal_identity(p, true);  // what is there now is what the records name
        if (!item.identity.empty()) items_.push_back(std::move(item));
    }
    save();
}

void WorkJournal::note_restore_points(const std::string& root, std::optional<bool> backup_folder_existed) {
    check_in_places(root, false);
    for (const Item& i : items_)
        if (i.kind == Kind::RestorePoints && same_path(i.path, root) &&
            i.backup_folder_existed == backup_folder_existed)
            return;
    items_.push_back({Kind::RestorePoints, root, {}, backup_folder_existed});
    save();
}

void WorkJournal::note_record_saves(const std::string& record) {
    check_in_places(record, false);
    for (const Item& i : items_)
        if (i.kind == Kind::RecordSaves && same_path(i.path, record)) return;
    items_.push_back({Kind::RecordSaves, record});
    save();
}

void WorkJournal::note_read_only(const std::string& file) { note_read_only(file, file); }

void WorkJournal::note_read_only(const std::string& file, const std::string& will_hold) {
    check_in_places(file, false);
    Item item{Kind::ReadOnly, file};
    item.identity = journal_identity(will_hold, false);
    if (item.identity.empty()) throw HubError(will_hold + " was not found.");
    items_.push_back(std::move(item));
    save();
}

void WorkJournal::note_taking_newer(const std::string& file, const std::string& newer, const std::string& then_sha256,
                                    const std::string& restore_manifest) {
    check_in_places(file, false);
    check_in_places(newer, false);
    Item item{Kind::TakeNewer, file, newer, {}, restore_manifest, then_sha256};
    item.identity = journal_identity(newer, true);
    if (item.identity.empty()) throw HubError(newer + " was not found.");
    items_.push_back(std::move(item));
    save();
}

void WorkJournal::about(const std::string& path) {
    check_in_places(path, false);
    items_.push_back({Kind::About, path, {}, {}});
}

void WorkJournal::note_named(const std::vector<std::pair<std::string, std::string>>& paths_and_why,
                             const std::string& marker_file, const std::string& token) {
    if (paths_and_why.empty()) return;
    if (!marker_file.empty()) check_in_places(marker_file, false);
    for (const auto& [path, why] : paths_and_why) {
        check_in_places(path, false);
        Item item{Kind::Named, path, marker_file};
        item.why = why;
        item.token = token;
        items_.push_back(std::move(item));
    }
    save();
}

void WorkJournal::note_held(const std::vector<std::pair<std::string, std::string>>& paths_and_what) {
    if (paths_and_what.empty()) return;
    for (const auto& [path, what] : paths_and_what) {
        check_in_places(path, false);
        Item item{Kind::Named, path};
        item.why = what;
        item.held = true;
        items_.push_back(std::move(item));
    }
    save();
}

void WorkJournal::note_restore_points_copy(const std::string& copy, const std::string& same_at) {
    check_in_places(copy, false);
    check_in_places(same_at, false);
    items_.push_back({Kind::PointsCopy, copy, same_at});
    save();
}

void WorkJournal::keep(const std::string& path) {
    const auto before = items_.size();
    std::erase_if(items_, [&](const Item& i) {
        return i.kind != Kind::RestorePoints && i.kind != Kind::About && i.kind != Kind::RecordSaves &&
               same_path(i.path, path);
    });
    if (items_.size() != before && !entry_path_.empty()) save();
}

void WorkJournal::save() {
    require_hub_lock();  // a second hub records nothing the first could take for its own
    if (entry_path_.empty()) {
        entry_path_ = path_utf8(to_path(work_journal_dir()) / new_entry_name(operation_));
        set_journal_entry_live(entry_path_, true);
    }
    Json entry = Json::object();
    entry["operation"] = operation_;
    entry["game"] = game_key_;
    entry["places"] = places_;
    if (left_by_choice_) entry["left_by_choice"] = true;
    Json items = Json::array();
    for (const Item& i : items_) {
        Json item = Json::object();
        switch (i.kind) {
            case Kind::Remove: item["kind"] = KIND_REMOVE; break;
            case Kind::MovedAside: item["kind"] = KIND_MOVED_ASIDE; break;
            case Kind::OnceEmpty: item["kind"] = KIND_ONCE_EMPTY; break;
            case Kind::RestorePoints: item["kind"] = KIND_RESTORE_POINTS; break;
            case Kind::About: item["kind"] = KIND_ABOUT; break;
            case Kind::RecordSaves: item["kind"] = KIND_RECORD_SAVES; break;
            case Kind::ReadOnly: item["kind"] = KIND_READ_ONLY; break;
            case Kind::Named: item["kind"] = KIND_NAMED; break;
            case Kind::PointsCopy: item["kind"] = KIND_POINTS_COPY; break;
            case Kind::TakeNewer: item["kind"] = KIND_TAKE_NEWER; break;
            case Kind::Carried: item["kind"] = KIND_CARRIED; break;
        }
        item["path"] = i.path;
        if (!i.original.empty()) item["original"] = i.original;
        if (i.backup_folder_existed) item["backup_folder_existed"] = *i.backup_folder_existed;
        if (!i.marker.empty()) item["new_copy_marker"] = i.marker;
        if (!i.token.empty()) item["new_copy_token"] = i.token;
        if (!i.identity.empty()) item["identity"] = i.identity;
        if (i.made) item["proof"] = "made";
        if (i.noted_at) item["noted_at"] = i.noted_at;
        if (!i.why.empty()) item["why"] = i.why;
        if (i.held) item["held"] = true;
        if (!i.content_file.empty()) {
            item["content_file"] = i.content_file;
            item["content_identity"] = i.content_identity;
            item["content_sha256"] = i.content_sha256;
        }
        items.push_back(std::move(item));
    }
    entry["paths"] = std::move(items);
    save_json_file(entry_path_, entry);
}

std::string swap_token_of(const std::string& marker_file) {
    return platform::is_link_path(marker_file) ? std::string() : journal_identity(marker_file, false);
}

std::string free_name_beside(const std::string& base, const std::string& suffix,
                             const std::function<bool(const std::string&)>& also_taken) {
    std::string name = base + suffix;
    for (int i = 2; exists_no_follow(name) || (also_taken && also_taken(name)); ++i) {
        if (i > 1000) throw HubError("No free name was found beside " + base + ".");
        name = base + suffix + "-" + std::to_string(i);
    }
    return name;
}

namespace {

constexpr const char* JOURNAL_WAITING_SAID_FIELD = "waiting_said";
constexpr const char* JOURNAL_UNREADABLE_DIR_NAME = "journal-unreadable";

// The places the start-up pass was told the hub knows (detected game roots, lanes' folders).
std::mutex g_known_places_mutex;
std::vector<std::string> g_known_places;

// Those, the hub's data folder and `also` (the place an operation was given now).
std::vector<std::string> journal_known_places(const std::string& also = "") {
    std::lock_guard<std::mutex> lock(g_known_places_mutex);
    std::vector<std::string> out = g_known_places;
    if (!also.empty()) out.push_back(normalize_path(also));
    try {
        out.push_back(normalize_path(app_data_dir()));
    } catch (...) {
        note_ignored_failure();
    }
    return out;
}

// The user's own broad folders, which no record of the hub's reaches: the home folder, the
// AppData folders and what is above them.
std::vector<std::string> journal_user_roots() {
    std::vector<std::string> roots;
    const auto add = [&](const std::string& p) {
        if (!p.empty()) roots.push_back(normalize_path(p));
    };
    add(user_profile_dir());
    add(app_data_roaming());
    if (const std::string local = local_app_data_base(); !local.empty()) {
        add(local);
        add(path_utf8(to_path(local).parent_path() / "LocalLow"));
    }
    return roots;
}

// A folder no record of the hub's reaches into: a protected one, a user root or one above
// it, or a folder directly in the home folder (Pictures, AppData, ...).
bool journal_broad_folder(const std::string& folder, const std::vector<std::string>& user_roots) {
    if (is_protected_folder(folder)) return true;
    for (const std::string& root : user_roots)
        if (journal_path_within(root, folder)) return true;
    const std::string home = user_profile_dir();
    return !home.empty() && same_path(path_utf8(plain_path(to_path(folder)).parent_path()), home);
}

struct EntryItem {
    std::string kind = {}, path = {}, original = {}, marker = {}, token = {}, identity = {}, why = {};
    std::string content_file = {}, content_identity = {}, content_sha256 = {};
    bool made = false;
    bool held = false;  // named: a copy the hub holds
    std::uint64_t noted_at = 0;  // 0: not recorded (an earlier build's entry)
    std::optional<bool> backup_folder_existed = {};
};

// The hub's own control files in its data folder, which no record reaches: the lock, the
// journal and its unreadable corner, the state file and the event log (with their saves).
std::vector<std::string> journal_control_paths() {
    std::vector<std::string> out;
    try {
        const fs::path data = to_path(app_data_dir());
        for (const char* name : {HUB_LOCK_FILE, JOURNAL_DIR_NAME, "journal-unreadable", STATE_FILE, EVENT_LOG_FILE})
            out.push_back(normalize_path(path_utf8(data / name)));
    } catch (...) {
        note_ignored_failure();
    }
    return out;
}

bool journal_names_control_file(const std::string& p, bool whole, const std::vector<std::string>& controls) {
    for (const std::string& c : controls) {
        if (journal_path_within(p, c) || (whole && journal_path_within(c, p))) return true;
        // A save of the state file or the event log under a temporary name beside it.
        if (same_path(path_utf8(to_path(p).parent_path()), path_utf8(to_path(c).parent_path())) &&
            istarts_with(path_utf8(to_path(p).filename()), path_utf8(to_path(c).filename())))
            return true;
    }
    return false;
}

// The first part of `p` below `place` (`p` itself too) that is a link or junction; "" when none.
std::string journal_link_below(const std::string& p, const std::string& place) {
    for (fs::path up = plain_path(to_path(p)); !up.empty(); up = up.parent_path()) {
        if (same_path(path_utf8(up), place) || up == up.parent_path()) break;
        if (platform::is_link_path(path_utf8(up))) return path_utf8(up);
    }
    return {};
}

// The narrowest of `known` that holds `p`; "" when none does.
std::string journal_known_place_of(const std::string& p, const std::vector<std::string>& known) {
    std::string best;
    for (const std::string& k : known)
        if (journal_path_within(p, k) && k.size() > best.size()) best = k;
    return best;
}

// The places an entry recorded for its work; nullopt for an entry of an earlier version,
// which recorded none. A place that is no plain full path is left out: nothing is in it.
std::optional<std::vector<std::string>> journal_entry_places(const Json& entry) {
    const auto places = entry.find("places");
    if (places == entry.end()) return std::nullopt;
    std::vector<std::string> out;
    if (!places->is_array()) return out;
    for (const Json& p : *places)
        if (p.is_string() && !p.get<std::string>().empty() && plain_path(to_path(p.get<std::string>())).is_absolute() &&
            !journal_has_dot_part(p.get<std::string>()))
            out.push_back(normalize_path(p.get<std::string>()));
    return out;
}

bool journal_place_known(const std::string& place, const std::vector<std::string>& known) {
    return std::any_of(known.begin(), known.end(), [&](const std::string& k) { return journal_path_within(place, k); });
}

// "" when the item may be acted on, else why it is left as it is.
std::string journal_reach_refusal(const EntryItem& i, const std::vector<std::string>& user_roots,
                                  const std::vector<std::string>& known,
                                  const std::optional<std::vector<std::string>>& places) {
    if (i.kind == KIND_ABOUT || i.kind == KIND_NAMED) return {};  // named only
    const std::string outside = " (outside the places the hub writes)";
    const std::vector<std::string> controls = journal_control_paths();
    for (const std::string* raw : {&i.path, &i.original}) {
        if (raw->empty()) continue;
        if (journal_has_dot_part(*raw)) return *raw + outside;
        const std::string p = normalize_path(*raw);
        if (journal_names_control_file(p, i.kind == KIND_REMOVE || i.kind == KIND_MOVED_ASIDE, controls))
            return *raw + " (one of the hub's own files, which no record of its work reaches)";
        // Every part below the place the hub knows is a real folder: a link or junction there
        // leads into another folder, perhaps the user's Documents.
        if (const std::string link = journal_link_below(p, journal_known_place_of(p, known)); !link.empty())
            return *raw + " (reached through the link " + link + ", which the hub never follows)";
        const bool whole_folder = i.kind == KIND_ONCE_EMPTY || i.kind == KIND_RESTORE_POINTS;
        const std::string folder = whole_folder ? p : path_utf8(plain_path(to_path(p)).parent_path());
        if (journal_broad_folder(folder, user_roots)) return *raw + outside;
        // What may be removed whole is never a place the hub knows, or above one.
        if (raw == &i.path && (i.kind == KIND_REMOVE || i.kind == KIND_MOVED_ASIDE))
            for (const std::string& place : known)
                if (journal_path_within(place, p)) return *raw + outside;
        if (!places) {
            if (!journal_place_known(p, known)) return *raw + outside;
            continue;
        }
        // Inside the place its work was given (a folder made on the way down to it goes only
        // once empty), and that place one the hub knows now.
        const auto place = std::find_if(places->begin(), places->end(), [&](const std::string& pl) {
            return journal_path_within(p, pl) || (i.kind == KIND_ONCE_EMPTY && journal_path_within(pl, p));
        });
        if (place == places->end()) return *raw + " (outside the folder its work was given)";
        if (!journal_place_known(*place, known)) return *raw + " (in " + *place + ", a folder the hub does not know)";
    }
    return {};
}

// A restore point's manifest at or below `path` (links not followed).
bool journal_holds_restore_point(const fs::path& path) {
    const auto is_manifest = [](const fs::path& f) {
        return iequals(path_utf8(f.filename()), RESTORE_MANIFEST_FILE) &&
               iequals(path_utf8(f.parent_path().parent_path().filename()), HUB_BACKUP_DIR_NAME);
    };
    if (!is_real_folder(path)) return is_manifest(path);
    std::error_code ec;
    for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec))
        if (is_manifest(it->path())) return true;
    return bool(ec);  // what could not be looked through is not known to hold none
}

// The folder of restore points ("Backup/Dunmere-Hub") `path` is or lies in.
bool journal_in_restore_points(const std::string& path) {
    for (fs::path up = plain_path(to_path(path)); !up.empty() && up != up.parent_path(); up = up.parent_path())
        if (iequals(path_utf8(up.filename()), HUB_BACKUP_DIR_NAME) &&
            iequals(path_utf8(up.parent_path().filename()), GAME_BACKUP_DIR_NAME))
            return true;
    return false;
}

bool journal_folder_holds_files(const fs::path& dir) {
    for (const fs::path& entry : tree_entries_no_follow(dir))
        if (!is_real_folder(entry)) return true;
    return false;
}

// Removes a leftover the entry names: a file, a link (never what it points at) or the
// hub's folder, whole, unless it holds a restore point. A folder of restore points that holds
// files is never removed by a record: a restore point's own manifest finishes its staging
// folder (`proved_staging`), anything else there is kept.
// Every file of the copy of restore points stands at `same_at` with the same bytes (no link in
// either): the copy holds nothing that is not there too.
bool journal_points_copy_stands(const fs::path& copy, const fs::path& same_at) {
    try {
        if (!is_real_folder(copy) || !is_real_folder(same_at)) return false;
        for (const fs::path& entry : tree_entries_no_follow(copy)) {
            if (is_link_or_junction(entry)) return false;
            if (!is_real_file(entry)) continue;
            const fs::path twin = same_at / relative_to(entry, copy);
            if (first_link_below(same_at, twin.parent_path()) != "" || !is_real_file(twin)) return false;
            std::error_code a, b;
            if (fs::file_size(entry, a) != fs::file_size(twin, b) || a || b) return false;
            if (sha256_file(path_utf8(entry)) != sha256_file(path_utf8(twin))) return false;
        }
        return true;
    } catch (...) {
        note_ignored_failure();
        return false;
    }
}

// A restore point's manifest at or below `path` outside the copies of restore points the entry
// names that stand whole where they came from (or went to).
bool journal_holds_own_restore_point(const fs::path& path, const std::vector<EntryItem>* items) {
    if (!journal_holds_restore_point(path)) return false;
    if (!items || !is_real_folder(path)) return true;
    std::vector<fs::path> copies;
    for (const EntryItem& i : *items) {
        if (i.kind != KIND_POINTS_COPY) continue;
        const fs::path copy = plain_path(to_path(i.path));
        const fs::path inside = relative_to(copy, plain_path(path));
        if (inside.empty() || *inside.begin() == "..") continue;
        if (journal_points_copy_stands(copy, plain_path(to_path(i.original)))) copies.push_back(copy);
    }
    if (copies.empty()) return true;
    const auto in_copy = [&](const fs::path& p) {
        return std::any_of(copies.begin(), copies.end(), [&](const fs::path& c) {
            const fs::path rel = relative_to(p, c);
            return !rel.empty() && *rel.begin() != "..";
        });
    };
    for (const fs::path& entry : tree_entries_no_follow(plain_path(path)))
        if (!in_copy(entry) && iequals(path_utf8(entry.filename()), RESTORE_MANIFEST_FILE) &&
            iequals(path_utf8(entry.parent_path().parent_path().filename()), HUB_BACKUP_DIR_NAME))
            return true;
    return false;
}

void remove_journaled_leftover(const std::string& path, JournaledWorkResult& result, bool proved_staging = false,
                               const std::vector<EntryItem>* items = nullptr) {
    if (!exists_no_follow(path)) return;
    if (is_protected_folder(path)) {
        result.failed.push_back(path + " (a protected folder is never removed)");
        return;
    }
    if (journal_holds_own_restore_point(to_path(path), items)) {
        result.kept.push_back(path + " (it holds a restore point)");
        return;
    }
    if (journal_in_restore_points(path) && is_real_folder(to_path(path)) && journal_folder_holds_files(to_path(path))) {
        // An earlier build's copies set aside in a staging folder are held by the restore points' pass.
        if (!(proved_staging && iequals(path_utf8(to_path(path).filename()), RESTORE_STAGING_DIR_NAME) &&
              !staging_holds_earlier_copies(path)))
            result.kept.push_back(path + " (a folder of the hub's restore points that holds files)");
        return;
    }
    std::error_code ec;
    std::string failed_path;
    remove_tree_no_follow(to_path(path), ec, &failed_path);
    if (ec)
        result.failed.push_back((failed_path.empty() ? path : failed_path) + " (" + ec.message() + ")");
    else
        result.removed.push_back(path);
}

void remove_journaled_folder_once_empty(const std::string& path, JournaledWorkResult& result) {
    if (!journal_folder_empty(path) || is_protected_folder(path)) return;
    std::error_code ec;
    remove_one_path(path, ec);
    if (ec)
        result.failed.push_back(path + " (" + ec.message() + ")");
    else
        result.removed.push_back(path);
}

// A line of an entry's made log: a path its work made, what proves it, and what it copies ("" when not said).
struct MadeLine {
    std::string path, identity, from;
};

// The made log of an entry: a line for each path its work made.
std::vector<MadeLine> read_made_log(const std::string& entry) {
    std::vector<MadeLine> out;
    const std::optional<std::string> text = read_text_file_lossy(journal_made_log(entry));
    if (!text) return out;
    std::size_t start = 0;
    while (start < text->size()) {
        std::size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        try {
            const Json line = Json::parse(text->substr(start, end - start));
            if (line.is_object() && line.value("path", Json()).is_string() && line.value("identity", Json()).is_string()) {
                const Json from = line.value("from", Json());
                out.push_back({line["path"].get<std::string>(), line["identity"].get<std::string>(),
                               from.is_string() ? from.get<std::string>() : std::string()});
            }
        } catch (...) {
            cannot_report_failure("a line cut off by a kill proves nothing");
        }
        start = end + 1;
    }
    return out;
}

// Where no birth time proves the folder at `path`: its number is the one `identity` records and
// the file the item's proof names stands in it the same, with the same bytes.
bool journal_content_proves(const EntryItem& i, const std::string& path, const std::string& identity) {
    if (i.content_file.empty() || i.content_sha256.empty()) return false;
    const RecordedIdentity r = parse_recorded_identity(identity);
    const platform::FileIdentity now = platform::file_identity(path);
    if (!r.read || !now.found || !now.folder || now.volume != r.volume || now.index != r.index) return false;
    if (r.birth && now.stable) return false;  // the birth time says it is another folder
    if (journal_has_dot_part(i.content_file) || to_path(i.content_file).is_absolute()) return false;
    const fs::path file = joined_path(to_path(path), i.content_file);
    if (journal_link_below(path_utf8(file), path) != "" || !is_real_file(file) ||
        (!i.content_identity.empty() && !journal_identity_matches(path_utf8(file), i.content_identity)))
        return false;
    try {
        const std::string sha = ascii_lower(sha256_file(path_utf8(file)));
        for (std::size_t at = 0; at < i.content_sha256.size();) {
            const std::size_t end = std::min(i.content_sha256.find(' ', at), i.content_sha256.size());
            if (iequals(i.content_sha256.substr(at, end - at), sha)) return true;
            at = end + 1;
        }
        return false;
    } catch (...) {
        note_ignored_failure();  // unreadable: not proved
        return false;
    }
}

// A kill between a copy's exclusive create and its line in the made log leaves the copy empty at
// the name the entry noted for it. An empty plain file with one name there, born after the note
// where the file system keeps birth times, is that copy: anything the user put there holds
// something, or came before. The slack covers the coarse clock a file's birth time is taken from.
constexpr std::uint64_t BIRTH_CLOCK_SLACK_NS = 50'000'000;

bool journal_partial_name(const std::string& path) {
    std::string name = ascii_lower(path_utf8(to_path(path).filename()));
    // "-2", "-3", ... when the first name was taken
    if (const std::size_t dash = name.rfind('-'); dash != std::string::npos && dash + 1 < name.size() &&
                                                  name.find_first_not_of("0123456789", dash + 1) == std::string::npos)
        name.resize(dash);
    return iends_with(name, PARTIAL_FILE_SUFFIX) || iends_with(name, TEXT_EDIT_NEW_TEXT_SUFFIX);
}

bool journal_empty_partial(const EntryItem& i) {
    if (!journal_partial_name(i.path) || platform::is_link_path(i.path)) return false;
    const platform::FileIdentity now = platform::file_identity(i.path);
    if (!now.found || now.folder || now.size != 0 || now.links != 1 || !is_real_file(to_path(i.path))) return false;
    return !now.birth || !i.noted_at || now.birth + BIRTH_CLOCK_SLACK_NS >= i.noted_at;
}

// A complete copy at a partial name the entry noted, which the made log says holds this digest:
// the hub's by its content alone, where no birth time names it (ext2, FAT, every file under Wine).
bool journal_filled_partial(const EntryItem& i, const std::string& logged) {
    const std::size_t mark = logged.find(JOURNAL_FILLED_MARK);
    if (mark == std::string::npos || !journal_partial_name(i.path) || platform::is_link_path(i.path)) return false;
    const platform::FileIdentity now = platform::file_identity(i.path);
    if (!now.found || now.folder || now.links != 1 || !is_real_file(to_path(i.path))) return false;
    try {
        return iequals(sha256_file(i.path), logged.substr(mark + std::strlen(JOURNAL_FILLED_MARK)));
    } catch (...) {
        note_ignored_failure();  // unreadable: it stays
        return false;
    }
}

// Whether the first `size` bytes of `whole` are the bytes of `part` (of that size).
bool file_starts_with(const std::string& whole, const std::string& part, std::uintmax_t size) {
    std::ifstream x(to_path(whole), std::ios::binary), y(to_path(part), std::ios::binary);
    if (!x || !y) return false;
    std::vector<char> bx(std::size_t(1) << 16), by(bx.size());
    while (size > 0) {
        const std::streamsize n = std::streamsize(std::min<std::uintmax_t>(size, bx.size()));
        x.read(bx.data(), n);
        y.read(by.data(), n);
        if (x.gcount() != n || y.gcount() != n || std::memcmp(bx.data(), by.data(), std::size_t(n)) != 0) return false;
        size -= std::uintmax_t(n);
    }
    return true;
}

// A copy cut off while it filled, at a partial name the entry noted, where no birth time names
// it: the hub's while its bytes are the beginning of the file the made log says it copies (a
// user's file at that name holds something else). The file copied must still be there.
bool journal_cut_copy_of(const EntryItem& i, const std::string& identity, const std::string& from) {
    if (from.empty() || !journal_partial_name(i.path) || platform::is_link_path(i.path) ||
        platform::is_link_path(from) || !is_real_file(to_path(from)))
        return false;
    const RecordedIdentity r = parse_recorded_identity(identity);
    const platform::FileIdentity now = platform::file_identity(i.path);
    if (!r.read || r.birth || !now.found || now.folder || now.links != 1 || now.volume != r.volume ||
        now.index != r.index || !is_real_file(to_path(i.path)))
        return false;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(to_path(i.path), ec), whole = ec ? 0 : fs::file_size(to_path(from), ec);
    if (ec || size == 0 || size > whole) return false;
    try {
        return file_starts_with(from, i.path, size);
    } catch (...) {
        note_ignored_failure();  // unreadable: it stays
        return false;
    }
}

// An empty folder at a staging name the entry noted ("<name>.orvandel-staging", a swap cut off
// before it filled it): nothing in it to lose. Born after the note where birth times are kept.
bool journal_empty_staging_folder(const EntryItem& i) {
    std::string name = ascii_lower(path_utf8(to_path(i.path).filename()));
    if (const std::size_t dash = name.rfind('-'); dash != std::string::npos && dash + 1 < name.size() &&
                                                  name.find_first_not_of("0123456789", dash + 1) == std::string::npos)
        name.resize(dash);
    if (!iends_with(name, HUB_FOLDER_STAGING_SUFFIX) || !is_real_folder(to_path(i.path))) return false;
    if (journal_in_restore_points(i.path)) return false;
    std::error_code ec;
    if (!fs::is_empty(to_path(i.path), ec) || ec) return false;
    const platform::FileIdentity now = platform::file_identity(i.path);
    return now.found && (!now.birth || !i.noted_at || now.birth + BIRTH_CLOCK_SLACK_NS >= i.noted_at);
}

// "" when what stands at a `remove` item's path is shown to be the hub's, else why it stays:
// its recorded identity, the made log's line for it, or (an earlier version's entry, which
// recorded neither) a name only the hub gives.
std::string journal_not_proved(const EntryItem& i, const std::vector<MadeLine>& made) {
    if (!i.identity.empty())
        return journal_identity_matches(i.path, i.identity) ? "" : " (not what the hub's record names: it was changed or put there since)";
    if (i.made) {
        bool logged = false;
        for (const auto& [path, identity, from] : made) {
            if (!same_path(path, i.path)) continue;
            if (journal_identity_matches(i.path, identity) || journal_filled_partial(i, identity) ||
                journal_cut_copy_of(i, identity, from) || journal_content_proves(i, i.path, identity))
                return {};
            logged = true;
        }
        if (!logged && journal_empty_partial(i)) return {};
        if (journal_empty_staging_folder(i)) return {};
        return " (nothing shows the hub made what stands there)";
    }
    if (ascii_lower(path_utf8(to_path(i.path).filename())).find(".orvandel-") != std::string::npos) return {};
    return " (nothing shows the hub made it)";
}

// The name the hub gives a copy it sets aside: "<name>.orvandel-old", or "-2", "-3", ..., beside it.
bool journal_aside_name(const std::string& aside, const std::string& original) {
    const fs::path a = plain_path(to_path(aside)), o = plain_path(to_path(original));
    if (!same_path(path_utf8(a.parent_path()), path_utf8(o.parent_path()))) return false;
    const std::string name = path_utf8(a.filename()), base = path_utf8(o.filename()) + HUB_FOLDER_OLD_SUFFIX;
    if (iequals(name, base)) return true;
    if (name.size() < base.size() + 2 || !iequals(name.substr(0, base.size()), base) || name[base.size()] != '-')
        return false;
    return name.find_first_not_of("0123456789", base.size() + 1) == std::string::npos;
}

// A file of the user's the work was carrying into its new copy: back into the old copy while
// that stands at its place and the new copy did not get in; else it stays, named.
void finish_journaled_carried(const EntryItem& i, JournaledWorkResult& result) {
    if (!exists_no_follow(i.path)) return;  // in the new copy, which got in, or back already
    if (!is_real_file(to_path(i.path)) || !journal_identity_matches(i.path, i.identity)) return;  // not the file moved
    if (exists_no_follow(i.original) || !is_real_file(to_path(i.marker)) || !journal_identity_matches(i.marker, i.token)) {
        result.kept.push_back(i.path + " (a file of yours the hub was carrying from " + i.original +
                              " into its new copy, left there)");
        return;
    }
    std::error_code ec;
    fs::create_directories(to_path(i.original).parent_path(), ec);
    if (!ec) fs::rename(to_path(i.path), to_path(i.original), ec);
    if (ec)
        result.failed.push_back(i.path + " (it could not be moved back to " + i.original + ": " + ec.message() + ")");
    else
        result.restored.push_back(i.original);
}

// A file of the user's the work was carrying still stands inside `folder`.
bool journal_holds_carried(const std::string& folder, const std::vector<EntryItem>& items) {
    return std::any_of(items.begin(), items.end(), [&](const EntryItem& c) {
        return c.kind == KIND_CARRIED && journal_path_within(c.path, folder) && exists_no_follow(c.path) &&
               journal_identity_matches(c.path, c.identity);
    });
}

// A copy set aside whose place is taken: it goes only when the hub's new copy stands there.
void finish_journaled_aside(const EntryItem& i, JournaledWorkResult& result, const std::vector<EntryItem>& items) {
    if (!exists_no_follow(i.path)) {
        if (!exists_no_follow(i.original))
            result.kept.push_back(i.original + " (not there, and the copy the hub set aside at " + i.path +
                                  " is gone too)");
        return;
    }
    if (!exists_no_follow(i.original)) {
        // Put back only what the hub set aside itself: a record naming a restore point, or any
        // file of the user's, as a copy aside would move it away.
        if (journal_in_restore_points(i.path) || journal_in_restore_points(i.original)) {
            result.kept.push_back(i.path + " (in the hub's restore points, which no record of its work moves)");
            return;
        }
        if (!journal_aside_name(i.path, i.original) ||
            !(journal_identity_matches(i.path, i.identity) || journal_content_proves(i, i.path, i.identity))) {
            result.kept.push_back(i.path + " (nothing shows it is the copy the hub set aside from " + i.original +
                                  ", so it was not moved)");
            return;
        }
        std::error_code ec;
        fs::rename(to_path(i.path), to_path(i.original), ec);
        if (ec)
            result.failed.push_back(i.path + " (" + ec.message() + ")");
        else
            result.restored.push_back(i.original);
        return;
    }
    // A file set aside for an install's roll-back goes once the file the token names, the
    // install's copy, took its place.
    if (i.marker.empty() && !i.token.empty() && is_real_file(to_path(i.original)) &&
        journal_identity_matches(i.original, i.token) && journal_aside_name(i.path, i.original) &&
        is_real_file(to_path(i.path)) && journal_identity_matches(i.path, i.identity)) {
        remove_journaled_leftover(i.path, result, false, &items);
        return;
    }
    // Only the new copy's marker is the file the token names: a copy of an earlier one (a
    // user's backup put back) holds a marker too, never that file.
    if (!i.marker.empty() && !i.token.empty() && is_real_folder(to_path(i.original))) {
        const std::string marker = path_utf8(to_path(i.original) / to_path(i.marker));
        if (is_real_file(to_path(marker)) && journal_identity_matches(marker, i.token)) {
            remove_journaled_leftover(i.path, result, false, &items);
            return;
        }
    }
    result.kept.push_back(i.path + " (the earlier copy of " + i.original +
                          ", kept there: something else was put in its place since)");
}

std::string item_text(const Json& item, const char* key) {
    const auto it = item.find(key);
    return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool full_path(const std::string& p) { return !p.empty() && plain_path(to_path(p)).is_absolute(); }

// The entry's items that can be acted on, in the order they were noted; the others go to
// `unusable`, each named once.
std::vector<EntryItem> entry_items(const Json& entry, std::vector<std::string>* unusable = nullptr) {
    std::vector<EntryItem> out;
    const auto paths = entry.find("paths");
    if (paths == entry.end() || !paths->is_array()) return out;
    const auto shortened = [](std::string text) {
        if (text.size() > 200) text = text.substr(0, 200) + "...";
        return text;
    };
    const auto drop = [&](const Json& item,
                          const std::string& why = "the hub's record names it in a form that is no full path") {
        if (!unusable) return;
        const bool named = item.is_object() && item.value("path", Json()).is_string();
        unusable->push_back(shortened(named ? item["path"].get<std::string>() : item.dump()) + " (" + why + ")");
    };
    for (const Json& item : *paths) {
        if (!item.is_object()) {
            drop(item);
            continue;
        }
        EntryItem e{item_text(item, "kind"), item_text(item, "path"), item_text(item, "original"),
                    item_text(item, "new_copy_marker"), item_text(item, "new_copy_token"), item_text(item, "identity")};
        e.made = item_text(item, "proof") == "made";
        e.why = item_text(item, "why");
        e.held = item.value("held", Json()) == Json(true);
        e.content_file = item_text(item, "content_file");
        e.content_identity = item_text(item, "content_identity");
        e.content_sha256 = item_text(item, "content_sha256");
        if (const auto at = item.find("noted_at"); at != item.end() && at->is_number_unsigned())
            e.noted_at = at->get<std::uint64_t>();
        if (const auto kind = item.find("kind"); kind != item.end() && !kind->is_string()) e.kind = kind->dump();
        if (!full_path(e.path)) {
            drop(item);
            continue;
        }
        if (e.kind.empty()) e.kind = e.original.empty() ? KIND_REMOVE : KIND_MOVED_ASIDE;
        // Work of a later version's: this one cannot tell what finishing it means.
        if (!journal_kind_known(e.kind)) {
            drop(item, "the hub's record names it as work of a kind this version does not know, \"" + shortened(e.kind) +
                           "\", so it was left as it is");
            continue;
        }
        if ((e.kind == KIND_MOVED_ASIDE || e.kind == KIND_CARRIED) && !full_path(e.original)) {
            drop(item);
            continue;
        }
        if (const auto b = item.find("backup_folder_existed"); b != item.end() && b->is_boolean())
            e.backup_folder_existed = b->get<bool>();
        out.push_back(std::move(e));
    }
    return out;
}

// The first of the entry's places that is not there now, "" when all are: the places it
// recorded, else (an earlier version's entry) the folders of restore points it names and the
// folders its work is on, else the folders its items lie in (never one the work made itself:
// that may have gone with it).
std::string journal_entry_missing_place(const std::vector<EntryItem>& items,
                                        const std::optional<std::vector<std::string>>& places) {
    const auto made = [&](const fs::path& p) {
        return std::any_of(items.begin(), items.end(), [&](const EntryItem& i) {
            return i.kind == KIND_ONCE_EMPTY && same_path(i.path, path_utf8(p));
        });
    };
    if (places) {
        for (const std::string& recorded : *places) {
            fs::path place = to_path(recorded);
            while (!place.empty() && place != place.parent_path() && made(place)) place = place.parent_path();
            if (!place.empty() && !exists_no_follow(path_utf8(place))) return path_utf8(place);
        }
        return {};
    }
    const bool has_places = std::any_of(items.begin(), items.end(), [](const EntryItem& i) {
        return i.kind == KIND_RESTORE_POINTS || i.kind == KIND_ABOUT;
    });
    for (const EntryItem& i : items) {
        if (has_places && i.kind != KIND_RESTORE_POINTS && i.kind != KIND_ABOUT) continue;
        fs::path place = plain_path(to_path(i.path));
        if (i.kind != KIND_RESTORE_POINTS) place = place.parent_path();
        while (!place.empty() && place != place.parent_path() && made(place)) place = place.parent_path();
        if (!place.empty() && !exists_no_follow(path_utf8(place))) return path_utf8(place);
    }
    return {};
}

// The hub's newer version of a file put in its place once the restore point that held the
// earlier version has ended, while each is what the work recorded.
void finish_journaled_take(const EntryItem& i, JournaledWorkResult& result) {
    if (!is_real_file(to_path(i.original)) || !journal_identity_matches(i.original, i.identity)) return;  // taken
    const Json record = load_json_file(i.marker, Json());
    if (restore_detail::manifest_is_active(record) && !restore_detail::manifest_left_by_failed_install(record))
        return;  // the restore point still holds the earlier version: the next removal does it all
    const bool due = is_real_file(to_path(i.path)) && iequals(sha256_file(i.path), i.token);
    if (!due) {
        result.kept.push_back(i.original + " (the hub's newer version of " + i.path +
                              ", left beside it: the file there is not the one the hub put back)");
        return;
    }
    std::error_code ec;
    fs::rename(to_path(i.original), to_path(i.path), ec);
    if (ec)
        result.failed.push_back(i.original + " (it could not be moved to " + i.path + ": " + ec.message() + ")");
    else
        result.restored.push_back(i.path);
}

JournaledWorkResult finish_entry(const std::string& name, const Json& entry, const std::vector<std::string>& known) {
    JournaledWorkResult result;
    result.game_key = item_text(entry, "game");
    result.operation = item_text(entry, "operation");
    result.left_by_choice = entry.value("left_by_choice", false);
    const std::vector<EntryItem> all = entry_items(entry, &result.kept);
    const auto made = read_made_log(name);
    for (const EntryItem& i : all) {
        result.named.push_back(i.path);
        if (!i.original.empty()) result.named.push_back(i.original);
    }
    const std::vector<std::string> user_roots = journal_user_roots();
    const std::optional<std::vector<std::string>> places = journal_entry_places(entry);
    std::vector<EntryItem> items;
    for (const EntryItem& i : all) {
        const std::string refusal = journal_reach_refusal(i, user_roots, known, places);
        if (refusal.empty())
            items.push_back(i);
        else if (std::find(result.kept.begin(), result.kept.end(), refusal) == result.kept.end())
            result.kept.push_back(refusal);
    }
    // Newest first: a later step may have been made inside an earlier one's folder. The
    // restore points are finished after the leftovers around them are gone, and the folders
    // the work made go last, once empty.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->kind == KIND_MOVED_ASIDE)
            finish_journaled_aside(*it, result, items);
        else if (it->kind == KIND_CARRIED)
            finish_journaled_carried(*it, result);
        else if (it->kind == KIND_REMOVE && exists_no_follow(it->path)) {
            if (journal_holds_carried(it->path, items))
                result.kept.push_back(it->path + " (it holds a file of yours the hub was carrying)");
            else if (const std::string why = journal_not_proved(*it, made); why.empty())
                remove_journaled_leftover(it->path, result, true, &items);
            else
                result.kept.push_back(it->path + why);
        }
    }
    for (const EntryItem& i : items) {
        if (i.kind != KIND_RECORD_SAVES) continue;
        // Cut-off saves of the record: plain files of the save's own temporary name beside it.
        const fs::path record = to_path(i.path);
        const std::string record_name = path_utf8(record.filename());
        for (std::string& p : remove_cut_off_saves(
                 path_utf8(record.parent_path()), [&](std::string_view name) { return iequals(name, record_name); },
                 &result.failed))
            result.removed.push_back(std::move(p));
    }
    // A user's read-only file the work took the mark off for its change: the mark comes back, on
    // that file alone (an earlier build's record names none: it sets nothing).
    for (const EntryItem& i : items) {
        if (i.kind != KIND_READ_ONLY || !is_real_file(to_path(i.path)) || platform::file_is_read_only(i.path)) continue;
        if (!journal_identity_matches(i.path, i.identity)) {
            // Not said when the change went through: the path is named again for the file after
            // it, or what stands there is a copy this work made and renamed in.
            const platform::FileIdentity there = platform::file_identity(i.path);
            const bool changed_by_the_work =
                std::any_of(items.begin(), items.end(), [&](const EntryItem& o) {
                    return &o != &i && o.kind == KIND_READ_ONLY && same_path(o.path, i.path) &&
                           journal_identity_proves(there, o.identity);
                }) ||
                std::any_of(made.begin(), made.end(), [&](const MadeLine& m) { return journal_identity_proves(there, m.identity); });
            const std::string said = i.path + " (nothing shows it is the file whose read-only mark the hub took off, "
                                              "so no mark was set)";
            if (!changed_by_the_work && std::find(result.kept.begin(), result.kept.end(), said) == result.kept.end())
                result.kept.push_back(said);
            continue;
        }
        if (platform::set_file_read_only(i.path, true))
            result.restored.push_back(i.path);
        else
            result.failed.push_back(i.path + " (its read-only mark could not be set again)");
    }
    for (const EntryItem& i : items) {
        if (i.kind != KIND_RESTORE_POINTS) continue;
        for (std::string& p : finish_restore_point_leftovers(i.path, i.backup_folder_existed, &result.held))
            result.removed.push_back(std::move(p));
    }
    // After the restore points: a restore cut off is finished first, and what it left decides.
    for (const EntryItem& i : items)
        if (i.kind == KIND_TAKE_NEWER) finish_journaled_take(i, result);
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->kind == KIND_ONCE_EMPTY) remove_journaled_folder_once_empty(it->path, result);
    for (const EntryItem& i : items) {
        if (i.kind != KIND_NAMED || !exists_no_follow(i.path)) continue;
        // Said of the work's new copy only where that copy got in.
        if (!i.original.empty() && !(is_real_file(to_path(i.original)) && journal_identity_matches(i.original, i.token)))
            continue;
        (i.held ? result.held : result.kept).push_back(i.path + (i.why.empty() ? "" : " (" + i.why + ")"));
    }
    return result;
}

// The first place the entry recorded that lies in none the hub knows now, "" when all do. A
// user's broad folder is none: the items there are refused one by one.
std::string journal_entry_unknown_place(const std::optional<std::vector<std::string>>& places,
                                        const std::vector<std::string>& known) {
    if (!places) return {};
    const std::vector<std::string> user_roots = journal_user_roots();
    for (const std::string& place : *places)
        if (!journal_place_known(place, known) && !journal_broad_folder(place, user_roots)) return place;
    return {};
}

bool journal_entry_names_within(const Json& entry, const std::string& folder) {
    for (const EntryItem& i : entry_items(entry))
        if (journal_path_within(i.path, folder) || (!i.original.empty() && journal_path_within(i.original, folder)))
            return true;
    return false;
}

// An entry that cannot be read goes into the data folder's own corner, out of the journal.
JournaledWorkResult set_unreadable_journal_entry_aside(const fs::path& file) {
    JournaledWorkResult bad;
    const std::string name = path_utf8(file);
    try {
        const fs::path dir = to_path(app_data_dir()) / JOURNAL_UNREADABLE_DIR_NAME;
        safe_makedirs(path_utf8(dir));
        const std::string aside = free_name_beside(path_utf8(dir / file.filename()), "");
        std::error_code ec;
        fs::rename(file, to_path(aside), ec);
        if (ec) throw HubError(ec.message());
        bad.kept.push_back(name + " (the hub's record of this work could not be read; it was set aside as " + aside +
                           ")");
    } catch (const std::exception& e) {
        bad.failed.push_back(name + " (the hub's record of this work could not be read, nor set aside: " +
                             e.what() + ")");
    }
    return bad;
}

std::vector<JournaledWorkResult> finish_entries(const std::function<bool(const std::string&, const Json&)>& chosen,
                                                const std::vector<std::string>& known) {
    std::vector<JournaledWorkResult> out;
    try {
        const fs::path dir = to_path(work_journal_dir());
        if (!is_real_folder(dir)) return out;
        std::vector<fs::path> entries;
        std::error_code ec;
        for (const fs::path& entry : folder_entries(dir, ec))
            if (is_real_file(entry) && iends_with(path_utf8(entry.filename()), JOURNAL_ENTRY_EXTENSION))
                entries.push_back(entry);
        std::sort(entries.begin(), entries.end());
        for (const fs::path& file : entries) {
            const std::string name = path_utf8(file);
            auto entry = read_json_file(name);
            if (!entry || !entry->is_object()) {
                if (chosen(name, Json())) out.push_back(set_unreadable_journal_entry_aside(file));
                continue;
            }
            if (!chosen(name, *entry)) continue;
            // A place not there now, or there but not one this start knows (a game not detected
            // this once): the entry waits for it.
            std::string missing = journal_entry_missing_place(entry_items(*entry), journal_entry_places(*entry));
            if (missing.empty()) missing = journal_entry_unknown_place(journal_entry_places(*entry), known);
            if (!missing.empty()) {
                // Left whole until its place is back; said the first time only.
                if (entry->value(JOURNAL_WAITING_SAID_FIELD, false)) continue;
                (*entry)[JOURNAL_WAITING_SAID_FIELD] = true;
                try {
                    save_json_file(name, *entry);
                } catch (...) {
                    note_ignored_failure();
                }
                JournaledWorkResult waits;
                waits.game_key = item_text(*entry, "game");
                waits.operation = item_text(*entry, "operation");
                waits.waiting.push_back(missing);
                out.push_back(std::move(waits));
                continue;
            }
            // Finishing may itself note work (a restore point's last folders): never this entry.
            set_journal_entry_live(name, true);
            JournaledWorkResult result = finish_entry(name, *entry, known);
            set_journal_entry_live(name, false);
            if (result.failed.empty()) {
                std::error_code e;
                fs::remove(to_path(journal_made_log(name)), e);
                if (e) note_ignored_failure();
                fs::remove(file, e);
                if (e) note_ignored_failure();
            }
            if (!result.removed.empty() || !result.restored.empty() || !result.failed.empty() ||
                !result.kept.empty())
                out.push_back(std::move(result));
        }
    } catch (...) {
        note_ignored_failure();
    }
    return out;
}

}  // namespace

std::vector<JournaledWorkResult> finish_journaled_work(const std::vector<std::string>& known_places) {
    if (!hub_lock_held()) return {};  // the entries are another hub's, perhaps still at work
    {
        std::lock_guard<std::mutex> lock(g_known_places_mutex);
        g_known_places.clear();
        // A user's broad folder is no place of the hub's, whoever names it.
        const std::vector<std::string> user_roots = journal_user_roots();
        for (const std::string& p : known_places)
            if (!p.empty() && !journal_broad_folder(normalize_path(p), user_roots))
                g_known_places.push_back(normalize_path(p));
    }
    // A save of an entry, of the state file or of the note of what restores put back, cut off
    // before its rename, left only its temporary file: with the lock, no other hub saves there.
    // A folder of that name that is a link is not the hub's journal.
    if (is_real_folder(to_path(work_journal_dir())))
        remove_cut_off_saves(work_journal_dir(),
                             [](std::string_view name) { return iends_with(name, JOURNAL_ENTRY_EXTENSION); });
    remove_cut_off_saves(app_data_dir(), [](std::string_view name) {
        return iequals(name, STATE_FILE) || iequals(name, PUT_BACK_ORIGINALS_FILE);
    });
    // The lanes' records in folders of their own (a UEVR build's content record).
    for (const std::string& dir : hub_records_folders())
        if (is_real_folder(to_path(dir)))
            remove_cut_off_saves(dir, [](std::string_view name) { return iends_with(name, ".json"); });
    // A kill between an entry's removal and its made log's leaves that log alone.
    try {
        std::error_code ec;
        for (const fs::path& f : folder_entries(to_path(work_journal_dir()), ec)) {
            const std::string name = path_utf8(f);
            if (iends_with(name, JOURNAL_MADE_EXTENSION) && is_real_file(f) &&
                !exists_no_follow(name.substr(0, name.size() - std::string(JOURNAL_MADE_EXTENSION).size())))
                fs::remove(f, ec);
        }
    } catch (...) {
        note_ignored_failure();
    }
    return finish_entries([](const std::string&, const Json&) { return true; }, journal_known_places());
}

std::vector<JournaledWorkResult> finish_journaled_work_naming(const std::string& path, const std::string& works_in) {
    if (path.empty() || !hub_lock_held()) return {};
    const std::string folder = normalize_path(path);
    std::vector<std::string> known = journal_known_places(folder);
    if (!works_in.empty()) known.push_back(normalize_path(works_in));
    return finish_entries([&](const std::string& name, const Json& entry) {
        return entry.is_object() && !journal_entry_live(name) && journal_entry_names_within(entry, folder);
    }, known);
}

}  // namespace hub
