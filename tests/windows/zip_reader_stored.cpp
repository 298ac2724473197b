// The Windows test program is built without libzip. This reader stands in for it: it
// reads archives whose members are stored uncompressed (the ones the tests write with
// write_stored_zip) and applies the same checks before it writes anything: the member
// name check, names Windows takes for one file, links in the target, the caps. Any other
// archive raises ZipOpenError, as a damaged one would.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/write_guard.h"
#include "core/zip_archive.h"
#include "platform/platform_native.h"
#include "core/writers/output_file.h"

namespace hub {
namespace {

// Little-endian, built from the highest byte down: 50 4B 01 02 gives 0x02014b50. at() throws
// out_of_range past the end, which the constructor turns into "Not a zip archive".
std::uint32_t u32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b.at(at + i));
    return v;
}
std::uint16_t u16(const std::string& b, std::size_t at) {
    return std::uint16_t(static_cast<unsigned char>(b.at(at)) | (static_cast<unsigned char>(b.at(at + 1)) << 8));
}

// Upper case as Windows compares file names.
std::string fold_case(const std::string& s) {
    // Folded as UTF-16, so letters outside ASCII fold too: "é" and "É" give one key.
    std::wstring w = platform::native::widen(s);
    if (!w.empty()) CharUpperBuffW(w.data(), DWORD(w.size()));
    return platform::native::narrow(w);
}

// text is the component as the archive spells it, key the form used for comparing.
struct NamePart {
    std::string text, key;
};
// Windows drops dots and spaces at the end of a name, so the key does too: "Mods./a.txt " gives
// the keys "MODS" and "A.TXT". A component made only of them yields no part.
std::vector<NamePart> name_parts(const std::string& name) {
    std::vector<NamePart> parts;
    for (const std::string& seg : split_path_components(name)) {
        std::string s = seg;
        while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.pop_back();
        if (!s.empty()) parts.push_back({seg, fold_case(s)});
    }
    return parts;
}
std::string join_keys(const std::vector<NamePart>& parts, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count && i < parts.size(); ++i) out += (i ? "/" : "") + parts[i].key;
    return out;
}

}  // namespace

// Names with equal keys are one file to Windows: "Paks/Mod.pak" and "paks/MOD.PAK." both give
// "PAKS/MOD.PAK".
std::string windows_name_key(const std::string& member_name) {
    const auto parts = name_parts(member_name);
    return join_keys(parts, parts.size());
}

// Holds the whole archive in memory. members and data_at run in step, and a member's index is its
// place in both.
struct ZipArchive::Impl {
    std::string path, bytes;
    std::vector<ZipMember> members;
    std::vector<std::size_t> data_at;  // where each member's bytes start

    // member points into Impl::members, so a plan must not outlive the archive.
    struct Planned {
        const ZipMember* member = nullptr;
        fs::path target;
    };
    std::vector<Planned> plan(const std::string& dest, const ZipExtractOptions& o) const;
};

ZipArchive::ZipArchive(const std::string& path) : impl_(std::make_unique<Impl>()) {
    Impl& z = *impl_;
    z.path = normalize_path(path);
    std::ifstream in(to_path(z.path), std::ios::binary);
    z.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const auto bad = [&](const char* why) {
        return ZipOpenError("The archive " + z.path + " could not be opened (" + why + ").", why);
    };
    // Only a failed open sets the stream's error state here, as the iterators read past the stream
    // itself. An empty file that does open falls to the next check.
    if (!in && z.bytes.empty()) throw bad("No such file");
    // The end record takes at least 22 bytes. The search runs from the back because a stored
    // member may hold the same signature, being a zip itself.
    const std::size_t eocd = z.bytes.size() >= 22 ? z.bytes.rfind(std::string("PK\x05\x06", 4)) : std::string::npos;
    if (eocd == std::string::npos || eocd + 22 > z.bytes.size()) throw bad("Not a zip archive");
    try {
        const std::size_t count = u16(z.bytes, eocd + 10);
        std::size_t at = u32(z.bytes, eocd + 16);
        for (std::size_t i = 0; i < count; ++i) {
            if (u32(z.bytes, at) != 0x02014b50) throw bad("Not a zip archive");
            if (u16(z.bytes, at + 10) != 0) throw bad("Compression method not supported");
            ZipMember m;
            m.index = i;
            // The uncompressed size also serves as the length of the stored bytes, which holds
            // because any method but 0 was refused above.
            m.size = u32(z.bytes, at + 24);
            const std::size_t name_len = u16(z.bytes, at + 28), extra = u16(z.bytes, at + 30),
                              comment = u16(z.bytes, at + 32);
            const std::uint32_t attr = u32(z.bytes, at + 38);
            const std::size_t local = u32(z.bytes, at + 42);
            m.name = z.bytes.substr(at + 46, name_len);
            std::replace(m.name.begin(), m.name.end(), '\\', '/');
            // The upper half of the attributes can hold a Unix mode. No type, a regular file
            // (0100000) and a folder (0040000) pass; a symbolic link (0120000) is special, as is
            // an entry with the Windows reparse point bit, 0x400.
            const std::uint32_t type = (attr >> 16) & 0170000;
            m.is_special = (attr & 0x400) || (type != 0 && type != 0100000 && type != 0040000);
            m.is_dir = !m.name.empty() && m.name.back() == '/';
            // The lengths come from the local header, whose extra field may differ from the
            // directory's. A header at 0 with a 5-byte name and no extra field puts the data at
            // 35.
            const std::size_t data = local + 30 + u16(z.bytes, local + 26) + u16(z.bytes, local + 28);
            if (data + m.size > z.bytes.size()) throw bad("Premature end of file");
            z.members.push_back(m);
            z.data_at.push_back(data);
            at += 46 + name_len + extra + comment;
        }
    } catch (const std::out_of_range&) {
        // A record cut short or an offset past the end arrives here, thrown by at() or substr().
        throw bad("Not a zip archive");
    }
}

// Defaulted here, where Impl is complete, as unique_ptr needs for destroying it.
ZipArchive::~ZipArchive() = default;
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;

const std::string& ZipArchive::path() const { return impl_->path; }
const std::vector<ZipMember>& ZipArchive::members() const { return impl_->members; }

std::vector<std::string> ZipArchive::file_names() const {
    std::vector<std::string> out;
    for (const ZipMember& m : impl_->members)
        if (!m.is_dir) out.push_back(m.name);
    return out;
}

// The first match wins, whatever its letter case. The pointer belongs to the archive; null means
// there is no such member.
const ZipMember* ZipArchive::find(const std::string& name) const {
    std::string want = name;
    std::replace(want.begin(), want.end(), '\\', '/');
    for (const ZipMember& m : impl_->members)
        if (iequals(m.name, want)) return &m;
    return nullptr;
}

// Judges every member first, even those that prefix or select would leave out, then picks the ones
// to write and finds their targets. It writes nothing, so a refusal leaves the disk as it was.
std::vector<ZipArchive::Impl::Planned> ZipArchive::Impl::plan(const std::string& dest,
                                                              const ZipExtractOptions& o) const {
    const auto refuse = [&](const std::string& text, const std::string& entry) {
        return HubError(o.name_entry ? text + "\nEntry: " + entry : text);
    };
    if (members.size() > o.limits.max_entries) throw HubError("The archive " + path + " holds too many entries.");
    std::map<std::string, const ZipMember*> files;
    std::set<std::string> folders;
    for (const ZipMember& m : members) {
        const MemberCheck check = check_archive_member_name(m.name, dest);
        if (check.verdict == MemberVerdict::Outside) throw refuse(o.texts.outside, m.name);
        if (!check.safe() || m.is_special) throw refuse(o.texts.unsafe_path, m.name);
        const auto parts = name_parts(m.name);
        if (!m.is_dir && (check.target == dest || parts.empty())) throw refuse(o.texts.unsafe_path, m.name);
        // Parent folders count even without an entry of their own: "a/b/c.txt" adds "A" and "A/B".
        for (std::size_t n = 1; n < parts.size(); ++n) folders.insert(join_keys(parts, n));
        if (m.is_dir) {
            folders.insert(join_keys(parts, parts.size()));
        } else if (!files.emplace(join_keys(parts, parts.size()), &m).second) {
            throw refuse(o.texts.unsafe_path, m.name);
        }
    }
    // Refuses a name used both as file and folder, such as "data" beside "data/x.txt". It waits
    // for the full lists because either may come first.
    for (const auto& [key, m] : files)
        if (folders.count(key)) throw refuse(o.texts.unsafe_path, m->name);

    const auto prefix = name_parts(o.prefix);
    std::vector<Planned> out;
    std::uint64_t total = 0;
    for (const ZipMember& m : members) {
        std::string name = m.name;
        if (!prefix.empty()) {
            const auto parts = name_parts(m.name);
            // Compared by key, so the prefix "paks" takes "Paks/x.pak". The prefix folder's own
            // entry is skipped, as nothing of its name would remain.
            if (parts.size() <= prefix.size() || join_keys(parts, prefix.size()) != join_keys(prefix, prefix.size()))
                continue;
            if (o.strip_prefix) {
                name.clear();
                // Joined from text, not key, to keep the archive's spelling: without the prefix
                // "a", "a/b/C.txt" becomes "b/C.txt".
                for (std::size_t i = prefix.size(); i < parts.size(); ++i) name += (name.empty() ? "" : "/") + parts[i].text;
                if (m.is_dir) name += "/";
            }
        }
        if (o.select && !o.select(m)) continue;
        // Stripping may have made a new name, so it is checked again; the refusal still gives the
        // archive's own name.
        const MemberCheck check = check_archive_member_name(name, dest);
        if (!check.safe()) throw refuse(o.texts.unsafe_path, m.name);
        if (!m.is_dir) total += m.size;
        out.push_back({&m, to_path(check.target)});
    }
    if (total > o.limits.max_total_size) throw HubError("The archive " + path + " unpacks to too much.");
    for (const Planned& p : out) {
        const std::string link = first_link_below(to_path(dest), p.target);
        if (!link.empty()) throw HubError("The folder " + dest + " holds a link at " + link + ".");
    }
    return out;
}

// Runs the same plan as extract and drops the result, so only its refusals matter.
void ZipArchive::check(const std::string& target_dir, const ZipExtractOptions& options) const {
    if (target_dir.empty()) throw HubError("No folder was given to extract the archive into.");
    impl_->plan(normalize_path(target_dir), options);
}

std::string ZipArchive::read(const ZipMember& member, std::uint64_t max_bytes) const {
    if (member.is_dir || member.is_special) throw HubError("The entry " + member.name + " is not a file.");
    if (member.size > max_bytes) throw HubError("The entry " + member.name + " is too large.");
    // The index is looked up in this archive's data_at, so member must come from this archive.
    return impl_->bytes.substr(impl_->data_at.at(member.index), member.size);
}

std::size_t ZipArchive::extract(const std::string& target_dir, const ZipExtractOptions& options) const {
    if (target_dir.empty()) throw HubError("No folder was given to extract the archive into.");
    const std::string dest = normalize_path(target_dir);
    // Planned outside the try, so a refusal keeps its own text; only failures while writing are
    // rolled back and reworded.
    const auto plan = impl_->plan(dest, options);
    CreatedPaths created;
    std::size_t files = 0;
    try {
        created.make_dirs(to_path(dest));
        for (const auto& p : plan) {
            if (p.member->is_dir) {
                created.make_dirs(p.target);
                continue;
            }
            created.make_dirs(p.target.parent_path());
            // Noted before the file is opened, so the roll-back also knows of one whose writing
            // fails half-way.
            created.note_file(p.target);
            OutputFile out(p.target);
            const std::string data = read(*p.member, p.member->size);
            out.write(data.data(), data.size());
            out.close();
            ++files;
        }
    } catch (const std::exception& ex) {
        created.roll_back();
        throw HubError("The archive " + impl_->path + " could not be extracted: " + ex.what());
    }
    return files;
}

}  // namespace hub
