#include "core/work_journal.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <system_error>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/write_guard.h"
#include "platform/platform.h"

namespace hub {
namespace {

constexpr const char* JOURNAL_DIR_NAME = "journal";
constexpr const char* JOURNAL_ENTRY_EXTENSION = ".json";

std::atomic<unsigned> g_journal_counter{0};

bool journal_path_taken(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(to_path(path), ec));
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

void check_journaled_path(const std::string& path) {
    if (path.empty() || !to_path(path).is_absolute())
        throw HubError("The hub can only record a full path for its work, not \"" + path + "\".");
    if (journal_path_taken(path))
        throw HubError("Something is already at " + path + ", so the hub did not use that name for its work.");
}

}  // namespace

std::string work_journal_dir() { return path_utf8(to_path(app_data_dir()) / JOURNAL_DIR_NAME); }

WorkJournal::WorkJournal(std::string operation, std::string game_key)
    : operation_(std::move(operation)), game_key_(std::move(game_key)) {}

WorkJournal::~WorkJournal() {
    if (entry_path_.empty()) return;
    try {
        if (anything_left()) return;  // the next start finishes it
        std::error_code ec;
        fs::remove(to_path(entry_path_), ec);
        if (ec) note_ignored_failure();
    } catch (...) {
        note_ignored_failure();
    }
}

bool WorkJournal::anything_left() const {
    return std::any_of(items_.begin(), items_.end(), [](const Item& i) { return journal_path_taken(i.path); });
}

void WorkJournal::note_created(const std::string& path) { note_created(std::vector<std::string>{path}); }

void WorkJournal::note_created(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    for (const std::string& p : paths) check_journaled_path(p);
    for (const std::string& p : paths) items_.push_back({p, {}});
    save();
}

void WorkJournal::note_moved_aside(const std::string& original, const std::string& aside) {
    check_journaled_path(aside);
    if (original.empty() || !to_path(original).is_absolute())
        throw HubError("The hub can only record a full path for its work, not \"" + original + "\".");
    items_.push_back({aside, original});
    save();
}

void WorkJournal::keep(const std::string& path) {
    const auto before = items_.size();
    std::erase_if(items_, [&](const Item& i) { return same_path(i.path, path); });
    if (items_.size() != before && !entry_path_.empty()) save();
}

void WorkJournal::save() {
    if (entry_path_.empty()) entry_path_ = path_utf8(to_path(work_journal_dir()) / new_entry_name(operation_));
    Json entry = Json::object();
    entry["operation"] = operation_;
    entry["game"] = game_key_;
    Json items = Json::array();
    for (const Item& i : items_) {
        Json item = Json::object();
        item["path"] = i.path;
        if (!i.original.empty()) item["original"] = i.original;
        items.push_back(std::move(item));
    }
    entry["paths"] = std::move(items);
    save_json_file(entry_path_, entry);
}

std::string free_name_beside(const std::string& base, const std::string& suffix) {
    std::string name = base + suffix;
    for (int i = 2; journal_path_taken(name); ++i) {
        if (i > 1000) throw HubError("No free name was found beside " + base + ".");
        name = base + suffix + "-" + std::to_string(i);
    }
    return name;
}

namespace {

// Removes a leftover the entry names: a file, a link (never what it points at) or the
// hub's folder, whole.
void remove_journaled_leftover(const std::string& path, JournaledWorkResult& result) {
    if (!journal_path_taken(path)) return;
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

JournaledWorkResult finish_entry(const Json& entry) {
    JournaledWorkResult result;
    if (const auto g = entry.find("game"); g != entry.end() && g->is_string()) result.game_key = g->get<std::string>();
    if (const auto o = entry.find("operation"); o != entry.end() && o->is_string())
        result.operation = o->get<std::string>();
    const auto paths = entry.find("paths");
    if (paths == entry.end() || !paths->is_array()) return result;
    // Newest first: a later step may have been made inside an earlier one's folder.
    for (auto it = paths->rbegin(); it != paths->rend(); ++it) {
        if (!it->is_object()) continue;
        const auto p = it->find("path");
        if (p == it->end() || !p->is_string()) continue;
        const std::string path = p->get<std::string>();
        if (path.empty() || !to_path(path).is_absolute()) continue;
        const auto o = it->find("original");
        if (o != it->end() && o->is_string() && !o->get<std::string>().empty()) {
            const std::string original = o->get<std::string>();
            if (!journal_path_taken(path)) continue;
            if (!journal_path_taken(original)) {
                std::error_code ec;
                fs::rename(to_path(path), to_path(original), ec);
                if (ec)
                    result.failed.push_back(path + " (" + ec.message() + ")");
                else
                    result.restored.push_back(original);
                continue;
            }
        }
        remove_journaled_leftover(path, result);
    }
    return result;
}

}  // namespace

std::vector<JournaledWorkResult> finish_journaled_work() {
    std::vector<JournaledWorkResult> out;
    try {
        const fs::path dir = to_path(work_journal_dir());
        if (!is_real_folder(dir)) return out;
        remove_stale_save_temps(path_utf8(dir), std::chrono::seconds(0));
        std::vector<fs::path> entries;
        std::error_code ec;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code e;
            if (it->is_regular_file(e) && iends_with(path_utf8(it->path().filename()), JOURNAL_ENTRY_EXTENSION))
                entries.push_back(it->path());
        }
        std::sort(entries.begin(), entries.end());
        for (const fs::path& file : entries) {
            const auto entry = read_json_file(path_utf8(file));
            if (!entry || !entry->is_object()) {
                JournaledWorkResult bad;
                bad.failed.push_back(path_utf8(file) + " (the hub's record of this work could not be read)");
                out.push_back(std::move(bad));
                continue;
            }
            JournaledWorkResult result = finish_entry(*entry);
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

}  // namespace hub
