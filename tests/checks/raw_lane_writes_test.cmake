cmake_minimum_required(VERSION 3.25)
# Runs the raw-write check on small lane trees: the bad tree (a game's executable overwritten
# by hand among other raw writes, a listed place written once more than listed, a listed
# place that is gone) must fail and name each; the good tree (kit calls, reads, raw calls
# named only in comments, a listed place as often as listed) must pass.
# cmake -DCHECK=<check script> -DFIXTURES=<folder> -P raw_lane_writes_test.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DLANES=${FIXTURES}/bad/lanes -DKNOWN=${FIXTURES}/bad/known.cmake -P ${CHECK}
  RESULT_VARIABLE _bad_rc OUTPUT_VARIABLE _bad_out ERROR_VARIABLE _bad_out)
if(_bad_rc EQUAL 0)
  message(FATAL_ERROR "The check passed lanes that write by hand:\n${_bad_out}")
endif()
set(_places
  "lanes/ron/ron_install.cpp:8  fs::copy_file"
  "lanes/ron/ron_install.cpp:9  std::ofstream"
  "lanes/ron/ron_install.cpp:10  fs::remove_all"
  "lanes/ron/ron_install.cpp:11  save_json_file"
  "lanes/ron/ron_install.cpp:12  open_c_file for writing"
  "lanes/ron/ron_install.cpp:13  platform file copy"
  "lanes/ron/ron_install.cpp:14  Win32 file call"
  "lanes/ron/ron_install.cpp:15  OutputFile"
  "lanes/ron/ron_install.cpp:17  remove_file_or_dir"
  "lanes/ron/ron_listed.cpp:3,4  copy_file_with_dirs (2 places, 1 listed)"
  "lanes/ron/gone.cpp: fs::rename x1")
foreach(place IN LISTS _places)
  string(FIND "${_bad_out}" "  ${place}\n" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "The check did not name ${place}:\n${_bad_out}")
  endif()
endforeach()
string(REGEX MATCHALL "lanes/ron/[a-z_]+\\.cpp:" _named "${_bad_out}")
list(LENGTH _named _count)
list(LENGTH _places _expected)
if(NOT _count EQUAL _expected)
  message(FATAL_ERROR "The check named ${_count} places, not ${_expected}:\n${_bad_out}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -DLANES=${FIXTURES}/good/lanes -DKNOWN=${FIXTURES}/good/known.cmake -P ${CHECK}
  RESULT_VARIABLE _good_rc OUTPUT_VARIABLE _good_out ERROR_VARIABLE _good_out)
if(NOT _good_rc EQUAL 0)
  message(FATAL_ERROR "The check refused lanes that write through the kit:\n${_good_out}")
endif()
