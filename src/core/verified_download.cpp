/*
 * Fetches a file under a temporary name beside its destination, checks it there and renames it
 * into place only once it has passed. release_asset_check turns a release record into a
 * DownloadCheck; download_verified then tests the name, the length, and the SHA-256 or the user's
 * consent, in that order. Refusals travel as HubError, and the handler around the transfer drops
 * the temporary file before passing them on. check_file_sha256 applies the digest test alone to a
 * file already on disk.
 */
#include "core/verified_download.h"

#include <system_error>

#include "core/digest.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/mod_files.h"
#include "core/zip_extract.h"
#include "core/writers/download.h"
#include "core/writers/mod_files.h"

namespace hub {
namespace {

constexpr std::string_view SHA256_PREFIX = "sha256:";
constexpr const char* UNVERIFIED_SUFFIX = ".unverified";
constexpr std::size_t MAX_FILE_NAME_BYTES = 255;

// Keeps "none known" apart from "malformed": blank text returns "", while anything else that is no
// SHA-256 throws. A mistyped digest therefore cannot slip into the branch where the user is merely
// asked.
std::string expected_hex(const DownloadCheck& check) {
    const std::string want = ascii_lower(trim_whitespace(check.sha256));
    if (!want.empty() && !is_sha256_hex(want))
        throw HubError("The SHA-256 the Hub expects for " + check.asset_name + " is not valid, so it was not used.");
    return want;
}

std::string mismatch_text(const DownloadCheck& check, const std::string& want, const std::string& got) {
    return check.asset_name + " did not match its SHA-256 digest, so it was not used.\n\nExpected: " + want +
           "\nActual:   " + got;
}

// The record's name for messages; a name of the wrong type is no name.
std::string name_for_messages(const Json& asset) {
    if (asset.is_object()) {
        const auto it = asset.find("name");
        if (it != asset.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
            return it->get<std::string>();
    }
    return "the download";
}

std::uint64_t size_of_file(const std::string& path) {
    std::error_code ec;
    const auto size = fs::file_size(to_path(path), ec);
    if (ec) throw HubError("The file " + path + " could not be read (" + ec.message() + ").");
    return size;
}

}  // namespace

std::string release_asset_sha256(const Json& asset) {
    if (!asset.is_object()) return {};
    const auto it = asset.find("digest");
    if (it == asset.end() || !it->is_string()) return {};
    const std::string_view digest = trim_whitespace(it->get_ref<const std::string&>());
    if (!istarts_with(digest, SHA256_PREFIX)) return {};
    const std::string hex = ascii_lower(digest.substr(SHA256_PREFIX.size()));
    // Throwing matters here: returning "" would turn a damaged digest into a file without one,
    // which consent alone could let through. A digest of another kind, such as "sha512:", did
    // return "" above.
    if (!is_sha256_hex(hex)) {
        throw HubError("The release record gives a SHA-256 digest that is not valid for " + name_for_messages(asset) +
                       ", so it was not downloaded.");
    }
    return hex;
}

std::optional<std::uint64_t> release_asset_size(const Json& asset) {
    if (!asset.is_object()) return std::nullopt;
    const auto it = asset.find("size");
    if (it == asset.end() || it->is_null()) return std::nullopt;
    // The JSON library stores a whole number as signed or unsigned depending on how it was made,
    // so both forms are read. A size of 0 is a real size, unlike nullopt; -1, 1.5 and "12" all
    // throw.
    if (it->is_number_unsigned()) return it->get<std::uint64_t>();
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(it->get<std::int64_t>());
    throw HubError("The release record gives a size for " + name_for_messages(asset) +
                   " that is not a number of bytes, so it was not downloaded.");
}

std::string plain_file_name_refusal(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return "it is empty";
    // Bytes of the text are counted, not characters: 100 characters of three bytes each make 300
    // and are refused.
    if (name.size() > MAX_FILE_NAME_BYTES) return "it is longer than Windows allows";
    for (const char c : name) {
        // Where char is signed, the bytes of a non-ASCII letter are negative and would pass for
        // control characters below 0x20 without this cast.
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\') return "it names a folder as well as a file";
        if (c == ':') return "it holds ':', which Windows reads as a drive or a hidden stream";
        if (u < 0x20 || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*')
            return "it holds a character Windows does not allow in file names";
    }
    // Windows would store "mod.zip." as "mod.zip", so the name checked and the name on disk would
    // differ. back() needs the empty name to have been turned away above.
    if (name.back() == '.' || name.back() == ' ') return "it ends in a dot or a space, which Windows drops";
    if (is_windows_device_name(name)) return "Windows reserves that name for a device";
    return {};
}

void require_plain_file_name(const std::string& name) {
    const std::string why = plain_file_name_refusal(name);
    if (!why.empty()) throw HubError("The download name \"" + name + "\" was refused: " + why + ".");
}

FileFacts file_facts(const std::string& path, const std::string& name) {
    FileFacts facts;
    facts.name = name.empty() ? path_utf8(to_path(path).filename()) : name;
    facts.size = size_of_file(path);
    facts.sha256 = sha256_file(path);
    return facts;
}

std::string unchecked_file_question(const FileFacts& facts, const std::string& advice, const std::string& label) {
    return label + ": " + facts.name + "\nSize: " + std::to_string(facts.size) + " bytes\nSHA-256: " + facts.sha256 +
           "\n\n" +
           (advice.empty() ? "No checksum is published for this file, so the Hub cannot check it. Use it only if "
                             "its name and size match what its download page shows."
                           : advice);
}

DownloadCheck release_asset_check(const Json& asset, UncheckedFileConsent confirm_unchecked) {
    // The readers below take a record that is no object as one that states nothing, so it has to
    // be refused here.
    if (!asset.is_object()) throw HubError("Release asset metadata was missing.");
    DownloadCheck check;
    check.asset_name = name_for_messages(asset);
    check.sha256 = release_asset_sha256(asset);
    check.size = release_asset_size(asset);
    check.confirm_unchecked = std::move(confirm_unchecked);
    return check;
}

VerifiedDownload download_verified(const std::string& url, const std::string& dest_path, const DownloadCheck& check,
                                   const ProgressCallback& progress) {
    return download_verified(download_request(url, bool(progress)), dest_path, check, progress);
}

VerifiedDownload download_verified(const HttpRequest& request, const std::string& dest_path,
                                   const DownloadCheck& check, const ProgressCallback& progress) {
    // Done before the transfer, so a malformed digest costs no download.
    const std::string want = expected_hex(check);
    const fs::path dest = to_path(dest_path);
    if (dest.filename().empty()) throw HubError("No file name was given for the download of " + check.asset_name + ".");
    require_plain_file_name(path_utf8(dest.filename()));
    // "mod.zip" becomes "mod.zip.unverified" in the same folder: the unchecked file does not carry
    // its final extension, and the last step is a rename within one folder rather than a copy.
    const std::string temp = path_utf8(dest.parent_path() / to_path(path_utf8(dest.filename()) + UNVERIFIED_SUFFIX));
    const auto drop_temp = [&] {
        // The removal's own error is dropped, so that the caller sees the failure that led here.
        std::error_code ec;
        remove_one_path(temp, ec);
    };
    try {
        const DownloadReceipt receipt = http_download(request, temp, progress);
        const std::uint64_t got_size = size_of_file(temp);
        if (check.size && got_size != *check.size) {
            throw HubError(check.asset_name + " was " + std::to_string(got_size) +
                           " bytes, but its release record gives " + std::to_string(*check.size) +
                           " bytes, so it was not used.");
        }
        // A matching size above already proves the length. Without one, only the transfer's
        // framing can, and this is asked even when a SHA-256 is known.
        if (!check.size && !receipt.framed) {
            throw HubError("The server sent " + check.asset_name +
                           " without saying how long it is, and no size is known for it, so the Hub cannot tell "
                           "whether the whole file arrived. It was not used; try the download again later.");
        }
        VerifiedDownload result;
        // The hash is taken from the file on disk, so it covers what was written and not just what
        // was received. The facts carry the asset's name, not the temporary one.
        result.facts = {check.asset_name, got_size, sha256_file(temp)};
        if (!want.empty()) {
            if (result.facts.sha256 != want) throw HubError(mismatch_text(check, want, result.facts.sha256));
        } else {
            // A missing callback counts as a refusal. The question is asked while the file still
            // has its temporary name, so declining leaves the destination untouched.
            if (!check.confirm_unchecked || !check.confirm_unchecked(result.facts))
                throw DownloadDeclined(check.asset_name);
            result.user_confirmed = true;
        }
        std::error_code ec;
        // The rename replaces an earlier file at the destination, which nothing before this line
        // has changed. If it fails, the handler below deletes the new download.
        fs::rename(to_path(temp), dest, ec);
        if (ec)
            throw HubError("The download of " + check.asset_name + " could not be put in place (" + ec.message() +
                           ").");
        return result;
    } catch (...) {
        // Exceptions from the progress and consent callbacks pass through here too. The bare throw
        // keeps the exception's type, so callers can still tell DownloadDeclined from other
        // errors.
        drop_temp();
        throw;
    }
}

void check_file_sha256(const std::string& path, const DownloadCheck& check) {
    const std::string want = expected_hex(check);
    // With no digest there is nothing to compare, and the file is not even read. The check's size
    // and consent callback play no part in this function.
    if (want.empty()) return;
    const std::string got = sha256_file(path);
    if (got != want) throw HubError(mismatch_text(check, want, got) + "\n\nFile: " + path);
}

}  // namespace hub
