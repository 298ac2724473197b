// Downloads that are checked before anything opens them: the size the release record
// states, the SHA-256 it states (or one pinned in the program), and a body that
// provably arrived whole. A file with no usable SHA-256 is used only when the user,
// shown its name, size and SHA-256, agrees. Anything refused is deleted and the
// download raises; an earlier file at the destination stays as it was. The download itself,
// which writes where it is told, is in core/writers/download.h.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/errors.h"
#include "core/http.h"
#include "core/json.h"

namespace hub {

// The SHA-256 a release asset record states ("digest": "sha256:<hex>", letter case
// ignored) as lower-case hex; "" when it states none usable (no digest, null, not a
// text, another kind of digest). Raises HubError for a "sha256:" digest that is not 64
// hex digits, and for a record whose fields have the wrong types.
std::string release_asset_sha256(const Json& asset);
// The asset's `size` in bytes; nothing when the record gives none (missing or null).
// Raises HubError for a size that is not a whole number of bytes.
std::optional<std::uint64_t> release_asset_size(const Json& asset);

// Why `name` is not a plain Windows file name ("" when it is): empty, a folder part,
// a drive prefix or ':' (an alternate stream), a character Windows refuses, a device
// name (CON, NUL, COM1...), a trailing dot or space, longer than 255 bytes.
std::string plain_file_name_refusal(const std::string& name);
// Raises HubError naming the asset when its name is not a plain Windows file name.
void require_plain_file_name(const std::string& name);

// What the user is shown of a file the hub cannot check.
struct FileFacts {
    std::string name;
    std::uint64_t size = 0;
    std::string sha256;  // lower-case hex
};
// Reads the file's size and hashes it; `name` defaults to the file's own name. Raises HubError.
FileFacts file_facts(const std::string& path, const std::string& name = {});
// The question for such a file: "<label>: <name>", its size and SHA-256, then `advice`
// (what to compare them with; "" for the general advice). A file published without a
// digest has no SHA-256 on its page either: the advice names only what is there to compare.
std::string unchecked_file_question(const FileFacts& facts, const std::string& advice = {},
                                    const std::string& label = "File");
inline constexpr const char* UNCHECKED_FILE_HEADING = "Confirm Unchecked Download";

// Asked for a download with no usable SHA-256, once it arrived whole: true uses the file.
// It runs on the downloading thread (callers that ask in the window hand it over there).
using UncheckedFileConsent = std::function<bool(const FileFacts& facts)>;

// The user declined an unchecked file: the download was deleted.
class DownloadDeclined : public HubError {
public:
    explicit DownloadDeclined(const std::string& name)
        : HubError("The download of " + name + " was not used: the Hub could not check it and it was not confirmed.") {}
};

struct DownloadCheck {
    std::string asset_name;  // named in every refusal
    std::string sha256;      // expected hex, either letter case; "" when none is known
    std::optional<std::uint64_t> size{};  // bytes the release record gives, when it gives them
    // Asked when `sha256` is empty; without it such a download is refused.
    UncheckedFileConsent confirm_unchecked{};
};
// The check a release asset record gives: its name, digest and size. Raises HubError
// for a record of the wrong shape.
DownloadCheck release_asset_check(const Json& asset, UncheckedFileConsent confirm_unchecked = nullptr);

// A file the user fetched (a browser download) against a pinned SHA-256: raises naming
// the file on a mismatch and leaves it where it is, as the hub did not make it.
void check_file_sha256(const std::string& path, const DownloadCheck& check);

}  // namespace hub
