// Extraction of a ZIP archive into a folder it is given: not for a lane (checked by the build),
// which unpacks through InstallTransaction::stage_archive or a hub-owned folder's build.
#pragma once
#include <cstddef>
#include <string>

#include "core/zip_archive.h"
#include "core/zip_extract.h"

namespace hub {

// Extracts every member of a ZIP archive into extract_dir (created when missing).
// Every member is checked first (names as above, link and other special entries
// refused); an unsafe archive raises HubError and nothing is written. Only
// regular files and folders are written. A failure half-way (damaged data, a
// write error) removes the files and folders this extraction created and raises.
// Answers the number of files written. The refusal names the offending entry.
std::size_t extract_zip(const std::string& zip_path, const std::string& extract_dir);

// The same, raising exactly the given texts when the archive is refused.
std::size_t extract_zip(const std::string& zip_path, const std::string& extract_dir,
                        const ZipRefusalTexts& texts);

// ZipArchive::extract of an open archive: the same checks, then the members written.
std::size_t extract_zip_archive(const ZipArchive& archive, const std::string& target_dir,
                                const ZipExtractOptions& options = {});

}  // namespace hub
