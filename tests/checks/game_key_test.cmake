cmake_minimum_required(VERSION 3.25)
# Runs the game-key check on small fixtures: the bad folder must fail and name every line,
# the good folder must pass.
# cmake -DCHECK=<check script> -DFIXTURES=<folder> -P game_key_test.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DUI=${FIXTURES}/bad -DKNOWN_GAME_KEY_FILES= -DPROFILES=${FIXTURES}/profiles.cpp -P ${CHECK}
  RESULT_VARIABLE _bad_rc OUTPUT_VARIABLE _bad_out ERROR_VARIABLE _bad_out)
if(_bad_rc EQUAL 0)
  message(FATAL_ERROR "The check passed a folder that names games:\n${_bad_out}")
endif()
foreach(line IN ITEMS "names.cpp: bool is_first" "names.cpp: std::set<std::string> keys" "panel/rule.h: inline bool special")
  string(FIND "${_bad_out}" "${line}" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "The check did not name \"${line}\":\n${_bad_out}")
  endif()
endforeach()
string(FIND "${_bad_out}" "Silent Hill 2\"" _name_at)
if(NOT _name_at EQUAL -1)
  message(FATAL_ERROR "The check refused a game's name, which is no key:\n${_bad_out}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -DUI=${FIXTURES}/good -DKNOWN_GAME_KEY_FILES= -DPROFILES=${FIXTURES}/profiles.cpp
          -P ${CHECK}
  RESULT_VARIABLE _good_rc OUTPUT_VARIABLE _good_out ERROR_VARIABLE _good_out)
if(NOT _good_rc EQUAL 0)
  message(FATAL_ERROR "The check refused texts that are no game keys:\n${_good_out}")
endif()

# A listed file that names no game any more is refused, so that the list only shrinks.
execute_process(COMMAND ${CMAKE_COMMAND} -DUI=${FIXTURES}/good -DKNOWN_GAME_KEY_FILES=plain.cpp
          -DPROFILES=${FIXTURES}/profiles.cpp -P ${CHECK}
  RESULT_VARIABLE _stale_rc OUTPUT_VARIABLE _stale_out ERROR_VARIABLE _stale_out)
string(FIND "${_stale_out}" "KNOWN_GAME_KEY_FILES" _stale_at)
if(_stale_rc EQUAL 0 OR _stale_at EQUAL -1)
  message(FATAL_ERROR "The check kept a listed file that names no game:\n${_stale_out}")
endif()
