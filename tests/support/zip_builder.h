// Builds ZIP archives for tests with libzip: files, folders, names no safe
// extractor may write (they are stored as given), link entries, damaged data.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace hub::test {

// The made-by system of an entry written on Unix (libzip's ZIP_OPSYS_UNIX).
inline constexpr std::uint8_t ZIP_MADE_ON_UNIX = 3;

class ZipBuilder {
public:
    // A file entry; `compress` false stores it uncompressed.
    ZipBuilder& file(const std::string& name, const std::string& contents, bool compress = true);
    // A folder entry ("pkg/"; a trailing slash is added when missing).
    ZipBuilder& dir(const std::string& name);
    // A Unix symbolic-link entry pointing at `target` (as zip -y stores it).
    ZipBuilder& symlink(const std::string& name, const std::string& target);
    // A file entry with raw external attributes (made-by system and attribute word).
    ZipBuilder& file_with_attributes(const std::string& name, const std::string& contents, std::uint8_t opsys,
                                     std::uint32_t attributes);

    // Writes the archive, replacing any file there; throws std::runtime_error on failure.
    void write(const std::filesystem::path& zip_path) const;

    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::string name;
        std::string data;
        bool is_dir = false;
        bool compress = true;
        bool set_attributes = false;
        std::uint8_t opsys = 0;
        std::uint32_t attributes = 0;
    };
    std::vector<Entry> entries_;
};

// Flips the first byte of the first occurrence of `marker` in the file: with a
// stored (uncompressed) member holding the marker, its checksum no longer matches.
void damage_bytes(const std::filesystem::path& file, const std::string& marker);

// A file with a .zip name that is not an archive at all.
void write_not_a_zip(const std::filesystem::path& path);

}  // namespace hub::test
