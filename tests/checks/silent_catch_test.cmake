cmake_minimum_required(VERSION 3.25)
# Runs the silent-catch check on small fixtures: the bad folder must fail and name
# every place, the good folder (a trace, an answer, a reason named in code) must pass.
# cmake -DCHECK=<check script> -DFIXTURES=<folder> -P silent_catch_test.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DDIRS=${FIXTURES}/bad -P ${CHECK}
  RESULT_VARIABLE _bad_rc OUTPUT_VARIABLE _bad_out ERROR_VARIABLE _bad_out)
if(_bad_rc EQUAL 0)
  message(FATAL_ERROR "The check passed a folder with empty catch blocks:\n${_bad_out}")
endif()
# Empty blocks, and blocks that hold only a comment, `;` or a reason without text.
set(_places "swallows.cpp:2" "swallows.cpp:8" "swallows.cpp:13" "swallows.h:4"
  "only_comments.cpp:4" "only_comments.cpp:10" "only_comments.cpp:16" "only_comments.cpp:25"
  "only_comments.cpp:33")
foreach(place IN LISTS _places)
  string(FIND "${_bad_out}" "/${place}\n" _at)
  if(_at EQUAL -1)
    string(FIND "${_bad_out}" "/${place}" _at)
  endif()
  if(_at EQUAL -1)
    message(FATAL_ERROR "The check did not name ${place}:\n${_bad_out}")
  endif()
endforeach()
string(REGEX MATCHALL "(swallows|only_comments)\\.(cpp|h):[0-9]+" _named "${_bad_out}")
list(LENGTH _named _count)
list(LENGTH _places _expected)
if(NOT _count EQUAL _expected)
  message(FATAL_ERROR "The check named ${_count} places, not ${_expected}:\n${_bad_out}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -DDIRS=${FIXTURES}/good -P ${CHECK}
  RESULT_VARIABLE _good_rc OUTPUT_VARIABLE _good_out ERROR_VARIABLE _good_out)
if(NOT _good_rc EQUAL 0)
  message(FATAL_ERROR "The check refused catch blocks that leave a trace, answer or name why:\n${_good_out}")
endif()
