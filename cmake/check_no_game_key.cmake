cmake_minimum_required(VERSION 3.25)
# Fails when a source under UI writes a game's key as a string literal ("RE2"): the window's
# shared code names no game; a per-game rule lives in the game's lane (its controller, or
# a registry column). The keys are read from the registry's profile table (PROFILES), the
# first argument of each profile it makes, so a new game is checked without a change here.
#   cmake -DUI=<src/ui> -DPROFILES=<src/core/registry_profiles.cpp> -P check_no_game_key.cmake

# Files (relative to UI) that still name games, until their rules move to the lanes. This
# list only shrinks: an entry whose file names no game any more fails the check too. (The
# check's own test passes a list of its own.)
if(NOT DEFINED KNOWN_GAME_KEY_FILES)
  set(KNOWN_GAME_KEY_FILES
  )
endif()

if(NOT UI OR NOT PROFILES)
  message(FATAL_ERROR "check_no_game_key.cmake: pass -DUI=<folder> -DPROFILES=<profile table>")
endif()

file(READ ${PROFILES} _table)
string(REGEX MATCHALL "(resident_evil|standard_re|classic|uevr)\\(\"[A-Z][A-Z0-9]*\"" _calls "${_table}")
set(_keys "")
foreach(call IN LISTS _calls)
  string(REGEX REPLACE "^[a-z_]+\\(\"([A-Z0-9]+)\"$" "\\1" key "${call}")
  list(APPEND _keys ${key})
endforeach()
list(REMOVE_DUPLICATES _keys)
list(LENGTH _keys _count)
if(_count EQUAL 0)
  message(FATAL_ERROR "check_no_game_key.cmake: no game key found in ${PROFILES}; the profile calls changed shape")
endif()
list(JOIN _keys "|" _alternatives)
set(_literal "\"(${_alternatives})\"")

file(GLOB_RECURSE _files RELATIVE ${UI} ${UI}/*.h ${UI}/*.cpp)
list(SORT _files)
set(_bad "")
set(_seen_known "")
foreach(rel IN LISTS _files)
  file(STRINGS ${UI}/${rel} _lines REGEX "${_literal}")
  if(NOT _lines)
    continue()
  endif()
  if(rel IN_LIST KNOWN_GAME_KEY_FILES)
    list(APPEND _seen_known ${rel})
    continue()
  endif()
  foreach(line IN LISTS _lines)
    if(line MATCHES "${_literal}")
      string(STRIP "${line}" line)
      string(APPEND _bad "\n  ${rel}: ${line}")
    endif()
  endforeach()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/known_exceptions.cmake)
hub_report_check("${_bad}" "${KNOWN_GAME_KEY_FILES}" "${_seen_known}"
  "These lines of the window's shared code name a game (move the rule into the game's lane):"
  "These files name no game any more; take them out of KNOWN_GAME_KEY_FILES in cmake/check_no_game_key.cmake:")
