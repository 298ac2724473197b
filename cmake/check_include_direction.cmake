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
# Both forms are read: "..." is resolved beside the including file first, then from SRC,
# <...> from SRC only (the build puts SRC on the include path, so <lanes/x.h> is ours too); a
# name found in neither (a library's header) is not ours and not checked.

# Back-edges that wait for the larger redesign, each "<file> -> <included file>". This
# list only shrinks: an entry that no longer occurs fails the check too, so that it is
# taken out.
set(KNOWN_BACK_EDGES
)

if(NOT SRC)
  message(FATAL_ERROR "check_include_direction.cmake: pass -DSRC=<the src folder>")
endif()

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
    endif()
  elseif(fl STREQUAL "ui")
    if(NOT tl MATCHES "^(core|ui)$")
      set(rule "ui includes no lane and no app header")
    endif()
  elseif(fl MATCHES "^(shared_lanes|lane|lane_ui)$")
    if(tl STREQUAL "app" OR tl STREQUAL "lanes_ui")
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

file(GLOB_RECURSE _files RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
list(SORT _files)
set(_bad "")
set(_seen_known "")
foreach(rel IN LISTS _files)
  file(STRINGS ${SRC}/${rel} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  get_filename_component(_dir ${rel} DIRECTORY)
  foreach(line IN LISTS _lines)
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(inc ${CMAKE_MATCH_1})
      set(beside TRUE)
    elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      set(inc ${CMAKE_MATCH_1})
      set(beside FALSE)
    else()
      continue()
    endif()
    if(beside AND _dir AND EXISTS ${SRC}/${_dir}/${inc})
      set(target ${_dir}/${inc})
    elseif(EXISTS ${SRC}/${inc})
      set(target ${inc})
    else()
      continue()
    endif()
    cmake_path(NORMAL_PATH target)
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

include(${CMAKE_CURRENT_LIST_DIR}/known_exceptions.cmake)
hub_report_check("${_bad}" "${KNOWN_BACK_EDGES}" "${_seen_known}"
  "These includes go against the layers:"
  "These known back-edges are gone; take them out of KNOWN_BACK_EDGES in cmake/check_include_direction.cmake:")
