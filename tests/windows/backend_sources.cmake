# The back-end sources the Windows test program builds, found anew on each run: every
# source below src/core and src/lanes (ui/ folders aside) that needs nothing but the
# standard library and nlohmann/json. Only the ones listed in backend_sources_outside.txt
# may stay out (they include Qt, curl, libzip, OpenSSL or httplib); any other source that
# does is an error, so none drops out unseen.
#
# Included by tests/windows/CMakeLists.txt (sets BACKEND_SOURCES, absolute paths). Run as
# a script by tools/check_windows_build.sh, which compiles what the program leaves out:
#   cmake -DHUB_SOURCE_DIR=<repo> -DLIST_TO=<file> -P tests/windows/backend_sources.cmake
# writes the sources the program builds, one path relative to the repository a line.
cmake_minimum_required(VERSION 3.25)
set(_outside_list ${CMAKE_CURRENT_LIST_DIR}/backend_sources_outside.txt)
file(STRINGS ${_outside_list} _allowed_outside REGEX "^src/")
file(GLOB_RECURSE _backend ${HUB_SOURCE_DIR}/src/core/*.cpp ${HUB_SOURCE_DIR}/src/lanes/*.cpp)
list(SORT _backend)
set(BACKEND_SOURCES)
set(_built)
set(_dropped)
foreach(f IN LISTS _backend)
  if(f MATCHES "/ui/")
    continue()
  endif()
  file(RELATIVE_PATH _rel ${HUB_SOURCE_DIR} ${f})
  file(STRINGS ${f} _outside REGEX "#include <(Q[A-Za-z]|curl/|zip\\.h|openssl/|httplib)")
  if(NOT _outside)
    list(APPEND BACKEND_SOURCES ${f})
    list(APPEND _built ${_rel})
  elseif(NOT _rel IN_LIST _allowed_outside)
    list(APPEND _dropped "${_rel}")
  endif()
endforeach()
if(_dropped)
  list(JOIN _dropped "\n  " _dropped_text)
  message(FATAL_ERROR "These back-end sources include Qt, curl, libzip, OpenSSL or httplib and so would "
    "drop out of the Windows test program:\n  ${_dropped_text}\n"
    "Keep them to the standard library (and nlohmann/json), or, for a source that must use one "
    "of those libraries, add it to tests/windows/backend_sources_outside.txt.")
endif()
if(LIST_TO)
  list(JOIN _built "\n" _text)
  file(WRITE ${LIST_TO} "${_text}\n")
endif()
