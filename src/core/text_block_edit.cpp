#include "core/text_block_edit.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/json_file.h"
#include "core/kit_step.h"
#include "core/work_journal.h"
#include "core/write_guard.h"
#include "platform/file_copy.h"
#include "platform/platform.h"
#include "core/writers/json_file.h"
#include "core/writers/mod_files.h"

namespace hub {
namespace {

// ---------------------------------------------------------------- units

// UTF-8 to UTF-16 code units; a byte that starts no valid sequence becomes U+FFFD.
std::u16string utf8_to_utf16(std::string_view s) {
    std::u16string out;
    std::size_t i = 0;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    while (i < s.size()) {
        const unsigned char c = byte(i);
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
            cp = (char32_t(c & 0x1F) << 6) | (byte(i + 1) & 0x3F);
            len = 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < s.size()) {
            cp = (char32_t(c & 0x0F) << 12) | (char32_t(byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
            len = 3;
        } else if ((c & 0xF8) == 0xF0 && i + 3 < s.size()) {
            cp = (char32_t(c & 0x07) << 18) | (char32_t(byte(i + 1) & 0x3F) << 12) |
                 (char32_t(byte(i + 2) & 0x3F) << 6) | (byte(i + 3) & 0x3F);
            len = 4;
        }
        i += len;
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp > 0x10FFFF ? 0xFFFD : cp);
        }
    }
    return out;
}

// Over one code unit type: char for bytes and UTF-8, char16_t for UTF-16. The text is read
// through a view and each result built once, so a large file is copied no more than it must.
template <class C>
using Units = std::basic_string<C>;
template <class C>
using UnitView = std::basic_string_view<C>;

template <class C>
Units<C> units_of(std::string_view utf8);
template <>
std::string units_of<char>(std::string_view utf8) {
    return std::string(utf8);
}
template <>
std::u16string units_of<char16_t>(std::string_view utf8) {
    return utf8_to_utf16(utf8);
}

template <class C>
bool is_line_end(C c) {
    return c == '\n' || c == '\r';
}

// A line that begins with the marker, nothing but blanks after it.
template <class C>
bool marker_line(UnitView<C> t, std::size_t begin, std::size_t end, UnitView<C> marker) {
    if (marker.empty() || end - begin < marker.size() || t.compare(begin, marker.size(), marker) != 0) return false;
    for (std::size_t i = begin + marker.size(); i < end; ++i)
        if (t[i] != ' ' && t[i] != '\t') return false;
    return true;
}

struct Span {
    std::size_t begin = 0;  // of the start-marker line
    std::size_t end = 0;    // past the end-marker line and its line end
};

// The first end-marker line that follows a start-marker line, from the nearest such start
// line (a stray start line above the block is not part of it).
template <class C>
std::optional<Span> find_block(UnitView<C> t, const TextBlock& block) {
    const Units<C> start = units_of<C>(block.start_marker), end = units_of<C>(block.end_marker);
    std::optional<std::size_t> open;
    std::size_t i = 0;
    while (i < t.size()) {
        std::size_t e = i;
        while (e < t.size() && !is_line_end<C>(t[e])) ++e;
        std::size_t next = e;
        if (next < t.size()) next += (t[next] == '\r' && next + 1 < t.size() && t[next + 1] == '\n') ? 2 : 1;
        if (marker_line<C>(t, i, e, start))
            open = i;
        else if (open && marker_line<C>(t, i, e, end))
            return Span{*open, next};
        i = next;
    }
    return std::nullopt;
}

// The file's own line end: its first one, else LF.
template <class C>
Units<C> first_line_end(UnitView<C> t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\n') return units_of<C>("\n");
        if (t[i] == '\r') return units_of<C>(i + 1 < t.size() && t[i + 1] == '\n' ? "\r\n" : "\r");
    }
    return units_of<C>("\n");
}

// Appends the text with the block after its last line to `out`; false (nothing appended)
// when the text holds the block already.
template <class C>
bool append_with_block(Units<C>& out, UnitView<C> t, const TextBlock& block) {
    if (find_block<C>(t, block)) return false;
    const Units<C> le = first_line_end<C>(t);
    Units<C> added;
    if (!t.empty()) added += le;  // ends the last line, or leaves one empty line
    added += units_of<C>(block.start_marker) + le;
    for (const std::string& line : block.lines) added += units_of<C>(line) + le;
    added += units_of<C>(block.end_marker) + le;
    out.reserve(out.size() + t.size() + added.size());
    out.append(t);
    out += added;
    return true;
}

// Appends the text without its first block to `out`; false (nothing appended) when it has none.
template <class C>
bool append_without_block(Units<C>& out, UnitView<C> t, const TextBlock& block) {
    const std::optional<Span> span = find_block<C>(t, block);
    if (!span) return false;
    UnitView<C> before = t.substr(0, span->begin);
    const UnitView<C> after = t.substr(span->end);
    if (!before.empty()) {
        // The one line end the add put before the block...
        const Units<C> le = first_line_end<C>(t);
        std::size_t cut = 0;
        if (before.size() >= le.size() && before.compare(before.size() - le.size(), le.size(), le) == 0)
            cut = le.size();
        else if (before.size() >= 2 && before[before.size() - 2] == '\r' && before.back() == '\n')
            cut = 2;
        else if (is_line_end<C>(before.back()))
            cut = 1;
        // ...unless text written after the block would join the line above it.
        const bool joins = !after.empty() && before.size() > cut && !is_line_end<C>(before[before.size() - cut - 1]);
        if (!joins) before.remove_suffix(cut);
    }
    out.reserve(out.size() + before.size() + after.size());
    out.append(before);
    out.append(after);
    return true;
}

// ---------------------------------------------------------------- encodings

struct Decoded {
    TextEncoding encoding = TextEncoding::Bytes;
    std::string_view bom;
    std::string_view bytes;  // Bytes and Utf8Bom: the text after the BOM
    std::u16string units;    // UTF-16: the code units after the BOM, unchecked
    std::string_view odd_byte;  // UTF-16: a last byte without its pair, kept
};

// Views into `raw`, which must outlive the answer; UTF-16 is read into code units.
Decoded decode(std::string_view raw) {
    Decoded d;
    d.encoding = detect_text_encoding(raw);
    switch (d.encoding) {
        case TextEncoding::Bytes: d.bytes = raw; break;
        case TextEncoding::Utf8Bom:
            d.bom = raw.substr(0, 3);
            d.bytes = raw.substr(3);
            break;
        case TextEncoding::Utf16Le:
        case TextEncoding::Utf16Be: {
            const bool le = d.encoding == TextEncoding::Utf16Le;
            d.bom = raw.substr(0, 2);
            std::size_t i = 2;
            d.units.reserve((raw.size() - 2) / 2);
            for (; i + 1 < raw.size(); i += 2) {
                const auto a = static_cast<unsigned char>(raw[i]), b = static_cast<unsigned char>(raw[i + 1]);
                d.units += char16_t(le ? (a | (b << 8)) : ((a << 8) | b));
            }
            if (i < raw.size()) d.odd_byte = raw.substr(i);
            break;
        }
    }
    return d;
}

std::string encode_units(const Decoded& d, const std::u16string& units) {
    std::string out;
    out.reserve(d.bom.size() + 2 * units.size() + d.odd_byte.size());
    out += d.bom;
    const bool le = d.encoding == TextEncoding::Utf16Le;
    for (const char16_t u : units) {
        const char lo = char(u & 0xFF), hi = char((u >> 8) & 0xFF);
        out += le ? lo : hi;
        out += le ? hi : lo;
    }
    out += d.odd_byte;
    return out;
}

bool is_utf16(TextEncoding e) { return e == TextEncoding::Utf16Le || e == TextEncoding::Utf16Be; }

bool holds_no_text(std::string_view bytes) {
    const Decoded d = decode(bytes);
    return d.bytes.empty() && d.units.empty() && d.odd_byte.empty();
}

// ---------------------------------------------------------------- files

struct Target {
    fs::path file;
    bool exists = false;
    bool read_only = false;  // the user's mark, which the edit takes off for its change only
};

std::string refusal(const std::string& path, const std::string& why) {
    return path + " " + why + ", so the Hub did not change it.";
}

// The file to edit: where the path leads in the end, so a link (which Wine may not show as
// one) stays and its target is replaced. Refuses what cannot be replaced whole. A read-only
// file is edited like any other and stays read-only (users mark Engine.ini so the game keeps
// their settings).
Target resolve(const std::string& path, bool check_writable) {
    Target t{to_path(path), false};
    std::error_code ec;
    if (const std::string target = platform::link_final_path(path); !target.empty()) {
        // Windows answers in the disk's letter case: the file itself keeps the name it was given,
        // so the journal and the start-up pass name it as the user knows it.
        const std::string given = normalize_path(path);
        const bool itself = platform::WINDOWS_BUILD ? same_path(target, given) : target == given;
        t.file = to_path(itself ? given : target);
    } else if (platform::is_link_path(path)) {
        throw HubError(refusal(path, "is a link to a file that is not there"));
    }
    const fs::file_status st = fs::status(t.file, ec);
    if (!fs::exists(st)) return t;
    if (!fs::is_regular_file(st)) throw HubError(refusal(path, "is not a file"));
    if (check_writable) {
        t.read_only = platform::file_is_read_only(path_utf8(t.file));
        // The new text replaces the file, so its other names would keep the old one.
        const std::uintmax_t names = fs::hard_link_count(t.file, ec);
        if (!ec && names > 1) throw HubError(refusal(path, "has more than one name on the disk (a hard link)"));
    }
    t.exists = true;
    return t;
}

// The whole file in one read.
std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? std::streamoff(in.tellg()) : -1;
    if (size < 0) throw HubError(path_utf8(file) + " could not be read.");
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    if (size > 0 && !in.read(bytes.data(), size)) throw HubError(path_utf8(file) + " could not be read.");
    return bytes;
}

// Made at a name nothing holds and noted in the journal before its first byte, so a kill while
// it is written leaves a file the next start can show is the hub's; then written and forced to
// the disk before it is renamed over the file.
void text_edit_write_durably(const std::string& path, const std::string& bytes, WorkJournal& journal) {
    const platform::NewFile created = platform::create_file_new(path);
    if (created.error == std::errc::file_exists)
        throw TargetTakenError("Something else appeared at " + path + " while the hub worked, so it wrote nothing there.");
    if (created.error) throw HubError(write_failure_text(path, created.error));
    // Closed on every way out: Windows removes no file that is still open.
    struct Close {
        void operator()(std::FILE* file) const {
            if (std::fclose(file) != 0) note_ignored_failure();
        }
    };
    std::unique_ptr<std::FILE, Close> f(created.file);
    journal.note_made(path, created.identity);
    int err = 0;
    const auto put = [&](std::size_t from, std::size_t n) {
        if (!err && n && std::fwrite(bytes.data() + from, 1, n, f.get()) != n) err = errno ? errno : EIO;
        if (!err && std::fflush(f.get()) != 0) err = errno ? errno : EIO;
    };
    errno = 0;
    const std::size_t first = bytes.size() / 2;
    put(0, first);
    if (!err) kit_step("write: fill", path);
    put(first, bytes.size() - first);
    if (!err && !platform::sync_c_file(f.get())) err = errno ? errno : EIO;
    if (std::fclose(f.release()) != 0 && !err) err = errno ? errno : EIO;
    if (err) throw HubError(write_failure_text(path, std::error_code(err, std::generic_category())));
}

// Takes a read-only file's mark off for a change (Windows replaces and deletes no read-only
// file); false when there was none to take off.
bool text_edit_clear_mark(const Target& t, const std::string& path) {
    if (!t.read_only) return false;
    if (!platform::set_file_read_only(path_utf8(t.file), false))
        throw HubError(refusal(path, "is read-only and its mark could not be taken off"));
    return true;
}

void text_edit_set_mark_again(const Target& t) {
    if (t.read_only && !platform::set_file_read_only(path_utf8(t.file), true))
        throw HubError(path_utf8(t.file) + " was changed, but its read-only mark could not be set again.");
}

// The new text beside the file, with the file's attributes, renamed over it: the file is the
// old one or the new one at every moment. The copy beside is the journal's until it is gone,
// and so is a read-only mark taken off for the rename.
void text_edit_replace(const Target& t, const std::string& after, const std::string& game_key) {
    const std::string file = path_utf8(t.file);
    WorkJournal journal("text block edit", game_key, {path_utf8(t.file.parent_path())});
    const std::string beside = free_name_beside(file, TEXT_EDIT_NEW_TEXT_SUFFIX);
    journal.note_created(beside);
    if (t.read_only) journal.note_read_only(file);
    bool cleared = false;
    try {
        kit_step("write", beside);
        text_edit_write_durably(beside, after, journal);
        if (t.exists && !platform::copy_file_attributes(file, beside))
            throw HubError(file + " could not be changed: its attributes could not be given to the new text.");
        if (t.read_only) journal.note_read_only(file, beside);  // the mark is the new text's once it is in
        cleared = text_edit_clear_mark(t, file);
        kit_step("rename", file);
        std::error_code ec;
        fs::rename(to_path(beside), t.file, ec);
        if (ec)
            throw HubError(file + " could not be replaced (" + ec.message() +
                           "). If the game or an editor has it open, close it and try again.");
    } catch (const TargetTakenError&) {
        journal.keep(beside);  // someone else's file: neither removed now nor at the next start
        throw;
    } catch (...) {
        if (cleared && !platform::set_file_read_only(file, true)) note_ignored_failure();  // the journal sets it
        std::error_code ec;
        fs::remove(to_path(beside), ec);
        if (ec) note_ignored_failure();  // the journal names it for the next start
        throw;
    }
    text_edit_set_mark_again(t);
}

// ---------------------------------------------------------------- files the edit made
// "<app data>/text_block_files.json": {"made": [{"file" (the path as the caller names it),
// "block" (its start marker), "folders" (made for it, outermost first)}]}. Written before
// the file is made.

constexpr const char* TEXT_EDIT_MADE_RECORD = "text_block_files.json";
std::mutex g_text_edit_made_mutex;

std::string text_edit_made_record_path() { return path_utf8(to_path(app_data_dir()) / TEXT_EDIT_MADE_RECORD); }

Json text_edit_made_entries() {
    const std::optional<Json> record = read_json_file(text_edit_made_record_path());
    if (record && record->is_object())
        if (const auto made = record->find("made"); made != record->end() && made->is_array()) return *made;
    return Json::array();
}

bool text_edit_made_entry_is(const Json& entry, const std::string& file, const TextBlock& block) {
    if (!entry.is_object()) return false;
    const auto f = entry.find("file"), b = entry.find("block");
    return f != entry.end() && f->is_string() && b != entry.end() && b->is_string() &&
           same_path(f->get<std::string>(), file) && b->get<std::string>() == block.start_marker;
}

// The folders the entry for the file lists; nothing when no entry names it.
std::optional<std::vector<std::string>> text_edit_made_folders(const std::string& file, const TextBlock& block) {
    for (const Json& entry : text_edit_made_entries()) {
        if (!text_edit_made_entry_is(entry, file, block)) continue;
        std::vector<std::string> folders;
        if (const auto f = entry.find("folders"); f != entry.end() && f->is_array())
            for (const Json& folder : *f)
                if (folder.is_string()) folders.push_back(folder.get<std::string>());
        return folders;
    }
    return std::nullopt;
}

// Sets the entry for the file (`folders`), or drops it (nothing); saves only a change.
void text_edit_set_made(const std::string& file, const TextBlock& block,
                        const std::optional<std::vector<std::string>>& folders) {
    Json entries = text_edit_made_entries();
    const std::size_t before = entries.size();
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const Json& e) { return text_edit_made_entry_is(e, file, block); }),
                  entries.end());
    if (!folders && entries.size() == before) return;
    if (folders) entries.push_back(Json{{"file", file}, {"block", block.start_marker}, {"folders", *folders}});
    save_json_file(text_edit_made_record_path(), Json{{"made", std::move(entries)}});
}

// The folders missing above the file, outermost first.
std::vector<std::string> text_edit_missing_folders(const fs::path& file) {
    std::vector<std::string> missing;
    std::error_code ec;
    for (fs::path p = file.parent_path(); !p.empty() && !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path()) {
        missing.insert(missing.begin(), path_utf8(p));
        if (p == p.parent_path()) break;
    }
    return missing;
}

// Removes the folders made for a file, deepest first, while each is an empty folder.
void text_edit_remove_made_folders(const std::vector<std::string>& folders) {
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        const fs::path dir = to_path(*it);
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(dir, ec))) continue;
        if (!is_real_folder(dir) || !fs::is_empty(dir, ec) || ec) return;
        kit_step("remove", *it);
        if (!fs::remove(dir, ec) || ec) return;
    }
}

TextBlockEditResult edit(const std::string& path, const TextBlock& block, bool adding,
                         const TextBlockEditOptions& options) {
    const Target t = resolve(path, true);
    TextBlockEditResult result{path_utf8(t.file), false, false};
    if (!t.exists && !adding) return result;
    const std::string before = t.exists ? read_bytes(t.file) : std::string();
    std::optional<std::string> after;
    try {
        after = adding ? std::optional<std::string>(add_text_block_to_bytes(before, block))
                       : remove_text_block_from_bytes(before, block);
    } catch (const HubError& e) {
        throw HubError(path + ": " + e.what());
    }
    if (!after || *after == before) return result;
    result.changed = true;

    const std::lock_guard<std::mutex> lock(g_text_edit_made_mutex);
    if (adding && t.exists) {
        text_edit_set_made(path, block, std::nullopt);  // the file was there before the hub's block
        text_edit_replace(t, *after, options.game_key);
    } else if (adding) {
        // Recorded before anything is made, with what an earlier cut-off add recorded.
        std::vector<std::string> folders = text_edit_made_folders(path, block).value_or(std::vector<std::string>{});
        const std::vector<std::string> missing = text_edit_missing_folders(t.file);
        if (!options.create_folders && !missing.empty())
            throw HubError(path + " could not be written: its folder " + missing.back() + " is not there.");
        for (const std::string& m : missing)
            if (std::none_of(folders.begin(), folders.end(), [&](const std::string& f) { return same_path(f, m); }))
                folders.push_back(m);
        text_edit_set_made(path, block, folders);
        try {
            for (const std::string& m : missing) {
                std::error_code ec;
                fs::create_directory(to_path(m), ec);
                if (ec) throw HubError("The folder " + m + " could not be made (" + ec.message() + ").");
            }
            text_edit_replace(t, *after, options.game_key);
        } catch (...) {
            text_edit_remove_made_folders(folders);
            try {
                text_edit_set_made(path, block, std::nullopt);
            } catch (...) {
                note_ignored_failure();  // an entry for a file that is not there deletes nothing
            }
            throw;
        }
    } else {
        const std::optional<std::vector<std::string>> made = text_edit_made_folders(path, block);
        // Only the file itself at that path, never a link's target.
        const bool itself = !platform::is_link_path(path) && same_path(result.file, path);
        if (made && holds_no_text(*after) && itself) {
            // Nothing but the hub's block was ever in it: the file goes as it came.
            const bool cleared = text_edit_clear_mark(t, path);
            std::error_code ec;
            try {
                kit_step("remove", result.file);
                fs::remove(t.file, ec);
                if (ec) throw HubError(result.file + " could not be removed (" + ec.message() + ").");
            } catch (...) {
                if (cleared) platform::set_file_read_only(result.file, true);
                throw;
            }
            text_edit_remove_made_folders(*made);
            result.file_removed = true;
        } else {
            text_edit_replace(t, *after, options.game_key);
        }
        try {
            if (made) text_edit_set_made(path, block, std::nullopt);
        } catch (...) {
            note_ignored_failure();  // done; the next add to the file drops the entry
        }
    }
    return result;
}

}  // namespace

TextEncoding detect_text_encoding(std::string_view b) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
    if (b.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) return TextEncoding::Utf8Bom;
    if (b.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE) return TextEncoding::Utf16Le;
    if (b.size() >= 2 && at(0) == 0xFE && at(1) == 0xFF) return TextEncoding::Utf16Be;
    return TextEncoding::Bytes;
}

bool bytes_hold_text_block(std::string_view bytes, const TextBlock& block) {
    const Decoded d = decode(bytes);
    if (is_utf16(d.encoding)) return find_block<char16_t>(d.units, block).has_value();
    return find_block<char>(d.bytes, block).has_value();
}

std::string add_text_block_to_bytes(std::string_view bytes, const TextBlock& block) {
    const Decoded d = decode(bytes);
    if (is_utf16(d.encoding)) {
        std::u16string units;
        if (!append_with_block<char16_t>(units, d.units, block)) return std::string(bytes);
        return encode_units(d, units);
    }
    if (d.encoding == TextEncoding::Bytes && d.bytes.find('\0') != std::string_view::npos)
        throw HubError("The file holds NUL bytes and no byte-order mark (not text, or UTF-16 without a BOM), so the "
                       "Hub did not change it.");
    std::string out(d.bom);
    if (!append_with_block<char>(out, d.bytes, block)) return std::string(bytes);
    return out;
}

std::optional<std::string> remove_text_block_from_bytes(std::string_view bytes, const TextBlock& block) {
    const Decoded d = decode(bytes);
    if (is_utf16(d.encoding)) {
        std::u16string units;
        if (!append_without_block<char16_t>(units, d.units, block)) return std::nullopt;
        return encode_units(d, units);
    }
    std::string out(d.bom);
    if (!append_without_block<char>(out, d.bytes, block)) return std::nullopt;
    return out;
}

bool text_file_has_block(const std::string& path, const TextBlock& block) {
    try {
        const Target t = resolve(path, false);
        return t.exists && bytes_hold_text_block(read_bytes(t.file), block);
    } catch (...) {
        return false;
    }
}

TextBlockEditResult add_text_block(const std::string& path, const TextBlock& block,
                                   const TextBlockEditOptions& options) {
    return edit(path, block, true, options);
}

TextBlockEditResult remove_text_block(const std::string& path, const TextBlock& block,
                                      const TextBlockEditOptions& options) {
    return edit(path, block, false, options);
}

}  // namespace hub
