cmake_minimum_required(VERSION 3.25)
# Fails when a source under SRC includes from a layer above its own.
#   core, platform      include no lane, ui or app header
#   lanes (back ends)   include no ui or app header, and no other lane's header:
#                       lanes/<lane>/... reaches only its own lane and the shared
#                       lanes/*.h; the Unreal lane may also use the UEVR components
#                       (lanes/uevr), and lanes/uevr never includes lanes/unreal
#   ui                  includes no lane and no app header
#   lane ui             (lanes/**/ui) the lane rules above, plus ui
#   lanes/ui            the controller table: every lane's ui
#   app                 anything
#   a lane, any part    of core and platform only the headers LANE_HEADERS lists
#                       (cmake/lane_core_headers.cmake), and core/writers/ only from a source
#                       file that KNOWN (cmake/known_raw_lane_writes.cmake) names; a listed header
#                       includes only listed ones, and a ui header includes no core/writers/
# Both forms are read: "..." is resolved beside the including file first, then from SRC,
# <...> from SRC only (the build puts SRC on the include path, so <lanes/x.h> is ours too); a
# name found in neither (a library's header) is not ours and not checked. A path is taken as
# the file it reaches ("../", "//", a link, a path from outside back into SRC). In a lane, an
# include of any other form (a macro, a name on the next line) is refused: it cannot be read.
# Every source suffix is read (.cpp .cc .cxx .h .hpp .hh .ipp .inl .tpp).
#   cmake -DSRC=<folder> [-DLANE_HEADERS=<list file>] [-DKNOWN=<list file>] -P check_include_direction.cmake

# Back-edges that wait for the larger redesign, each "<file> -> <included file>". This
# list only shrinks: an entry that no longer occurs fails the check too, so that it is
# taken out.
set(KNOWN_BACK_EDGES
)

if(NOT SRC)
  message(FATAL_ERROR "check_include_direction.cmake: pass -DSRC=<the src folder>")
endif()
get_filename_component(SRC "${SRC}" ABSOLUTE)
if(NOT LANE_HEADERS)
  set(LANE_HEADERS ${CMAKE_CURRENT_LIST_DIR}/lane_core_headers.cmake)
endif()
if(NOT KNOWN)
  set(KNOWN ${CMAKE_CURRENT_LIST_DIR}/known_raw_lane_writes.cmake)
endif()
include(${LANE_HEADERS})
include(${KNOWN})
file(REAL_PATH ${SRC} _src_real)
# The lane files that may still write by hand (and so include core/writers/).
set(_raw_write_files "")
foreach(entry IN LISTS KNOWN_RAW_WRITES)
  if(entry MATCHES "^([^:]+): ")
    list(APPEND _raw_write_files "${CMAKE_MATCH_1}")
  endif()
endforeach()

# The layer of a path relative to SRC: core, lane (with LANE set), lane_ui, lanes_ui,
# shared_lanes, ui, app or none.
function(layer_of rel out_layer out_lane)
  set(lane "")
  if(rel MATCHES "^(core|platform)/")
    set(layer core)
  elseif(rel MATCHES "^ui/")
    set(layer ui)
  elseif(rel MATCHES "^app/")
    set(layer app)
  elseif(rel MATCHES "^lanes/ui/")
    set(layer lanes_ui)
  elseif(rel MATCHES "^lanes/([^/]+)/")
    set(lane ${CMAKE_MATCH_1})
    if(rel MATCHES "/ui/")
      set(layer lane_ui)
    else()
      set(layer lane)
    endif()
  elseif(rel MATCHES "^lanes/[^/]+$")
    set(layer shared_lanes)
  else()
    set(layer none)
  endif()
  set(${out_layer} ${layer} PARENT_SCOPE)
  set(${out_lane} "${lane}" PARENT_SCOPE)
endfunction()

# Empty when `from` may include `to`, else the rule it breaks.
function(broken_rule from to out)
  layer_of("${from}" fl flane)
  layer_of("${to}" tl tlane)
  set(rule "")
  if(fl STREQUAL "core")
    if(NOT tl STREQUAL "core")
      set(rule "the core includes no lane, ui or app header")
    elseif(from IN_LIST LANE_CORE_HEADERS AND NOT to IN_LIST LANE_CORE_HEADERS)
      set(rule "a header lanes may include includes only headers cmake/lane_core_headers.cmake lists")
    endif()
  elseif(fl STREQUAL "ui")
    if(NOT tl MATCHES "^(core|ui)$")
      set(rule "ui includes no lane and no app header")
    elseif(to MATCHES "^core/writers/" AND NOT from MATCHES "\\.(cpp|cc|cxx)$")
      set(rule "a ui header includes no core/writers/ header (lane ui would get it)")
    endif()
  elseif(fl MATCHES "^(shared_lanes|lane|lane_ui)$")
    if(tl STREQUAL "core")
      if(to MATCHES "^core/writers/")
        if(NOT from IN_LIST _raw_write_files)
          set(rule "a lane writes through the kit: core/writers/ only where cmake/known_raw_lane_writes.cmake names the file")
        elseif(NOT from MATCHES "\\.(cpp|cc|cxx)$")
          # A header would hand the writers on to every file that includes it.
          set(rule "a lane's header includes no core/writers/ header, listed or not")
        endif()
      elseif(NOT to IN_LIST LANE_CORE_HEADERS)
        set(rule "a lane includes only the core headers cmake/lane_core_headers.cmake lists")
      endif()
    elseif(tl STREQUAL "app" OR tl STREQUAL "lanes_ui")
      set(rule "a lane includes no app header and not the controller table")
    elseif(tl STREQUAL "ui" AND NOT fl STREQUAL "lane_ui")
      set(rule "a back end includes no ui header")
    elseif(tl STREQUAL "lane_ui" AND NOT fl STREQUAL "lane_ui")
      set(rule "a back end includes no ui header")
    elseif(fl STREQUAL "shared_lanes")
      # The shared lane files (the back-end table) may reach every lane's back end.
    elseif(tlane AND NOT tlane STREQUAL flane)
      if(flane STREQUAL "uevr" AND tlane STREQUAL "unreal")
        set(rule "lanes/uevr never includes lanes/unreal")
      elseif(NOT (flane STREQUAL "unreal" AND tlane STREQUAL "uevr"))
        set(rule "no lane includes another lane")
      endif()
    endif()
  endif()
  set(${out} "${rule}" PARENT_SCOPE)
endfunction()

set(_suffixes cpp cc cxx h hpp hh ipp inl tpp)
set(_globs "")
foreach(_sfx IN LISTS _suffixes)
  list(APPEND _globs ${SRC}/*.${_sfx})
endforeach()
file(GLOB_RECURSE _files RELATIVE ${SRC} ${_globs})
list(SORT _files)
set(_bad "")
set(_seen_known "")

# The path of `abs` relative to SRC once links and "../" are resolved; "" when it lies outside.
function(inside_src abs out)
  file(REAL_PATH "${abs}" _real)
  file(RELATIVE_PATH _rel "${_src_real}" "${_real}")
  if(_rel MATCHES "^\\.\\./" OR _rel STREQUAL ".." OR IS_ABSOLUTE "${_rel}")
    set(_rel "")
  endif()
  set(${out} "${_rel}" PARENT_SCOPE)
endfunction()

foreach(rel IN LISTS _files)
  file(STRINGS ${SRC}/${rel} _lines REGEX "^[ \t]*#[ \t]*(include|include_next|import)([^A-Za-z0-9_]|$)")
  get_filename_component(_dir ${rel} DIRECTORY)
  layer_of("${rel}" _from_layer _from_lane)
  foreach(line IN LISTS _lines)
    string(REGEX REPLACE "/\\*[^*]*\\*/" "" line "${line}")
    if(line MATCHES "#[ \t]*[a-z_]+[ \t]*\"([^\"]+)\"")
      set(inc ${CMAKE_MATCH_1})
      set(beside TRUE)
    elseif(line MATCHES "#[ \t]*[a-z_]+[ \t]*<([^>]+)>")
      set(inc ${CMAKE_MATCH_1})
      set(beside FALSE)
    else()
      if(_from_layer MATCHES "^(shared_lanes|lane|lane_ui)$")
        string(STRIP "${line}" _shown)
        string(APPEND _bad "\n  ${rel}: ${_shown}  (a lane's include names its file in quotes or angle brackets)")
      endif()
      continue()
    endif()
    set(target "")
    if(beside AND EXISTS ${SRC}/${_dir}/${inc})
      inside_src(${SRC}/${_dir}/${inc} target)
      set(_found TRUE)
    elseif(IS_ABSOLUTE "${inc}" AND EXISTS "${inc}")
      inside_src("${inc}" target)
      set(_found TRUE)
    elseif(EXISTS ${SRC}/${inc})
      inside_src(${SRC}/${inc} target)
      set(_found TRUE)
    else()
      set(_found FALSE)
    endif()
    if(NOT target)
      if(_found AND _from_layer MATCHES "^(shared_lanes|lane|lane_ui)$")
        string(APPEND _bad "\n  ${rel} -> ${inc}  (a lane includes from src only)")
      endif()
      continue()
    endif()
    broken_rule("${rel}" "${target}" rule)
    if(NOT rule)
      continue()
    endif()
    set(edge "${rel} -> ${target}")
    if(edge IN_LIST KNOWN_BACK_EDGES)
      list(APPEND _seen_known "${edge}")
    else()
      string(APPEND _bad "\n  ${edge}  (${rule})")
    endif()
  endforeach()
endforeach()

foreach(header IN LISTS LANE_CORE_HEADERS)
  if(NOT EXISTS ${SRC}/${header})
    string(APPEND _bad "\n  ${header}  (listed in cmake/lane_core_headers.cmake, but not there: take it out)")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/known_exceptions.cmake)
hub_report_check("${_bad}" "${KNOWN_BACK_EDGES}" "${_seen_known}"
  "These includes go against the layers:"
  "These known back-edges are gone; take them out of KNOWN_BACK_EDGES in cmake/check_include_direction.cmake:")
