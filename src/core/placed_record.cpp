#include "core/placed_record.h"

#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <tuple>

#include "core/digest.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/write_guard.h"
#include "platform/platform.h"

namespace hub {
namespace {

constexpr const char* UNKNOWN_FIELD = "unknown";
constexpr const char* UNKNOWN_SAVED_FIELD = "record_saved";

std::string name_key(const std::string& rel) {
    std::string k = ascii_lower(rel);
    for (char& c : k)
        if (c == '\\') c = '/';
    return k;
}

std::optional<std::int64_t> resolution_for_testing;
std::mutex resolution_mutex;

std::int64_t write_time_resolution(const std::string& file) {
    {
        const std::lock_guard<std::mutex> hold(resolution_mutex);
        if (resolution_for_testing) return *resolution_for_testing;
    }
    return platform::write_time_resolution_ticks(file);
}

// Digests of files whose write time proves them, by path, size and that time: a confirmation's
// count and the restore after it read each file once. A few thousand entries at most.
struct DigestCache {
    std::mutex mutex;
    std::map<std::tuple<std::string, std::uint64_t, std::int64_t>, std::string> by_file;
};
DigestCache& digest_cache() {
    static DigestCache cache;
    return cache;
}
constexpr std::size_t DIGEST_CACHE_LIMIT = 8192;

}  // namespace

PlacedWord PlacedWord::file(std::string sha256, std::uint64_t size, std::optional<std::int64_t> written) {
    PlacedWord w;
    w.sha256 = std::move(sha256);
    w.size = size;
    w.written = written;
    return w;
}

PlacedWord PlacedWord::removal() {
    PlacedWord w;
    w.removed = true;
    return w;
}

std::optional<PlacedWord> PlacedWord::read(const Json& entry) {
    if (!entry.is_object()) return std::nullopt;
    const Json removed = json_field(entry, "removed");
    if (removed.is_boolean() && removed.get<bool>()) return removal();
    const Json sha = json_field(entry, "sha256"), size = json_field(entry, "size"), time = json_field(entry, "written");
    if (!sha.is_string() || !is_sha256_hex(sha.get<std::string>()) || !size.is_number_unsigned()) return std::nullopt;
    PlacedWord w = file(sha.get<std::string>(), size.get<std::uint64_t>());
    if (time.is_number_integer()) w.written = time.get<std::int64_t>();
    return w;
}

Json PlacedWord::to_json() const {
    if (removed) return Json{{"removed", true}};
    Json out{{"sha256", sha256}, {"size", size}};
    if (written) out["written"] = *written;
    return out;
}

std::optional<std::int64_t> record_saved_ticks(const Json& manifest, const std::string& manifest_path) {
    // The clock's time at the save, where the writer noted it: a later edit of the record by
    // other work (a folder handed over, a restore's mark) leaves it as it was. A file written just
    // before the save may show a time up to the volume's resolution later (rounded up).
    const Json saved = manifest.is_object() ? json_field(manifest, RECORD_SAVED_FIELD) : Json();
    if (saved.is_number_integer()) return saved.get<std::int64_t>() + write_time_resolution(manifest_path);
    if (manifest_path.empty()) return std::nullopt;
    return platform::file_write_ticks(manifest_path);
}

Json placed_word_unknown(std::optional<std::int64_t> record_saved) {
    Json out{{UNKNOWN_FIELD, true}};
    if (record_saved) out[UNKNOWN_SAVED_FIELD] = *record_saved;
    return out;
}

bool is_placed_word_unknown(const Json& entry) {
    const Json u = entry.is_object() ? json_field(entry, UNKNOWN_FIELD) : Json();
    return u.is_boolean() && u.get<bool>();
}

std::vector<std::pair<std::string, Json>> placed_words_of_record(const Json& manifest, const std::string& manifest_path) {
    std::vector<std::pair<std::string, Json>> out;
    if (!manifest.is_object()) return out;
    std::optional<std::optional<std::int64_t>> saved;  // read once, for the first name without a word
    // The record's words by name; an entry is one word, or a list of them while an install is
    // under way (what stood there and what it puts there: a kill between leaves either).
    std::multimap<std::string, Json> words;
    const auto placed = manifest.find("placed_files");
    if (placed != manifest.end() && placed->is_object()) {
        for (auto e = placed->begin(); e != placed->end(); ++e) {
            const Json& v = e.value();
            for (const Json& w : v.is_array() ? v : Json::array({v}))
                if (PlacedWord::read(w)) words.emplace(name_key(e.key()), w);
        }
    }
    std::set<std::string> named;
    for (const char* field : {"overwritten_files", "new_files", "removed_files"}) {
        const auto list = manifest.find(field);
        if (list == manifest.end() || !list->is_array()) continue;
        for (const Json& item : *list) {
            if (!item.is_string()) continue;
            const std::string rel = item.get<std::string>();
            if (!named.insert(name_key(rel)).second) continue;
            const auto [from, to] = words.equal_range(name_key(rel));
            if (from == to) {
                if (!saved) saved = record_saved_ticks(manifest, manifest_path);
                out.emplace_back(rel, placed_word_unknown(*saved));
            }
            for (auto it = from; it != to; ++it) out.emplace_back(rel, std::move(it->second));  // each name once
        }
    }
    return out;
}

const std::string& FileDigests::of(const std::string& file) { return of(file, true); }

const std::string& FileDigests::read(const std::string& file) { return of(file, false); }

const std::string& FileDigests::of(const std::string& file, bool by_time) {
    if (by_time) {
        for (const auto& [path, digest] : seen_)
            if (path == file) return digest;
    } else {
        std::erase_if(seen_, [&](const auto& s) { return s.first == file; });
    }
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(to_path(file), ec);
    const std::optional<std::int64_t> proved = ec ? std::nullopt : provable_write_time(file);
    const std::int64_t written = proved.value_or(0);
    DigestCache& cache = digest_cache();
    std::string d;
    if (proved && by_time) {
        const std::lock_guard<std::mutex> hold(cache.mutex);
        const auto it = cache.by_file.find({file, size, written});
        if (it != cache.by_file.end()) d = it->second;
    }
    if (d.empty()) {
        try {
            d = sha256_file(file);
        } catch (...) {
            note_ignored_failure();  // unreadable: matches nothing, so it stays
        }
        // Kept only where the file's time was proved before the read: a change since shows another.
        const std::optional<std::int64_t> after = platform::file_write_ticks(file);
        if (!d.empty() && proved && after.value_or(written - 1) == written) {
            const std::lock_guard<std::mutex> hold(cache.mutex);
            if (cache.by_file.size() >= DIGEST_CACHE_LIMIT) cache.by_file.clear();
            cache.by_file[{file, size, written}] = d;
        } else if (proved && !by_time) {
            const std::lock_guard<std::mutex> hold(cache.mutex);
            cache.by_file.erase({file, size, written});  // what it held is not these bytes
        }
    }
    seen_.emplace_back(file, std::move(d));
    return seen_.back().second;
}

bool holds_placed_word(const std::string& file, const std::vector<const Json*>& entries, FileDigests& digests) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(to_path(file), ec);
    if (ec) return false;
    const std::optional<std::int64_t> now = platform::file_write_ticks(file);
    for (const Json* e : entries) {
        const std::optional<PlacedWord> w = PlacedWord::read(*e);
        if (!w || w->removed || w->size != size) continue;
        if (w->written && now && *w->written == *now) return true;
        const std::string& d = digests.of(file);
        if (!d.empty() && iequals(d, w->sha256)) return true;
    }
    return false;
}

Owner owner_at(const std::string& file, const std::vector<const Json*>& entries, FileDigests& digests) {
    if (!exists_no_follow(to_path(file))) return Owner::Hub;  // nothing there to lose
    return owner_of_found(file, is_real_file(to_path(file)), entries, digests);
}

Owner owner_of_found(const std::string& file, bool real_file, const std::vector<const Json*>& entries,
                     FileDigests& digests) {
    bool unknown = false;
    for (const Json* e : entries) unknown = unknown || is_placed_word_unknown(*e);
    if (real_file && holds_placed_word(file, entries, digests)) return Owner::Hub;
    return unknown ? Owner::Unknown : Owner::User;
}

bool written_after_wordless_records(const std::string& file, const std::vector<const Json*>& entries) {
    bool any = false;
    const std::optional<std::int64_t> written = platform::file_write_ticks(file);
    for (const Json* e : entries) {
        if (!is_placed_word_unknown(*e)) continue;
        const Json saved = json_field(*e, UNKNOWN_SAVED_FIELD);
        if (!saved.is_number_integer()) return false;
        // A write time that cannot be read proves no write by the hub: the player's, as in a
        // hub-owned folder.
        if (written && *written <= saved.get<std::int64_t>()) return false;
        any = true;
    }
    return any;
}

Owner owner_of_created(const std::string& file, bool real_file, const std::vector<const Json*>& entries,
                       FileDigests& digests) {
    const Owner owner = owner_of_found(file, real_file, entries, digests);
    if (owner != Owner::Unknown) return owner;
    return written_after_wordless_records(file, entries) ? Owner::User : Owner::Hub;
}

std::optional<std::int64_t> provable_write_time(const std::string& file) {
    const std::optional<std::int64_t> written = platform::file_write_ticks(file);
    if (!written) return std::nullopt;
    // A write in the same tick as this one would show this very time.
    if (platform::write_ticks_now() - *written <= write_time_resolution(file)) return std::nullopt;
    return written;
}

void set_write_time_resolution_for_testing(std::optional<std::int64_t> ticks) {
    const std::lock_guard<std::mutex> hold(resolution_mutex);
    resolution_for_testing = ticks;
}

}  // namespace hub
