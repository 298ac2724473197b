// Steam's library list and app manifests, as a damaged or hostile file may read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/steam_vdf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const std::string& value : hub::quoted_values_after(text, "path", false)) hub::undouble_backslashes(value);
    for (const std::string& value : hub::quoted_values_after(text, "installdir", true))
        hub::is_plain_install_folder(value);
    return 0;
}
