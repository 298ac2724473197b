#include "core/work_journal.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <mutex>
#include <set>
#include <system_error>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/restore_point.h"
#include "core/write_guard.h"
#include "platform/platform.h"

namespace hub {
namespace {

constexpr const char* JOURNAL_DIR_NAME = "journal";
constexpr const char* JOURNAL_ENTRY_EXTENSION = ".json";

constexpr const char* KIND_REMOVE = "remove";
constexpr const char* KIND_MOVED_ASIDE = "moved_aside";
constexpr const char* KIND_ONCE_EMPTY = "once_empty";
constexpr const char* KIND_RESTORE_POINTS = "restore_points";
constexpr const char* KIND_ABOUT = "about";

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

void check_full_path(const std::string& path) {
    if (path.empty() || !plain_path(to_path(path)).is_absolute())
        throw HubError("The hub can only record a full path for its work, not \"" + path + "\".");
}

void check_journaled_path(const std::string& path) {
    check_full_path(path);
    if (exists_no_follow(path))
        throw HubError("Something is already at " + path + ", so the hub did not use that name for its work.");
}

}  // namespace

std::string work_journal_dir() { return path_utf8(to_path(app_data_dir()) / JOURNAL_DIR_NAME); }

WorkJournal::WorkJournal(std::string operation, std::string game_key)
    : operation_(std::move(operation)), game_key_(std::move(game_key)) {}

WorkJournal::~WorkJournal() {
    if (entry_path_.empty()) return;
    try {
        set_journal_entry_live(entry_path_, false);
        if (anything_left()) return;  // the next start finishes it
        std::error_code ec;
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
            case Kind::About: return false;  // nothing of the work's own
            default: return exists_no_follow(i.path);
        }
    });
}

void WorkJournal::note_created(const std::string& path) { note_created(std::vector<std::string>{path}); }

void WorkJournal::note_created(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    for (const std::string& p : paths) check_journaled_path(p);
    for (const std::string& p : paths) items_.push_back({Kind::Remove, p, {}, {}});
    save();
}

void WorkJournal::note_moved_aside(const std::string& original, const std::string& aside) {
    check_journaled_path(aside);
    check_full_path(original);
    items_.push_back({Kind::MovedAside, aside, original, {}});
    save();
}

std::vector<std::string> WorkJournal::note_folders_to_make(const std::string& dir) {
    check_full_path(dir);
    std::vector<std::string> missing;
    for (fs::path p = to_path(dir); !p.empty() && !exists_no_follow(path_utf8(p)); p = p.parent_path()) {
        missing.insert(missing.begin(), path_utf8(p));
        if (p == p.parent_path()) break;
    }
    if (missing.empty()) return missing;
    for (const std::string& p : missing) items_.push_back({Kind::OnceEmpty, p, {}, {}});
    save();
    return missing;
}

void WorkJournal::note_remove_once_empty(const std::string& folder) {
    check_full_path(folder);
    items_.push_back({Kind::OnceEmpty, folder, {}, {}});
    save();
}

void WorkJournal::note_removing(const std::string& path) { note_removing(std::vector<std::string>{path}); }

void WorkJournal::note_removing(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    for (const std::string& p : paths) check_full_path(p);
    for (const std::string& p : paths) items_.push_back({Kind::Remove, p, {}, {}});
    save();
}

void WorkJournal::note_restore_points(const std::string& root, std::optional<bool> backup_folder_existed) {
    check_full_path(root);
    for (const Item& i : items_)
        if (i.kind == Kind::RestorePoints && same_path(i.path, root) &&
            i.backup_folder_existed == backup_folder_existed)
            return;
    items_.push_back({Kind::RestorePoints, root, {}, backup_folder_existed});
    save();
}

void WorkJournal::about(const std::string& path) {
    check_full_path(path);
    items_.push_back({Kind::About, path, {}, {}});
}

void WorkJournal::keep(const std::string& path) {
    const auto before = items_.size();
    std::erase_if(items_, [&](const Item& i) {
        return i.kind != Kind::RestorePoints && i.kind != Kind::About && same_path(i.path, path);
    });
    if (items_.size() != before && !entry_path_.empty()) save();
}

void WorkJournal::save() {
    if (entry_path_.empty()) {
        entry_path_ = path_utf8(to_path(work_journal_dir()) / new_entry_name(operation_));
        set_journal_entry_live(entry_path_, true);
    }
    Json entry = Json::object();
    entry["operation"] = operation_;
    entry["game"] = game_key_;
    Json items = Json::array();
    for (const Item& i : items_) {
        Json item = Json::object();
        switch (i.kind) {
            case Kind::Remove: item["kind"] = KIND_REMOVE; break;
            case Kind::MovedAside: item["kind"] = KIND_MOVED_ASIDE; break;
            case Kind::OnceEmpty: item["kind"] = KIND_ONCE_EMPTY; break;
            case Kind::RestorePoints: item["kind"] = KIND_RESTORE_POINTS; break;
            case Kind::About: item["kind"] = KIND_ABOUT; break;
        }
        item["path"] = i.path;
        if (!i.original.empty()) item["original"] = i.original;
        if (i.backup_folder_existed) item["backup_folder_existed"] = *i.backup_folder_existed;
        items.push_back(std::move(item));
    }
    entry["paths"] = std::move(items);
    save_json_file(entry_path_, entry);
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

// Removes a leftover the entry names: a file, a link (never what it points at) or the
// hub's folder, whole.
void remove_journaled_leftover(const std::string& path, JournaledWorkResult& result) {
    if (!exists_no_follow(path)) return;
    if (is_protected_folder(path)) {
        result.failed.push_back(path + " (a protected folder is never removed)");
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

std::string item_text(const Json& item, const char* key) {
    const auto it = item.find(key);
    return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool full_path(const std::string& p) { return !p.empty() && plain_path(to_path(p)).is_absolute(); }

struct EntryItem {
    std::string kind, path, original;
    std::optional<bool> backup_folder_existed;
};

// The entry's items that can be acted on, in the order they were noted.
std::vector<EntryItem> entry_items(const Json& entry) {
    std::vector<EntryItem> out;
    const auto paths = entry.find("paths");
    if (paths == entry.end() || !paths->is_array()) return out;
    for (const Json& item : *paths) {
        if (!item.is_object()) continue;
        EntryItem e{item_text(item, "kind"), item_text(item, "path"), item_text(item, "original"), {}};
        if (!full_path(e.path)) continue;
        if (e.kind.empty()) e.kind = e.original.empty() ? KIND_REMOVE : KIND_MOVED_ASIDE;
        if (e.kind == KIND_MOVED_ASIDE && !full_path(e.original)) continue;
        if (const auto b = item.find("backup_folder_existed"); b != item.end() && b->is_boolean())
            e.backup_folder_existed = b->get<bool>();
        out.push_back(std::move(e));
    }
    return out;
}

JournaledWorkResult finish_entry(const Json& entry) {
    JournaledWorkResult result;
    result.game_key = item_text(entry, "game");
    result.operation = item_text(entry, "operation");
    const std::vector<EntryItem> items = entry_items(entry);
    for (const EntryItem& i : items) {
        result.named.push_back(i.path);
        if (!i.original.empty()) result.named.push_back(i.original);
    }
    // Newest first: a later step may have been made inside an earlier one's folder. The
    // restore points are finished after the leftovers around them are gone, and the folders
    // the work made go last, once empty.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->kind == KIND_MOVED_ASIDE) {
            if (!exists_no_follow(it->path)) continue;
            if (!exists_no_follow(it->original)) {
                std::error_code ec;
                fs::rename(to_path(it->path), to_path(it->original), ec);
                if (ec)
                    result.failed.push_back(it->path + " (" + ec.message() + ")");
                else
                    result.restored.push_back(it->original);
                continue;
            }
            remove_journaled_leftover(it->path, result);
        } else if (it->kind == KIND_REMOVE) {
            remove_journaled_leftover(it->path, result);
        }
    }
    for (const EntryItem& i : items) {
        if (i.kind != KIND_RESTORE_POINTS) continue;
        for (std::string& p : finish_restore_point_leftovers(i.path, i.backup_folder_existed))
            result.removed.push_back(std::move(p));
    }
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->kind == KIND_ONCE_EMPTY) remove_journaled_folder_once_empty(it->path, result);
    return result;
}

bool entry_names(const Json& entry, const std::string& path) {
    for (const EntryItem& i : entry_items(entry))
        if (same_path(i.path, path) || (!i.original.empty() && same_path(i.original, path))) return true;
    return false;
}

std::vector<JournaledWorkResult> finish_entries(const std::function<bool(const std::string&, const Json&)>& chosen) {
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
            const auto entry = read_json_file(name);
            if (!entry || !entry->is_object()) {
                if (!chosen(name, Json())) continue;
                JournaledWorkResult bad;
                bad.failed.push_back(name + " (the hub's record of this work could not be read)");
                out.push_back(std::move(bad));
                continue;
            }
            if (!chosen(name, *entry)) continue;
            // Finishing may itself note work (a restore point's last folders): never this entry.
            set_journal_entry_live(name, true);
            JournaledWorkResult result = finish_entry(*entry);
            set_journal_entry_live(name, false);
            if (result.failed.empty()) {
                std::error_code e;
                fs::remove(file, e);
                if (e) note_ignored_failure();
            }
            if (!result.removed.empty() || !result.restored.empty() || !result.failed.empty())
                out.push_back(std::move(result));
        }
    } catch (...) {
        note_ignored_failure();
    }
    return out;
}

}  // namespace

std::vector<JournaledWorkResult> finish_journaled_work() {
    // A save of an entry cut off before its rename left only its temporary file.
    remove_stale_save_temps(work_journal_dir(), std::chrono::seconds(0));
    return finish_entries([](const std::string&, const Json&) { return true; });
}

std::vector<JournaledWorkResult> finish_journaled_work_naming(const std::string& path) {
    if (path.empty()) return {};
    return finish_entries([&](const std::string& name, const Json& entry) {
        return entry.is_object() && !journal_entry_live(name) && entry_names(entry, path);
    });
}

}  // namespace hub
