#include "core/text_block_edit.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "core/errors.h"
#include "core/fs_util.h"
#include "core/kit_step.h"
#include "core/write_guard.h"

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

template <class Str>
Str units_of(std::string_view utf8);
template <>
std::string units_of<std::string>(std::string_view utf8) {
    return std::string(utf8);
}
template <>
std::u16string units_of<std::u16string>(std::string_view utf8) {
    return utf8_to_utf16(utf8);
}

template <class Str>
bool is_line_end(typename Str::value_type c) {
    return c == '\n' || c == '\r';
}

// A line that begins with the marker, nothing but blanks after it.
template <class Str>
bool marker_line(const Str& t, std::size_t begin, std::size_t end, const Str& marker) {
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
template <class Str>
std::optional<Span> find_block(const Str& t, const Str& start, const Str& end) {
    std::optional<std::size_t> open;
    std::size_t i = 0;
    while (i < t.size()) {
        std::size_t e = i;
        while (e < t.size() && !is_line_end<Str>(t[e])) ++e;
        std::size_t next = e;
        if (next < t.size()) next += (t[next] == '\r' && next + 1 < t.size() && t[next + 1] == '\n') ? 2 : 1;
        if (marker_line(t, i, e, start))
            open = i;
        else if (open && marker_line(t, i, e, end))
            return Span{*open, next};
        i = next;
    }
    return std::nullopt;
}

// The file's own line end: its first one, else LF.
template <class Str>
Str first_line_end(const Str& t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\n') return units_of<Str>("\n");
        if (t[i] == '\r') return units_of<Str>(i + 1 < t.size() && t[i + 1] == '\n' ? "\r\n" : "\r");
    }
    return units_of<Str>("\n");
}

template <class Str>
Str with_block(const Str& t, const TextBlock& block) {
    const Str start = units_of<Str>(block.start_marker), end = units_of<Str>(block.end_marker);
    if (find_block(t, start, end)) return t;
    const Str le = first_line_end(t);
    Str out = t;
    if (!out.empty()) out += le;  // ends the last line, or leaves one empty line
    out += start + le;
    for (const std::string& line : block.lines) out += units_of<Str>(line) + le;
    out += end + le;
    return out;
}

template <class Str>
std::optional<Str> without_block(const Str& t, const TextBlock& block) {
    const std::optional<Span> span =
        find_block(t, units_of<Str>(block.start_marker), units_of<Str>(block.end_marker));
    if (!span) return std::nullopt;
    Str before = t.substr(0, span->begin);
    const Str after = t.substr(span->end);
    if (!before.empty()) {
        // The one line end the add put before the block...
        const Str le = first_line_end(t);
        std::size_t cut = 0;
        if (before.size() >= le.size() && before.compare(before.size() - le.size(), le.size(), le) == 0)
            cut = le.size();
        else if (before.size() >= 2 && before[before.size() - 2] == '\r' && before.back() == '\n')
            cut = 2;
        else if (is_line_end<Str>(before.back()))
            cut = 1;
        // ...unless text written after the block would join the line above it.
        const bool joins = !after.empty() && before.size() > cut && !is_line_end<Str>(before[before.size() - cut - 1]);
        if (!joins) before.resize(before.size() - cut);
    }
    return before + after;
}

// ---------------------------------------------------------------- encodings

struct Decoded {
    TextEncoding encoding = TextEncoding::Bytes;
    std::string bom;
    std::string bytes;      // Bytes and Utf8Bom: the text after the BOM
    std::u16string units;   // UTF-16: the code units after the BOM, unchecked
    std::string odd_byte;   // UTF-16: a last byte without its pair, kept
};

Decoded decode(std::string_view raw) {
    Decoded d;
    d.encoding = detect_text_encoding(raw);
    switch (d.encoding) {
        case TextEncoding::Bytes: d.bytes = std::string(raw); break;
        case TextEncoding::Utf8Bom:
            d.bom = std::string(raw.substr(0, 3));
            d.bytes = std::string(raw.substr(3));
            break;
        case TextEncoding::Utf16Le:
        case TextEncoding::Utf16Be: {
            const bool le = d.encoding == TextEncoding::Utf16Le;
            d.bom = std::string(raw.substr(0, 2));
            std::size_t i = 2;
            for (; i + 1 < raw.size(); i += 2) {
                const auto a = static_cast<unsigned char>(raw[i]), b = static_cast<unsigned char>(raw[i + 1]);
                d.units += char16_t(le ? (a | (b << 8)) : ((a << 8) | b));
            }
            if (i < raw.size()) d.odd_byte = std::string(raw.substr(i));
            break;
        }
    }
    return d;
}

std::string encode_units(const Decoded& d, const std::u16string& units) {
    std::string out = d.bom;
    const bool le = d.encoding == TextEncoding::Utf16Le;
    for (const char16_t u : units) {
        const char lo = char(u & 0xFF), hi = char((u >> 8) & 0xFF);
        out += le ? lo : hi;
        out += le ? hi : lo;
    }
    return out + d.odd_byte;
}

bool is_utf16(TextEncoding e) { return e == TextEncoding::Utf16Le || e == TextEncoding::Utf16Be; }

// ---------------------------------------------------------------- files

struct Target {
    fs::path file;
    bool exists = false;
};

std::string refusal(const std::string& path, const std::string& why) {
    return path + " " + why + ", so the Hub did not change it.";
}

// The file to edit: a link's target. Refuses what cannot be edited in place.
Target resolve(const std::string& path, bool check_writable) {
    Target t{to_path(path), false};
    std::error_code ec;
    if (is_link_or_junction(t.file)) {
        const fs::path target = link_target(t.file);
        if (target.empty() || !fs::exists(fs::symlink_status(target, ec)))
            throw HubError(refusal(path, "is a link to a file that is not there"));
        t.file = target;
    }
    const fs::file_status st = fs::status(t.file, ec);
    if (!fs::exists(st)) return t;
    if (!fs::is_regular_file(st)) throw HubError(refusal(path, "is not a file"));
    if (check_writable && (st.permissions() & fs::perms::owner_write) == fs::perms::none)
        throw HubError(refusal(path, "is read-only") +
                       " Clear the Read-only box in the file's Properties, then try again.");
    t.exists = true;
    return t;
}

std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw HubError(path_utf8(file) + " could not be read.");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw HubError(path_utf8(file) + " could not be read.");
    return bytes;
}

void write_new_file(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), std::streamsize(bytes.size()));
    if (out) out.flush();
    if (!out) throw HubError(path_utf8(file) + " could not be written.");
}

// Rewritten without being replaced, so it keeps its attributes, owner and links to it.
void write_in_place(const fs::path& file, const std::string& bytes) {
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        if (!f) throw HubError(path_utf8(file) + " could not be opened for writing.");
        const std::size_t half = bytes.size() / 2;
        f.write(bytes.data(), std::streamsize(half));
        f.flush();
        kit_step("write: second half", path_utf8(file));
        f.write(bytes.data() + half, std::streamsize(bytes.size() - half));
        f.flush();
        if (!f) throw HubError(path_utf8(file) + " could not be written.");
    }
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (!ec && size > bytes.size()) {
        kit_step("write: shorten", path_utf8(file));
        fs::resize_file(file, bytes.size(), ec);
    }
    if (ec) throw HubError(path_utf8(file) + " could not be written (" + ec.message() + ").");
}

fs::path kept_copy(const fs::path& file) {
    fs::path p = file;
    p += TEXT_EDIT_ORIGINAL_SUFFIX;
    return p;
}
fs::path kept_copy_partial(const fs::path& file) {
    fs::path p = kept_copy(file);
    p += ".tmp";
    return p;
}

void rewrite(const Target& t, const std::string& before, const std::string& after) {
    if (!t.exists) {
        // A new file has nothing to keep: written beside, then named.
        const fs::path partial = kept_copy_partial(t.file);
        kit_step("write", path_utf8(partial));
        write_new_file(partial, after);
        kit_step("rename", path_utf8(t.file));
        std::error_code ec;
        fs::rename(partial, t.file, ec);
        if (ec) {
            fs::remove(partial, ec);
            throw HubError(path_utf8(t.file) + " could not be written.");
        }
        return;
    }
    const fs::path keep = kept_copy(t.file), partial = kept_copy_partial(t.file);
    kit_step("write", path_utf8(partial));
    write_new_file(partial, before);
    kit_step("rename", path_utf8(keep));
    std::error_code ec;
    fs::rename(partial, keep, ec);
    if (ec) {
        fs::remove(partial, ec);
        throw HubError(path_utf8(t.file) + " could not be changed: its copy could not be kept (" + ec.message() + ").");
    }
    try {
        kit_step("write", path_utf8(t.file));
        write_in_place(t.file, after);
    } catch (const std::exception& e) {
        try {
            write_in_place(t.file, before);
        } catch (...) {
            throw HubError(std::string(e.what()) + " The file as it was is kept at " + path_utf8(keep) + ".");
        }
        fs::remove(keep, ec);
        throw;
    }
    kit_step("remove", path_utf8(keep));
    fs::remove(keep, ec);
}

template <class Change>
TextBlockEditResult edit(const std::string& path, bool create_missing, const Change& change) {
    finish_interrupted_text_block_edit(path);
    const Target t = resolve(path, true);
    TextBlockEditResult result{path_utf8(t.file), false};
    if (!t.exists && !create_missing) return result;
    const std::string before = t.exists ? read_bytes(t.file) : std::string();
    std::optional<std::string> after;
    try {
        after = change(before);
    } catch (const HubError& e) {
        throw HubError(path + ": " + e.what());
    }
    if (!after || *after == before) return result;
    rewrite(t, before, *after);
    result.changed = true;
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
    if (is_utf16(d.encoding))
        return find_block(d.units, units_of<std::u16string>(block.start_marker),
                          units_of<std::u16string>(block.end_marker))
            .has_value();
    return find_block(d.bytes, block.start_marker, block.end_marker).has_value();
}

std::string add_text_block_to_bytes(std::string_view bytes, const TextBlock& block) {
    const Decoded d = decode(bytes);
    if (is_utf16(d.encoding)) return encode_units(d, with_block(d.units, block));
    if (d.encoding == TextEncoding::Bytes && d.bytes.find('\0') != std::string::npos)
        throw HubError("The file holds NUL bytes and no byte-order mark (not text, or UTF-16 without a BOM), so the "
                       "Hub did not change it.");
    return d.bom + with_block(d.bytes, block);
}

std::optional<std::string> remove_text_block_from_bytes(std::string_view bytes, const TextBlock& block) {
    const Decoded d = decode(bytes);
    if (is_utf16(d.encoding)) {
        const std::optional<std::u16string> cut = without_block(d.units, block);
        if (!cut) return std::nullopt;
        return encode_units(d, *cut);
    }
    const std::optional<std::string> cut = without_block(d.bytes, block);
    if (!cut) return std::nullopt;
    return d.bom + *cut;
}

bool text_file_has_block(const std::string& path, const TextBlock& block) {
    try {
        const Target t = resolve(path, false);
        return t.exists && bytes_hold_text_block(read_bytes(t.file), block);
    } catch (...) {
        return false;
    }
}

TextBlockEditResult add_text_block(const std::string& path, const TextBlock& block) {
    return edit(path, true, [&](const std::string& before) -> std::optional<std::string> {
        return add_text_block_to_bytes(before, block);
    });
}

TextBlockEditResult remove_text_block(const std::string& path, const TextBlock& block) {
    return edit(path, false,
                [&](const std::string& before) { return remove_text_block_from_bytes(before, block); });
}

bool finish_interrupted_text_block_edit(const std::string& path) {
    fs::path file = to_path(path);
    std::error_code ec;
    if (is_link_or_junction(file)) {
        file = link_target(file);
        if (file.empty()) return false;
    }
    fs::remove(kept_copy_partial(file), ec);  // a copy cut off before it was complete
    const fs::path keep = kept_copy(file);
    if (!fs::is_regular_file(fs::symlink_status(keep, ec))) return false;
    const std::string bytes = read_bytes(keep);
    if (fs::exists(fs::symlink_status(file, ec)))
        write_in_place(file, bytes);
    else
        write_new_file(file, bytes);
    fs::remove(keep, ec);
    if (ec) throw HubError("The Hub's copy " + path_utf8(keep) + " could not be removed (" + ec.message() + ").");
    return true;
}

}  // namespace hub
