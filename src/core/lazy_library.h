// A shared library opened at its first use instead of at start-up, for libraries the idle
// window never needs (the archive and digest libraries pull in OpenSSL's megabytes).
#pragma once
#include <string>

namespace hub {

// Opens the library by the name the loader knows it under; throws HubError("The <what>
// could not be loaded: <reason>") when it cannot.
void* open_library_or_throw(const char* loader_name, const char* what);
// The entry point `name` of `library`; closes the library and throws when it is missing.
void* library_symbol_or_throw(void* library, const char* name, const char* what);

}  // namespace hub
