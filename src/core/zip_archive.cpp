/*
 * Reads ZIP archives through libzip and unpacks them under checks of names, sizes and links.
 * Opening an archive builds the member list once; lookup, reading and extraction work from that
 * list and go back to libzip for a member's bytes. Extraction plans and checks all targets before
 * it makes the first folder, then writes member by member and rolls back when a write fails. The
 * bytes come from the file through a window into libzip's decoder, then by way of one page-aligned
 * buffer to the output file or string. The libzip calls go through the table that lz() answers,
 * which the constructor loads before it touches the file.
 */
#include "core/zip_archive.h"

#include <zip.h>

#include <QList>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <map>
#include <new>
#include <set>
#include <system_error>

#include "core/app_paths.h"
#include "core/fs_util.h"
#include "core/kit_step.h"
#include "core/lazy_library.h"
#include "core/write_guard.h"
#include "core/writers/output_file.h"

namespace hub {
namespace {

// Unix file-type bits kept in the high half of the external attributes.
constexpr std::uint32_t UNIX_TYPE_MASK = 0170000;
constexpr std::uint32_t UNIX_REGULAR = 0100000;
constexpr std::uint32_t UNIX_DIRECTORY = 0040000;
// The DOS bits sit in the low half of the attributes and are tested in place, while the Unix type
// has to be shifted down by 16 bits first.
constexpr std::uint32_t DOS_DIRECTORY = 0x10;
constexpr std::uint32_t DOS_REPARSE_POINT = 0x400;
constexpr std::uint32_t DOS_UNIX_EXTENSION = 0x8000;  // 7-Zip: Unix mode stored in the high half

// The piece a member is read and written in, chosen from paired runs of bench/extract_paired.sh
// against bsdtar on a 1 GiB member: 1 MiB pieces took 1.26 (stored) and 1.29 (deflated) times
// bsdtar's time, 128 KiB pieces 0.84 and 1.00.
constexpr std::size_t READ_CHUNK = 128 << 10;
// A request for at least this much bypasses the window (see WindowSource::read).
constexpr std::size_t ARCHIVE_WINDOW = 1 << 20;
constexpr std::align_val_t PAGE_ALIGNMENT{4096};

// A chunk buffer that starts on a page: the kernel copies a stored member into it and out
// of it to the file, and copies from or to an address 16 bytes into a page (where a 1 MB
// vector starts) take markedly longer.
class ZipChunkBuffer {
public:
    // The aligned operator new raises std::bad_alloc instead of answering null, so data_ is usable
    // in any buffer that was constructed.
    explicit ZipChunkBuffer(std::size_t size)
        : data_(static_cast<char*>(::operator new(size, PAGE_ALIGNMENT))), size_(size) {}
    // Storage from the aligned operator new must go back through the delete that names the same
    // alignment.
    ~ZipChunkBuffer() { ::operator delete(data_, PAGE_ALIGNMENT); }
    // A copy would free the same block twice. Deleting the copies also rules out moves, so the
    // buffer is passed by reference.
    ZipChunkBuffer(const ZipChunkBuffer&) = delete;
    ZipChunkBuffer& operator=(const ZipChunkBuffer&) = delete;
    char* data() { return data_; }
    std::size_t size() const { return size_; }

private:
    char* data_;
    std::size_t size_;
};

// libzip's entry points. Where the build names its shared library (HUB_ZIP_SHARED_LIBRARY,
// on Linux) it is opened when the first archive is, together with the OpenSSL it needs;
// elsewhere the entry points are the linked ones.
#define HUB_ZIP_FUNCTIONS(X) \
    X(zip_discard) X(zip_error_fini) X(zip_error_init) X(zip_error_set) X(zip_error_strerror) \
    X(zip_error_to_data) X(zip_fclose) X(zip_file_get_error) X(zip_file_get_external_attributes) \
    X(zip_fopen_index) X(zip_fread) X(zip_get_name) X(zip_get_num_entries) X(zip_open_from_source) \
    X(zip_source_free) X(zip_source_function_create) X(zip_source_make_command_bitmap) \
    X(zip_source_seek_compute_offset) X(zip_stat_index) X(zip_stat_init) X(zip_strerror)

// One pointer per name in HUB_ZIP_FUNCTIONS, its type taken from libzip's own declaration. A
// function added to that list gets both its field and its loading; one left out cannot be called
// through lz().
struct ZipApi {
#define HUB_ZIP_FIELD(f) decltype(&::f) f = nullptr;
    HUB_ZIP_FUNCTIONS(HUB_ZIP_FIELD)
#undef HUB_ZIP_FIELD
};

// Either fills the whole table or raises HubError, so callers need not test a pointer for null.
ZipApi load_zip_api() {
    ZipApi api;
#if defined(HUB_ZIP_SHARED_LIBRARY)
    void* library = open_library_or_throw(HUB_ZIP_SHARED_LIBRARY, "archive library");
#define HUB_ZIP_RESOLVE(f) \
    api.f = reinterpret_cast<decltype(api.f)>(library_symbol_or_throw(library, #f, "archive library"));
    HUB_ZIP_FUNCTIONS(HUB_ZIP_RESOLVE)
#undef HUB_ZIP_RESOLVE
#else
#define HUB_ZIP_LINKED(f) api.f = &::f;
    HUB_ZIP_FUNCTIONS(HUB_ZIP_LINKED)
#undef HUB_ZIP_LINKED
#endif
    return api;
}

// Loaded once and kept; a failed load is tried again by the next archive.
const ZipApi& lz() {
    // A local static whose initialiser throws stays uninitialised, which is what lets the next
    // call try again. Threads that arrive during the first load wait for it.
    static const ZipApi api = load_zip_api();
    return api;
}

// Uses the 64-bit seek of each platform: plain fseek takes a long, which has 32 bits on Windows
// and cannot reach past 2 GiB.
bool seek_file(std::FILE* f, std::uint64_t offset) {
#if defined(_WIN32)
    return _fseeki64(f, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
    return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

// Measures by seeking to the end, then returns to the start, because WindowSource assumes the file
// stands at 0 when it takes it over. Answers -1 when a step fails.
std::int64_t file_size(std::FILE* f) {
#if defined(_WIN32)
    if (_fseeki64(f, 0, SEEK_END) != 0) return -1;
    const std::int64_t size = _ftelli64(f);
#else
    if (fseeko(f, 0, SEEK_END) != 0) return -1;
    const std::int64_t size = ftello(f);
#endif
    return size >= 0 && seek_file(f, 0) ? size : -1;
}

// The archive file as libzip reads it. libzip reads in small pieces and seeks before each
// of them (every entry's header and data, every chunk of it); here those are served from one
// large window of the file, so the file sees few large reads and a seek only where a read
// leaves the window. Owns the file; libzip frees it with the archive.
class WindowSource {
public:
    // Takes over `file` in both outcomes: on success libzip frees the source later through
    // ZIP_SOURCE_FREE, and on failure the delete here closes the file. The caller must not close
    // it after this call.
    static zip_source_t* create(std::FILE* file, std::uint64_t size, zip_error_t* error) {
        auto* self = new WindowSource(file, size);
        zip_source_t* src = lz().zip_source_function_create(&WindowSource::callback, self, error);
        if (!src) delete self;
        return src;
    }

private:
    WindowSource(std::FILE* file, std::uint64_t size) : file_(file), size_(size), window_(ARCHIVE_WINDOW) {
        std::setvbuf(file_, nullptr, _IONBF, 0);  // the window is the buffer
        lz().zip_error_init(&error_);
    }
    ~WindowSource() {
        std::fclose(file_);
        lz().zip_error_fini(&error_);
    }

    // libzip's single entry point for the source. A failing command answers -1 and leaves its
    // cause in error_, which libzip then fetches with ZIP_SOURCE_ERROR.
    static zip_int64_t callback(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        auto* self = static_cast<WindowSource*>(user);
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            // Rewinds just the logical position. The window stays filled, as it is tied to file
            // offsets and not to an open.
            self->pos_ = 0;
            return 0;
        case ZIP_SOURCE_READ:
            return self->read(static_cast<char*>(data), len);
        case ZIP_SOURCE_CLOSE:
            // The file stays open, since libzip may open the source again; it is closed with
            // ZIP_SOURCE_FREE.
            return 0;
        case ZIP_SOURCE_STAT: {
            if (len < sizeof(zip_stat_t)) return self->fail(ZIP_ER_INVAL, 0);
            auto* st = static_cast<zip_stat_t*>(data);
            lz().zip_stat_init(st);
            st->size = self->size_;
            // The valid bits tell libzip which fields to believe; the size is the one given here.
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return lz().zip_error_to_data(&self->error_, data, len);
        case ZIP_SOURCE_FREE:
            // The object is gone after this, so nothing below may touch `self`.
            delete self;
            return 0;
        case ZIP_SOURCE_SEEK: {
            // Works out the target for a seek from the start, the current position or the end, and
            // sets error_ itself when it is out of range. Nothing moves in the file yet: a seek
            // that stays inside the window costs no file access.
            const zip_int64_t to =
                lz().zip_source_seek_compute_offset(self->pos_, self->size_, data, len, &self->error_);
            if (to < 0) return -1;
            self->pos_ = static_cast<std::uint64_t>(to);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return static_cast<zip_int64_t>(self->pos_);
        case ZIP_SOURCE_SUPPORTS:
            // libzip needs SEEK and TELL listed here to treat the source as seekable, which
            // reading an archive requires. The -1 ends the variable argument list and must stay
            // last.
            return lz().zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                       ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                                       ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
        default:
            return self->fail(ZIP_ER_OPNOTSUPP, 0);
        }
    }

    // Answers -1 so that a caller can record the error and return it in one statement.
    zip_int64_t fail(int code, int system_error) {
        lz().zip_error_set(&error_, code, system_error);
        return -1;
    }

    // Reads `n` bytes at `offset` of the file, seeking only when the file stands elsewhere.
    bool read_file_at(std::uint64_t offset, char* out, std::size_t n) {
        // Cleared so that a short read which sets no errno, such as an unexpected end of file, is
        // reported as EIO below and not with a stale error.
        errno = 0;
        if (file_pos_ != offset && !seek_file(file_, offset)) {
            // After a failed seek the position is unknown; this value matches no real offset, so
            // the next read seeks again.
            file_pos_ = UINT64_MAX;
            fail(ZIP_ER_SEEK, errno);
            return false;
        }
        const std::size_t got = std::fread(out, 1, n, file_);
        file_pos_ = offset + got;
        // Callers ask just for bytes inside the size measured at opening, so a short read is an
        // error here: the file has shrunk or cannot be read.
        if (got == n) return true;
        std::clearerr(file_);
        file_pos_ = UINT64_MAX;  // seek again before the next read
        fail(ZIP_ER_READ, errno ? errno : EIO);
        return false;
    }

    // Serves a request from the window, refilling it as often as needed. In a 3,000,000-byte file
    // with the window at 0 to 1,048,576, a read of 1,000 bytes at 1,048,000 copies 576 bytes,
    // refills from 1,048,576 and copies the other 424. Answers 0 at the end of the file.
    zip_int64_t read(char* out, zip_uint64_t len) {
        if (pos_ >= size_) return 0;
        // Capped to what is left, so a request across the end comes back short and is not an
        // error.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(len, size_ - pos_));
        std::size_t done = 0;
        while (done < want) {
            if (pos_ >= window_start_ && pos_ < window_start_ + window_len_) {
                const std::size_t from = static_cast<std::size_t>(pos_ - window_start_);
                const std::size_t n = std::min(want - done, window_len_ - from);
                std::memcpy(out + done, window_.data() + from, n);
                done += n;
                pos_ += n;
            } else if (want - done >= window_.size()) {  // a large read goes straight to the caller
                // The window keeps its old range, which is still true of the file and may serve a
                // later read.
                if (!read_file_at(pos_, out + done, want - done)) return -1;
                pos_ += want - done;
                done = want;
            } else {
                // Emptied before the refill, because a failed read may have overwritten part of
                // the buffer; the new range is recorded after the read has succeeded.
                window_len_ = 0;
                const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(window_.size(), size_ - pos_));
                if (!read_file_at(pos_, window_.data(), n)) return -1;
                window_start_ = pos_;
                window_len_ = n;
            }
        }
        return static_cast<zip_int64_t>(done);
    }

    std::FILE* file_;
    std::uint64_t size_;
    std::uint64_t pos_ = 0;       // where libzip reads next
    std::uint64_t file_pos_ = 0;  // where the file stands
    ZipChunkBuffer window_;
    std::uint64_t window_start_ = 0;
    std::size_t window_len_ = 0;
    zip_error_t error_;
};

// True when the entry is anything but a plain file or folder (a link, a device, a pipe).
bool is_special_entry(zip_t* za, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attr = 0;
    if (lz().zip_file_get_external_attributes(za, index, 0, &opsys, &attr) != 0) return false;
    // Tested whatever system the entry claims to come from.
    if (attr & DOS_REPARSE_POINT) return true;
    if (opsys == ZIP_OPSYS_UNIX || (attr & DOS_UNIX_EXTENSION)) {
        const std::uint32_t type = (attr >> 16) & UNIX_TYPE_MASK;
        // Mode 0120777 (a symbolic link) gives type 0120000 and is special; 0100644 gives 0100000,
        // a regular file. Type 0 means that no type was stored and counts as plain.
        return type != 0 && type != UNIX_REGULAR && type != UNIX_DIRECTORY;
    }
    return false;
}

// A trailing slash decides at once. Without one, an entry that holds data is a file whatever its
// attributes say, so they are asked just for empty entries.
bool is_directory_entry(zip_t* za, zip_uint64_t index, const std::string& clean_name, bool empty) {
    if (!clean_name.empty() && clean_name.back() == '/') return true;
    if (!empty) return false;
    zip_uint8_t opsys = 0;
    zip_uint32_t attr = 0;
    if (lz().zip_file_get_external_attributes(za, index, 0, &opsys, &attr) != 0) return false;
    if (attr & DOS_DIRECTORY) return true;
    return opsys == ZIP_OPSYS_UNIX && ((attr >> 16) & UNIX_TYPE_MASK) == UNIX_DIRECTORY;
}

// Lets a unique_ptr close the open entry, also when the receiver of a chunk throws.
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { lz().zip_fclose(f); }
};

// Upper case per code point, as Windows compares file names.
std::string fold_case(const std::string& s) {
    // Plain ASCII names skip the conversion through Qt.
    if (std::all_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x80; })) {
        std::string out = s;
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        return out;
    }
    // Mapped one code point at a time, because upper-casing a whole QString turns "ß" into "SS"
    // and would make two different file names equal.
    std::u32string up;
    for (const char32_t c : QString::fromUtf8(s.data(), qsizetype(s.size())).toUcs4()) up.push_back(QChar::toUpper(c));
    return QString::fromUcs4(up.data(), qsizetype(up.size())).toStdString();
}

// The components of a member name that Windows keeps, each with its key.
struct NamePart {
    // `text` is the component as the archive spells it, used to build target names; `key` is for
    // comparing.
    std::string text;
    std::string key;
};
// Windows drops dots and spaces at the end of a component, so the key is made without them: "Foo.
// " keeps its text and gets the key "FOO".
std::vector<NamePart> name_parts(const std::string& name) {
    std::vector<NamePart> parts;
    for (const std::string& seg : split_path_components(name)) {
        std::string s = seg;
        while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.pop_back();
        if (s.empty()) continue;  // "." and names of only dots and spaces fold away
        parts.push_back({seg, fold_case(s)});
    }
    return parts;
}

std::string join_keys(const std::vector<NamePart>& parts, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count && i < parts.size(); ++i) out += (i ? "/" : "") + parts[i].key;
    return out;
}

}  // namespace

// Names with equal keys mean the same file on Windows: "Data/Readme.TXT." and "data/README.txt"
// both give "DATA/README.TXT".
std::string windows_name_key(const std::string& member_name) {
    const auto parts = name_parts(member_name);
    return join_keys(parts, parts.size());
}

// Owns the libzip handle. The member list is filled by the constructor and must not change
// afterwards, as plans and the answers of find() point into it.
struct ZipArchive::Impl {
    zip_t* za = nullptr;
    std::string path;
    std::vector<ZipMember> members;

    ~Impl() {
        // Discard closes without writing anything back and frees the source, which closes the
        // file. The handle is null when opening failed.
        if (za) lz().zip_discard(za);
    }

    struct Planned {
        const ZipMember* member = nullptr;
        fs::path target;
    };

    [[noreturn]] static void refuse(const ZipExtractOptions& o, const std::string& text, const std::string& entry) {
        throw HubError(o.name_entry ? text + "\nEntry: " + entry : text);
    }

    std::vector<Planned> plan(const std::string& dest, const ZipExtractOptions& o) const;
    // Hands the member's bytes to `take` chunk by chunk; raises with the reader's error.
    void read_chunks(const ZipMember& m, ZipChunkBuffer& buffer,
                     const std::function<void(const char*, std::size_t)>& take) const;
    // `total` runs on across the members of one extraction, so the caller must pass the same
    // variable each time.
    void write_member(const Planned& p, ZipChunkBuffer& buffer, std::uint64_t& total, const ZipLimits& limits) const;
};

// Turns the member list into targets without writing. The first loop checks the archive as a
// whole, the second picks and renames what is wanted, and the last looks for links on disk. `dest`
// must already be normalised, since targets are compared with it.
std::vector<ZipArchive::Impl::Planned> ZipArchive::Impl::plan(const std::string& dest,
                                                              const ZipExtractOptions& o) const {
    // The member count is tested before any work per member; the size is given as 0 until the
    // selection is known.
    check_archive_caps(path, members.size(), 0, o.limits);

    // Every member of the archive is checked, also those not extracted.
    std::vector<ArchiveName> names;
    names.reserve(members.size());
    for (const ZipMember& m : members) {
        const MemberCheck check = check_archive_member_name(m.name, dest);
        // Tested ahead of the general refusal so that a name leading outside the folder gets its
        // own text.
        if (check.verdict == MemberVerdict::Outside) refuse(o, o.texts.outside, m.name);
        if (!check.safe() || m.is_special) refuse(o, o.texts.unsafe_path, m.name);
        // A file cannot take the place of the target folder itself.
        if (!m.is_dir && (check.target == dest || name_parts(m.name).empty())) refuse(o, o.texts.unsafe_path, m.name);
        names.push_back({m.name, m.is_dir});
    }
    if (const auto clash = find_windows_name_clash(names)) refuse(o, o.texts.unsafe_path, *clash);

    const auto prefix = name_parts(o.prefix);
    const std::string prefix_key = join_keys(prefix, prefix.size());
    std::vector<Planned> out;
    std::uint64_t total = 0;
    for (const ZipMember& m : members) {
        std::string name = m.name;
        if (!prefix.empty()) {
            const auto parts = name_parts(m.name);
            // The prefix is compared by key, so case and trailing dots do not matter, and the
            // prefix folder itself is left out. With the prefix "Data/Mods", "data/mods/Foo/a.txt"
            // matches and is stripped to "Foo/a.txt".
            if (parts.size() <= prefix.size() || join_keys(parts, prefix.size()) != prefix_key) continue;
            if (o.strip_prefix) {
                name.clear();
                for (std::size_t i = prefix.size(); i < parts.size(); ++i)
                    name += (name.empty() ? "" : "/") + parts[i].text;
                if (m.is_dir) name += "/";
            }
        }
        if (o.select && !o.select(m)) continue;
        // Stripping makes a new name with a new target, so the check of the full name above does
        // not cover it. A refusal still gives the name the archive uses.
        const MemberCheck check = check_archive_member_name(name, dest);
        if (!check.safe()) refuse(o, o.texts.unsafe_path, m.name);
        // Adds up the sizes the archive states; write_member holds the real bytes to them.
        if (!m.is_dir) total += m.size;
        out.push_back({&m, to_path(check.target)});
    }
    check_archive_caps(path, members.size(), total, o.limits);
    // A link already in the target would carry the write somewhere else.
    const fs::path base = to_path(dest);
    for (const Planned& p : out) {
        const std::string link = first_link_below(base, p.target);
        if (!link.empty()) {
            throw HubError("The folder " + dest + " holds a link at " + link +
                           ". The hub does not write through links, so the archive was not extracted.");
        }
    }
    return out;
}

void ZipArchive::Impl::read_chunks(const ZipMember& m, ZipChunkBuffer& buffer,
                                   const std::function<void(const char*, std::size_t)>& take) const {
    // Index and handle belong together: `m` must be a member of this archive.
    std::unique_ptr<zip_file_t, ZipFileCloser> zf(lz().zip_fopen_index(za, m.index, 0));
    if (!zf) throw HubError("The entry " + m.name + " could not be read (" + lz().zip_strerror(za) + ").");
    for (;;) {
        const zip_int64_t n = lz().zip_fread(zf.get(), buffer.data(), buffer.size());
        if (n < 0) {
            throw HubError("The entry " + m.name + " could not be read (" +
                           lz().zip_error_strerror(lz().zip_file_get_error(zf.get())) + ").");
        }
        // Zero is the end of the member, so an empty one never calls `take`. Damaged data, a wrong
        // checksum included, shows up as a negative answer above.
        if (n == 0) return;
        take(buffer.data(), static_cast<std::size_t>(n));
    }
}

void ZipArchive::Impl::write_member(const Planned& p, ZipChunkBuffer& buffer, std::uint64_t& total,
                                    const ZipLimits& limits) const {
    const ZipMember& m = *p.member;
    kit_step("write", path_utf8(p.target));
    // Created before the first read, so an empty member still leaves an empty file.
    OutputFile out(p.target, OutputFile::Buffering::None);  // the chunks are large already
    std::uint64_t written = 0;
    read_chunks(m, buffer, [&](const char* data, std::size_t n) {
        // Both counts are tested before the chunk is written, so bytes beyond a limit do not reach
        // the disk. A member stated as 100 bytes that unpacks to 300,000 is refused at its first
        // chunk.
        written += n;
        total += n;
        if (written > m.size) throw HubError("The entry " + m.name + " is larger than the archive states.");
        if (total > limits.max_total_size) {
            throw HubError("The archive unpacks to more than the " + size_text(limits.max_total_size) +
                           " the hub accepts. Download the mod again from its own page.");
        }
        out.write(data, n);
    });
    // Closed by hand because close() raises when the last flush fails, which a destructor could
    // not pass on.
    out.close();
}

ZipArchive::ZipArchive(const std::string& path) : impl_(std::make_unique<Impl>()) {
    impl_->path = normalize_path(path);
    const std::string& archive = impl_->path;
    try {
        // Loaded first so that a missing library is reported as an archive that could not be
        // opened, with the reason kept apart from the sentence.
        lz();
    } catch (const HubError& e) {
        throw ZipOpenError("The archive " + archive + " could not be opened (" + e.what() + ").", e.what());
    }
    zip_error_t error;
    lz().zip_error_init(&error);
    // The error branches below read errno, so an older value must not linger.
    errno = 0;
#if defined(_WIN32)
    std::FILE* file = _wfopen(to_path(archive).c_str(), L"rb");
#else
    std::FILE* file = std::fopen(archive.c_str(), "rb");
#endif
    zip_source_t* src = nullptr;
    if (!file) {
        lz().zip_error_set(&error, ZIP_ER_OPEN, errno);
    } else if (const std::int64_t size = file_size(file); size < 0) {
        lz().zip_error_set(&error, ZIP_ER_READ, errno ? errno : EIO);
        std::fclose(file);
    } else {
        src = WindowSource::create(file, static_cast<std::uint64_t>(size), &error);  // owns the file
    }
    zip_t* za = src ? lz().zip_open_from_source(src, ZIP_RDONLY, &error) : nullptr;
    if (!za) {
        // libzip takes over the source just when the open succeeds; after a failure it is still
        // ours, and freeing it closes the file.
        if (src) lz().zip_source_free(src);
        // Copied into a string first, because the text belongs to `error` and goes with
        // zip_error_fini.
        const std::string why = lz().zip_error_strerror(&error);
        lz().zip_error_fini(&error);
        throw ZipOpenError("The archive " + archive + " could not be opened (" + why + ").", why);
    }
    lz().zip_error_fini(&error);
    // From here the Impl owns the handle, so a throw further down releases archive and file.
    impl_->za = za;

    const zip_int64_t count = lz().zip_get_num_entries(za, 0);
    if (count < 0) throw ZipOpenError("The archive " + archive + " could not be read.", lz().zip_strerror(za));
    impl_->members.reserve(static_cast<std::size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        // libzip guesses the encoding of names not marked as UTF-8 and answers them converted to
        // UTF-8.
        const char* raw = lz().zip_get_name(za, index, ZIP_FL_ENC_GUESS);
        zip_stat_t st;
        lz().zip_stat_init(&st);
        if (!raw || lz().zip_stat_index(za, index, 0, &st) != 0) {
            const std::string why = lz().zip_strerror(za);
            throw ZipOpenError("The archive " + archive + " could not be read (" + why + ").", why);
        }
        ZipMember m;
        m.index = index;
        m.name = raw;
        // Done before any check, so that "Mods\a.txt" is seen as a folder and a file; find()
        // converts its argument the same way.
        std::replace(m.name.begin(), m.name.end(), '\\', '/');
        // An unknown size is held as 0, and write_member then refuses the member at its first
        // byte.
        m.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        m.is_special = is_special_entry(za, index);
        // An unknown size does not count as empty, so such an entry is a folder just by its
        // trailing slash.
        m.is_dir = is_directory_entry(za, index, m.name, (st.valid & ZIP_STAT_SIZE) && st.size == 0);
        impl_->members.push_back(std::move(m));
    }
}

// Defaulted here, where Impl is a complete type, as the unique_ptr needs. A moved-from archive has
// no Impl and may just be assigned to or destroyed.
ZipArchive::~ZipArchive() = default;
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;

const std::string& ZipArchive::path() const { return impl_->path; }

const std::vector<ZipMember>& ZipArchive::members() const { return impl_->members; }

// In archive order, with forward slashes. Links and other special entries are listed too unless
// they count as folders.
std::vector<std::string> ZipArchive::file_names() const {
    std::vector<std::string> out;
    for (const ZipMember& m : impl_->members)
        if (!m.is_dir) out.push_back(m.name);
    return out;
}

// Answers the first match in archive order, or nullptr. The pointer lives as long as the member
// list it points into.
const ZipMember* ZipArchive::find(const std::string& name) const {
    std::string want = name;
    std::replace(want.begin(), want.end(), '\\', '/');
    for (const ZipMember& m : impl_->members)
        if (iequals(m.name, want)) return &m;
    return nullptr;
}

// Makes the same plan as extract() and drops it, so it raises the same refusals; free space is not
// looked at.
void ZipArchive::check(const std::string& target_dir, const ZipExtractOptions& options) const {
    if (target_dir.empty()) throw HubError("No folder was given to extract the archive into.");
    impl_->plan(normalize_path(target_dir), options);
}

std::string ZipArchive::read(const ZipMember& member, std::uint64_t max_bytes) const {
    if (member.is_dir || member.is_special) throw HubError("The entry " + member.name + " is not a file.");
    const std::string too_large = "The entry " + member.name + " of the archive " + impl_->path + " is larger than " +
                                  std::to_string(max_bytes) + " bytes, so it was not read.";
    // The stated size refuses early, and the loop below counts the real bytes in case the
    // statement is wrong. With a limit of 100, a member stated as 80 that unpacks to 150 passes
    // here and is refused there; exactly 100 bytes is accepted.
    if (member.size > max_bytes) throw HubError(too_large);
    std::string out;
    ZipChunkBuffer buffer(READ_CHUNK);
    impl_->read_chunks(member, buffer, [&](const char* data, std::size_t n) {
        if (out.size() + n > max_bytes) throw HubError(too_large);
        out.append(data, n);
    });
    return out;
}

std::size_t ZipArchive::extract(const std::string& target_dir, const ZipExtractOptions& options) const {
    if (target_dir.empty()) throw HubError("No folder was given to extract the archive into.");
    const std::string dest = normalize_path(target_dir);
    // Refusals leave from here as they are, before anything is created; errors inside the try
    // block below are wrapped with the archive's path.
    const auto plan = impl_->plan(dest, options);
    std::uint64_t unpacked = 0;
    for (const auto& p : plan)
        if (!p.member->is_dir) unpacked += p.member->size;
    require_free_space({{dest, unpacked}, {options.copied_to, unpacked}});

    // Declared outside the try block so that the handler can still reach the record of what was
    // made.
    CreatedPaths created;
    std::size_t files = 0;
    try {
        created.make_dirs(to_path(dest));
        ZipChunkBuffer buffer(READ_CHUNK);
        std::uint64_t total = 0;
        for (const auto& p : plan) {
            if (p.member->is_dir) {
                created.make_dirs(p.target);
                continue;
            }
            created.make_dirs(p.target.parent_path());
            // Noted before the file is created, so that a half-written one is part of the
            // roll-back.
            created.note_file(p.target);
            impl_->write_member(p, buffer, total, options.limits);
            ++files;
        }
    } catch (const std::exception& ex) {
        // The stack is already unwound here, so the output file object of the failed member is
        // gone before its file is removed.
        created.roll_back();
        throw HubError("The archive " + impl_->path + " could not be extracted: " + ex.what());
    }
    // Counts files alone; folders made on the way are not included.
    return files;
}

}  // namespace hub
