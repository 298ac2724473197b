// The zip reader needs libzip, which this program is built without. The path checks
// that share a file with the extractor still link; opening an archive here raises.
#include "core/errors.h"
#include "core/zip_archive.h"

namespace hub {

struct ZipArchive::Impl {};

ZipArchive::ZipArchive(const std::string& path) {
    throw HubError("ZIP archives are not read by the Windows test program: " + path);
}
ZipArchive::~ZipArchive() = default;

std::size_t ZipArchive::extract(const std::string&, const ZipExtractOptions&) const {
    throw HubError("ZIP archives are not read by the Windows test program.");
}

}  // namespace hub
