cmake_minimum_required(VERSION 3.25)
# Fails when a source under the given folders swallows a failure in a catch (...) block
# that holds no code: nothing, `;`, or only comments. Such a block calls
# note_ignored_failure(), so that what went wrong leaves a line in the event log, or answers
# something of its own; where not even that is possible, it names why in code with
# cannot_report_failure("<why>") (core/ignored_failure.h), which a reader and this check both
# see. A comment alone is not enough: it cannot be told from a forgotten block.
# Each offending place is printed as <file>:<line>.
#   cmake -DDIRS=<folder>[|<folder>...] -P check_no_silent_catch.cmake
set(_bad "")
string(REPLACE "|" ";" DIRS "${DIRS}")
set(_ws "[ \t\r\n]*")
# What a block may hold and still do nothing: blanks, `;`, line and block comments.
set(_idle "([ \t\r\n;]|//[^\n]*|/\\*([^*]|\\*+[^*/])*\\*+/)*")
set(_head "catch${_ws}\\(${_ws}\\.\\.\\.${_ws}\\)${_ws}{")
# A block that does nothing, and one that only calls the reason with an empty text.
set(_silent "${_head}${_idle}}")
set(_no_reason "${_head}${_idle}((::)?hub::)?cannot_report_failure${_ws}\\(${_ws}\"\"${_ws}\\)${_ws};${_idle}}")
foreach(dir IN LISTS DIRS)
  file(GLOB_RECURSE _files ${dir}/*.h ${dir}/*.cpp)
  list(SORT _files)
  foreach(f IN LISTS _files)
    file(READ ${f} _text)
    foreach(_form IN ITEMS _silent _no_reason)
      set(_re "${${_form}}")
      string(REGEX MATCHALL "${_re}" _hits "${_text}")
      if(NOT _hits)
        continue()
      endif()
      # The line of each hit: count the line breaks before it.
      set(_rest "${_text}")
      set(_line 1)
      while(TRUE)
        string(REGEX MATCH "${_re}" _hit "${_rest}")
        if(NOT _hit)
          break()
        endif()
        string(FIND "${_rest}" "${_hit}" _at)
        string(SUBSTRING "${_rest}" 0 ${_at} _before)
        string(REGEX MATCHALL "\n" _breaks "${_before}")
        list(LENGTH _breaks _n)
        math(EXPR _line "${_line} + ${_n}")
        list(APPEND _bad "${f}:${_line}")
        string(LENGTH "${_hit}" _len)
        math(EXPR _next "${_at} + ${_len}")
        string(SUBSTRING "${_rest}" ${_next} -1 _rest_after)
        string(REGEX MATCHALL "\n" _hit_breaks "${_hit}")
        list(LENGTH _hit_breaks _hn)
        math(EXPR _line "${_line} + ${_hn}")
        set(_rest "${_rest_after}")
      endwhile()
    endforeach()
  endforeach()
endforeach()
if(_bad)
  list(JOIN _bad "\n  " _bad_text)
  message(FATAL_ERROR "A catch (...) that holds no code hides a failure without a trace; call "
    "note_ignored_failure() (core/ignored_failure.h) in it, or answer the failure, or, where nothing can be "
    "reported, say why in code: cannot_report_failure(\"<why>\"). A comment alone is not enough:\n  ${_bad_text}")
endif()
