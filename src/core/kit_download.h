// The downloads a lane makes: into its install's staging folder, or into the hub's data
// folder. Each is checked as download_verified checks it (core/writers/download.h), and the
// place is the kit's to give, never a path the lane chose elsewhere.
#pragma once
#include <string>

#include "core/http.h"
#include "core/install_transaction.h"
#include "core/verified_download.h"

namespace hub {

// Downloads into the transaction's staging folder under `file_name` (a plain file name, else
// HubError before anything is fetched) and answers the file's path; the staging folder goes
// with the transaction.
std::string download_into_staging(const InstallTransaction& tx, const std::string& url, const std::string& file_name,
                                  const DownloadCheck& check, const ProgressCallback& progress = nullptr);

// Downloads to `dest_path` inside the hub's data folder and answers it normalised; any other
// place, or one reached through a link, is refused (HubError) before anything is fetched.
std::string download_into_hub_data(const std::string& url, const std::string& dest_path, const DownloadCheck& check,
                                   const ProgressCallback& progress = nullptr);

}  // namespace hub
