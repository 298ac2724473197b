cmake_minimum_required(VERSION 3.25)
# Runs the raw-write check on small lane trees: the bad tree (a game's executable overwritten
# by hand among other raw writes, the forms a name check once let through, a listed place
# written once more than listed, a listed place that is gone) must fail and name each; the
# good tree (kit calls, reads, raw calls named only in comments, a listed place as often as
# listed, the algorithm std::remove) must pass.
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
# Each planted form, "<file>|<line>|<the form the report names>": the report names the form in
# that file with the line among its lines.
set(_planted
  "ron_planted.cpp|4|std::rename"              # a macro standing for ::std::rename
  "ron_planted.cpp|6|std::remove"              # std::remove(path), the C function
  "ron_planted.cpp|7|std::rename"              # ::std::rename
  "ron_planted.cpp|8|fs::remove"               # through a namespace alias of std::filesystem
  "ron_planted.cpp|9|fs::copy_file"            # through an alias of that alias
  "ron_planted.cpp|10|QFile opened for writing"
  "ron_planted.cpp|11|QDir/QFile member call"  # QDir::remove
  "ron_planted.cpp|12|QDir/QFile member call"  # QDir::rename
  "ron_planted.cpp|13|fs::remove_all"          # a pointer to the call, for a wrapper
  "ron_planted.cpp|14|fs::remove"              # handed to std::invoke, through hub::fs
  "ron_planted.cpp|15|extract_zip"             # the core's extraction to a folder
  "ron_planted.cpp|16|download_verified"       # the core's download to a path
  "ron_planted.cpp|17|cleanup_download_file"   # the core's deletion of a path
  "ron_planted.cpp|18|extract_zip"             # ZipArchive's extraction
  "ron_planted.cpp|19|CreatedPaths"            # the core's folder maker
  "ron_planted.cpp|20|fopen"                   # std::fopen for writing
  "ron_planted.cpp|21|platform file lock"      # the platform's lock file, made when missing
  "ron_planted.cpp|22|QFile opened for writing"  # the mode in a variable
  "ron_planted.cpp|23|open_c_file for writing"   # the mode in a variable
  "ron_planted.cpp|24|std::remove"             # the C remove, brackets inside its argument
  "ron_planted.cpp|25|std::remove"             # brackets three deep
  "ron_planted.cpp|26|std::remove"             # a comma inside a string argument
  "ron_planted.cpp|27|std::remove"             # unqualified, one argument
  "ron_planted.cpp|28|std::remove"             # its argument on the next line
  "ron_planted.cpp|30|std::remove"             # after the algorithm on the same line
  "ron_planted.cpp|31|Qt file call"            # a pointer to QDir::remove
  "ron_planted.cpp|32|Qt file call"            # to QDir::rename
  "ron_planted.cpp|33|Qt file call"            # to QDir::mkpath
  "ron_planted.cpp|34|Qt file call"            # to QFileDevice::setPermissions
  "ron_planted.cpp|35|unblock_tree"            # the download mark cleared from a game's files
  "ron_planted.cpp|36|hub shortcut"            # a shortcut written where it is told
  "ron_planted.cpp|37|hub shortcut"            # the hub's own Start Menu shortcut
  "ron_planted.cpp|38|set_file_read_only"      # a game file's read-only mark
  "ron_planted.cpp|39|extract_rar_with_available_tool"  # a lane's wrapper: RAR into the folder given
  "ron_planted.cpp|40|extract_profile_archive"  # an Unreal lane's archive into the target given
  "ron_planted.cpp|41|download_primed_gun_zip"  # a download into the folder given
  "ron_planted.cpp|42|resolve_upscaler_source_root"  # nested zips unpacked below the folder given
  "ron_planted.cpp|43|platform file copy"        # the platform's new file, made empty
  "ron_planted.cpp|44|std::remove"             # after a "//" inside a string
  "ron_planted.cpp|45|std::remove"             # after escaped backslashes read as "//"
  "ron_planted.cpp|46|std::remove"             # after a "//" between escaped quotes
  "ron_parts.inl|2|fs::resize_file"            # a source named .inl
  "ron_parts.ipp|2|fs::remove"                 # .ipp
  "ron_parts.hpp|2|std::rename")               # .hpp, ::remove
foreach(plant IN LISTS _planted)
  string(REPLACE "|" ";" _parts "${plant}")
  list(GET _parts 0 _file)
  list(GET _parts 1 _line)
  list(GET _parts 2 _form)
  string(REGEX MATCH "  lanes/ron/${_file}:[0-9,]+  ${_form}\n" _entry "${_bad_out}")
  string(REGEX REPLACE "^.*:([0-9,]+)  .*$" "\\1" _lines "${_entry}")
  string(REPLACE "," ";" _lines "${_lines}")
  if(NOT _entry OR NOT _line IN_LIST _lines)
    message(FATAL_ERROR "The check let ${_form} in ${_file} line ${_line} pass:\n${_bad_out}")
  endif()
endforeach()

string(REGEX MATCHALL "lanes/ron/[a-z_]+\\.(cpp|inl|ipp|hpp):[0-9]" _named "${_bad_out}")
list(LENGTH _named _count)
# One report line per place above (the gone entry has no line) and per planted file and form.
set(_planted_forms "")
foreach(plant IN LISTS _planted)
  string(REGEX REPLACE "\\|[0-9]+\\|" "|" _file_form "${plant}")
  list(APPEND _planted_forms "${_file_form}")
endforeach()
list(REMOVE_DUPLICATES _planted_forms)
list(LENGTH _places _with_lines)
list(LENGTH _planted_forms _planted_count)
math(EXPR _expected "${_with_lines} - 1 + ${_planted_count}")
if(NOT _count EQUAL _expected)
  message(FATAL_ERROR "The check named ${_count} places, not ${_expected}:\n${_bad_out}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -DLANES=${FIXTURES}/good/lanes -DKNOWN=${FIXTURES}/good/known.cmake -P ${CHECK}
  RESULT_VARIABLE _good_rc OUTPUT_VARIABLE _good_out ERROR_VARIABLE _good_out)
if(NOT _good_rc EQUAL 0)
  message(FATAL_ERROR "The check refused lanes that write through the kit:\n${_good_out}")
endif()
