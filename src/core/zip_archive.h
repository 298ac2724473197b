// One ZIP archive, opened read-only: the only place of the hub that talks to libzip.
// Every member is checked against the target before anything is written (the member
// check of zip_extract.h, link entries, names Windows takes for one file, caps on the
// entry count and size), and an extraction that fails half-way takes back what it wrote.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/archive_limits.h"
#include "core/errors.h"
#include "core/zip_extract.h"

namespace hub {

struct ZipMember {
    std::uint64_t index = 0;
    std::string name;        // as stored, backslashes read as slashes
    std::uint64_t size = 0;  // uncompressed, as the archive states it
    bool is_dir = false;
    bool is_special = false;  // a link, device, pipe or reparse point: never written
};

// The caps every archive path shares (archive_limits.h).
using ZipLimits = ArchiveLimits;

struct ZipExtractOptions {
    // Only the members below this folder ("pkg/sub", either separator, letter case
    // ignored); empty: every member.
    std::string prefix;
    // With a prefix: the members land relative to it instead of under it.
    bool strip_prefix = false;
    // A further choice of members; nullptr takes all (of the prefix).
    std::function<bool(const ZipMember&)> select;
    ZipLimits limits;
    // The folder the extracted files are copied into afterwards (a staged install's game
    // folder): its drive needs room for them as well as the target's.
    std::string copied_to;
    // What a refused name raises; with name_entry, "\nEntry: <name>" follows.
    ZipRefusalTexts texts{ZIP_UNSAFE_PATH_MESSAGE, ZIP_OUTSIDE_MESSAGE};
    bool name_entry = true;
};

// The archive could not be opened; reason() is the reader's own text ("Not a zip archive").
class ZipOpenError : public HubError {
public:
    ZipOpenError(const std::string& message, std::string reason) : HubError(message), reason_(std::move(reason)) {}
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

// Two member names Windows takes for one file: letter case ignored, trailing dots and
// spaces of each name dropped ("A.txt", "a.txt", "a.txt." and "a.txt " are one).
std::string windows_name_key(const std::string& member_name);

struct ArchiveName {
    std::string name;  // either separator
    bool is_dir = false;
};
// The first entry Windows would take for an earlier one ("A.dll" and "a.dll", a name twice),
// or a file where the archive also has a folder of that name: the entry's name followed by
// why, in parentheses. Nothing when every name is its own.
std::optional<std::string> find_windows_name_clash(const std::vector<ArchiveName>& names);

// Not safe to share between threads; one archive object per worker.
class ZipArchive {
public:
    // Opens by wide name on Windows, so any user folder works. Raises ZipOpenError.
    explicit ZipArchive(const std::string& path);
    ~ZipArchive();
    ZipArchive(ZipArchive&&) noexcept;
    ZipArchive& operator=(ZipArchive&&) noexcept;
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    const std::string& path() const;
    const std::vector<ZipMember>& members() const;
    // Names of the members that are not folders, in archive order.
    std::vector<std::string> file_names() const;
    // The member of that name (either separator, letter case ignored), or nullptr.
    const ZipMember* find(const std::string& name) const;

    // Every check extract() makes, without writing; raises HubError on the first refusal.
    void check(const std::string& target_dir, const ZipExtractOptions& options = {}) const;
    // The member's bytes; refuses folders, special entries and members over max_bytes.
    std::string read(const ZipMember& member, std::uint64_t max_bytes) const;

private:
    friend struct ZipExtraction;  // extract_zip_archive (core/writers/zip_extract.h)
    // Extracts the chosen members into target_dir (created when missing) after checking
    // every member of the archive. A refusal writes nothing; a failure half-way removes the
    // files and folders this extraction created. Answers the number of files written.
    std::size_t extract(const std::string& target_dir, const ZipExtractOptions& options = {}) const;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace hub
