/*
 * Collects archive entries in memory and turns them into a ZIP file with libzip in one go. The
 * chained calls append to one list without touching the disk, so a bad or duplicate name shows up
 * when write() runs. write() walks that list in order, hands libzip pointers into it and turns a
 * libzip error into std::runtime_error. The two free functions work on plain files afterwards: one
 * corrupts a finished archive, the other writes text under an archive's path.
 */
#include "support/zip_builder.h"

#include <zip.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace hub::test {

ZipBuilder& ZipBuilder::file(const std::string& name, const std::string& contents, bool compress) {
    Entry e;
    e.name = name;
    e.data = contents;
    e.compress = compress;
    entries_.push_back(std::move(e));
    return *this;
}

ZipBuilder& ZipBuilder::dir(const std::string& name) {
    Entry e;
    e.name = (!name.empty() && name.back() == '/') ? name : name + "/";
    e.is_dir = true;
    entries_.push_back(std::move(e));
    return *this;
}

ZipBuilder& ZipBuilder::symlink(const std::string& name, const std::string& target) {
    // The header repeats libzip's number so that users of the builder need not include zip.h; this
    // stops the build if the two ever differ.
    static_assert(ZIP_MADE_ON_UNIX == ZIP_OPSYS_UNIX);
    // For Unix entries the upper 16 bits hold the file mode: 0120777 is link type 0120000 plus
    // permissions 0777, so the word becomes 0xA1FF0000. The entry's data is the link target.
    return file_with_attributes(name, target, ZIP_OPSYS_UNIX, 0120777u << 16);
}

ZipBuilder& ZipBuilder::file_with_attributes(const std::string& name, const std::string& contents,
                                             std::uint8_t opsys, std::uint32_t attributes) {
    Entry e;
    e.name = name;
    e.data = contents;
    e.compress = false;
    e.set_attributes = true;
    e.opsys = opsys;
    e.attributes = attributes;
    entries_.push_back(std::move(e));
    return *this;
}

void ZipBuilder::write(const std::filesystem::path& zip_path) const {
    if (zip_path.has_parent_path()) std::filesystem::create_directories(zip_path.parent_path());
    int err = 0;
    zip_t* za = zip_open(zip_path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) throw std::runtime_error("zip_open failed for " + zip_path.string());
    const auto fail = [&](const std::string& what) {
        // The message is copied first because the error text belongs to the archive handle that
        // zip_discard frees.
        const std::string msg = what + ": " + zip_strerror(za);
        zip_discard(za);
        throw std::runtime_error(msg);
    };
    for (const Entry& e : entries_) {
        zip_int64_t idx = -1;
        if (e.is_dir) {
            idx = zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // The entries outlive the archive handle until zip_close, so no copy is needed.
            zip_source_t* src = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
            if (!src) fail("zip_source_buffer " + e.name);
            idx = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
            if (idx < 0) {
                // libzip takes ownership of the source only when the add succeeds, so a failed one
                // is freed here.
                zip_source_free(src);
                fail("zip_file_add " + e.name);
            }
            if (zip_set_file_compression(za, static_cast<zip_uint64_t>(idx),
                                         e.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, e.compress ? 1 : 0) != 0)
                fail("zip_set_file_compression " + e.name);
        }
        if (idx < 0) fail("zip_dir_add " + e.name);
        if (e.set_attributes &&
            zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(idx), 0, e.opsys, e.attributes) != 0)
            fail("zip_file_set_external_attributes " + e.name);
    }
    // Entry data is read during this call, and a failed close leaves the handle open for fail to
    // discard.
    if (zip_close(za) != 0) fail("zip_close");
}

void damage_bytes(const std::filesystem::path& file, const std::string& marker) {
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The search covers the whole file, headers included: a marker that also occurs in the entry's
    // name is hit there first.
    const auto pos = bytes.find(marker);
    if (pos == std::string::npos) throw std::runtime_error("marker not found in " + file.string());
    // XOR with a nonzero value changes whatever byte is there: 'M' (0x4D) becomes 0x17.
    bytes[pos] = static_cast<char>(bytes[pos] ^ 0x5A);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void write_not_a_zip(const std::filesystem::path& path) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "This is not a zip archive.";
}

}  // namespace hub::test
