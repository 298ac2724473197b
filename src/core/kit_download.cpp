/*
 * Both functions settle the destination before calling download_verified and return it only once
 * that call has come back, so an exception from either step leaves the caller without a path.
 */
#include "core/kit_download.h"

#include "core/fs_util.h"
#include "core/hub_data_file.h"
#include "core/writers/download.h"

namespace hub {

std::string download_into_staging(const InstallTransaction& tx, const std::string& url, const std::string& file_name,
                                  const DownloadCheck& check, const ProgressCallback& progress) {
    // The name is joined to the staging folder next, so this check has to come first: a name with
    // a separator or ".." in it could lead out of that folder.
    require_plain_file_name(file_name);
    const std::string dest = path_utf8(to_path(tx.staging_dir()) / to_path(file_name));
    download_verified(url, dest, check, progress);
    return dest;
}

std::string download_into_hub_data(const std::string& url, const std::string& dest_path, const DownloadCheck& check,
                                   const ProgressCallback& progress) {
    const std::string dest = hub_data_path(dest_path);
    download_verified(url, dest, check, progress);
    return dest;
}

}  // namespace hub
