/*
 * Wraps the platform's library loading so that each failure becomes a HubError and callers need no
 * null checks.
 */
#include "core/lazy_library.h"

#include "core/errors.h"
#include "platform/platform.h"

namespace hub {

void* open_library_or_throw(const char* loader_name, const char* what) {
    std::string why;
    void* library = platform::open_shared_library(loader_name, why);
    if (!library) throw HubError(std::string("The ") + what + " could not be loaded: " + why);
    return library;
}

void* library_symbol_or_throw(void* library, const char* name, const char* what) {
    void* symbol = platform::shared_library_symbol(library, name);
    if (!symbol) {
        // The handle is dead once this throws, so the caller must not use or close it again.
        platform::close_shared_library(library);
        throw HubError(std::string("The ") + what + " could not be loaded: it has no " + name + ".");
    }
    return symbol;
}

}  // namespace hub
