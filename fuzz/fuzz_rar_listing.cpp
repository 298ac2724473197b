// The listings the outside RAR tools print, read and checked as before an extraction.
// The first byte picks the tool; tar's two listings are split at the first NUL byte.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/errors.h"
#include "lanes/uevr/rar_extract.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<hub::RarEntry> entries;
    switch (data[0] % 3) {
        case 0: {
            const std::size_t nul = text.find('\0');
            entries = hub::parse_tar_listing(text.substr(0, nul), nul == std::string::npos ? "" : text.substr(nul + 1));
            break;
        }
        case 1: entries = hub::parse_7z_listing(text); break;
        default: entries = hub::parse_unrar_listing(text); break;
    }
    try {
        hub::check_rar_entries(entries, "/fuzz/target");
    } catch (const hub::HubError&) {
        // A refusal is an answer.
    }
    return 0;
}
