// Downloads written to a path the caller names: not for a lane (checked by the build), which
// downloads into an install's staging folder or the hub's data folder through the kit.
#pragma once
#include <cstdint>
#include <string>

#include "core/http.h"
#include "core/verified_download.h"

namespace hub {

// What a finished download knows of its body.
struct DownloadReceipt {
    std::uint64_t bytes = 0;
    // The answer framed its body (a Content-Length, chunked coding, an HTTP/2 or later
    // stream), so a cut connection would have been seen. False for a body that simply
    // ended when the server closed the connection (a short one looks whole), whatever
    // version its status line gave.
    bool framed = false;
};
// Streams the body into `dest_path` (the folder must exist). With a callback, the body
// is handed on in chunks of `DOWNLOAD_CHUNK_SIZE` and the progress texts are reported.
DownloadReceipt http_download(const HttpRequest& request, const std::string& dest_path,
                              const ProgressCallback& progress_callback = nullptr);

// GET with the download headers, written whole to `dest_path`.
void download_file(const std::string& url, const std::string& dest_path);
void download_file_with_progress(const std::string& url, const std::string& dest_path,
                                 const ProgressCallback& progress_callback = nullptr);

struct VerifiedDownload {
    FileFacts facts;
    bool user_confirmed = false;  // no published digest; the user agreed to these facts
};

// Downloads `url` with the download headers (and the progress texts when a callback is
// given) to a temporary name beside `dest_path`, whose file name must be plain. It is
// refused when its size differs from the record's, when it ended with the connection
// and no size is known to prove it whole, when its SHA-256 differs from the expected
// one, or, with none expected, when `confirm_unchecked` is missing or declines
// (DownloadDeclined). Only then is it renamed to `dest_path`.
VerifiedDownload download_verified(const std::string& url, const std::string& dest_path, const DownloadCheck& check,
                                   const ProgressCallback& progress = nullptr);
// The same for a request whose headers or time-out differ from the download headers.
VerifiedDownload download_verified(const HttpRequest& request, const std::string& dest_path,
                                   const DownloadCheck& check, const ProgressCallback& progress = nullptr);

}  // namespace hub
