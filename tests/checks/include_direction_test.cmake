cmake_minimum_required(VERSION 3.25)
# Runs the include-direction check on small source trees: the bad tree must fail and name
# every edge that goes up a layer, in either include form, and every way a lane reaches a
# plain writer or a core header not on its list (each form a person writes: "../", "//" and
# "./", a comment inside, a path out of the tree and back, a .inl or .hpp file, a macro),
# a listed header that includes an unlisted one, a listed lane header that includes a writer
# (every file including it would get it) and a listed header that is gone; the good
# tree (a listed place that includes a writer, a ui source that uses one) must pass.
# cmake -DCHECK=<check script> -DFIXTURES=<folder> -P include_direction_test.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${FIXTURES}/bad -DLANE_HEADERS=${FIXTURES}/bad/lane_headers.cmake
          -DKNOWN=${FIXTURES}/bad/known.cmake -P ${CHECK}
  RESULT_VARIABLE _bad_rc OUTPUT_VARIABLE _bad_out ERROR_VARIABLE _bad_out)
if(_bad_rc EQUAL 0)
  message(FATAL_ERROR "The check passed a tree whose includes go against the layers:\n${_bad_out}")
endif()
set(_edges
  "core/util.h -> ui/panel.h"
  "ui/panel.cpp -> lanes/re/re_probes.h"
  "ui/panel.h -> lanes/re/re_probes.h"
  "ui/kit_view.h -> core/writers/copies.h"
  "core/listed.h -> core/new_helper.h"
  "lanes/ron/ron_install.cpp -> core/writers/copies.h"
  "lanes/ron/ron_new.cpp -> core/new_helper.h"
  "lanes/ron/ron_relative.cpp -> core/writers/copies.h"
  "lanes/ron/ron_angle.cpp -> core/writers/copies.h"
  "lanes/ron/ron_comment.cpp -> core/new_helper.h"
  "lanes/ron/ron_parts.inl -> core/writers/copies.h"
  "lanes/ron/ron_outside.hpp -> core/writers/copies.h"
  "lanes/ron/ron_listed.h -> core/writers/copies.h")
foreach(edge IN LISTS _edges)
  string(FIND "${_bad_out}" "  ${edge}  (" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "The check did not name ${edge}:\n${_bad_out}")
  endif()
endforeach()
foreach(named IN ITEMS "lanes/ron/ron_macro.cpp: #include HELPER  (" "core/gone.h  (listed")
  string(FIND "${_bad_out}" "  ${named}" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "The check did not name ${named}:\n${_bad_out}")
  endif()
endforeach()
string(REGEX MATCHALL "[a-z_/.]+ -> [a-z_/.]+" _named "${_bad_out}")
list(LENGTH _named _count)
list(LENGTH _edges _expected)
if(NOT _count EQUAL _expected)
  message(FATAL_ERROR "The check named ${_count} edges, not ${_expected}:\n${_bad_out}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${FIXTURES}/good -DLANE_HEADERS=${FIXTURES}/good/lane_headers.cmake
          -DKNOWN=${FIXTURES}/good/known.cmake -P ${CHECK}
  RESULT_VARIABLE _good_rc OUTPUT_VARIABLE _good_out ERROR_VARIABLE _good_out)
if(NOT _good_rc EQUAL 0)
  message(FATAL_ERROR "The check refused includes that keep to the layers:\n${_good_out}")
endif()
