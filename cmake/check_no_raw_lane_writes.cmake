cmake_minimum_required(VERSION 3.25)
# Fails when a source under LANES (src/lanes) changes files by itself instead of through the
# install kit: a call of the standard library, C, Win32, Qt or the platform layer that writes,
# copies, renames, removes or makes a file or folder, or one of the core's plain writers and
# removers that act wherever they are told (save_json_file, save_text_file, OutputFile,
# copy_file_with_dirs, safe_makedirs, remove_one_path, remove_file_or_dir,
# remove_tree_no_follow, ensure_clean_dir). A lane writes into a game, profile or settings folder only through the kit
# (InstallTransaction, the hub-owned folder swap, the overlay, the text-block edit, the restore
# points), and its own files in the hub's data folder through core/hub_data_file.h, which
# refuses any other place. Line comments are not read.
#   cmake -DLANES=<folder> [-DROOT=<folder the names are relative to>] [-DKNOWN=<list file>]
#         -P check_no_raw_lane_writes.cmake
#
# The places that still write by hand are listed by name in KNOWN_RAW_WRITES
# (cmake/known_raw_lane_writes.cmake, or the file given as KNOWN), each
# "<file>: <call> x<count>" under a comment that says why it does not touch a user's file.
# The list only shrinks: a new call, one more of a listed kind in the same file, or an entry
# that no longer matches (gone, or fewer than listed) fails the check.
if(NOT KNOWN)
  set(KNOWN ${CMAKE_CURRENT_LIST_DIR}/known_raw_lane_writes.cmake)
endif()
include(${KNOWN})

if(NOT LANES)
  message(FATAL_ERROR "check_no_raw_lane_writes.cmake: pass -DLANES=<the lanes folder>")
endif()
if(NOT ROOT)
  get_filename_component(ROOT ${LANES} DIRECTORY)
endif()

# Each refused form: the name the report uses, then the pattern a line is matched with.
# CMake's regular expressions have no word boundary: "(^|[^A-Za-z0-9_:])" stands for one.
set(_b "(^|[^A-Za-z0-9_:])")
set(_call "[ \t]*\\(")
set(_forms
  "fs::remove" "${_b}(fs|std::filesystem)::remove${_call}"
  "fs::remove_all" "${_b}(fs|std::filesystem)::remove_all${_call}"
  "fs::rename" "${_b}(fs|std::filesystem)::rename${_call}"
  "fs::copy" "${_b}(fs|std::filesystem)::copy${_call}"
  "fs::copy_file" "${_b}(fs|std::filesystem)::copy_file${_call}"
  "fs::copy_symlink" "${_b}(fs|std::filesystem)::copy_symlink${_call}"
  "fs::create_directory" "${_b}(fs|std::filesystem)::create_directory${_call}"
  "fs::create_directories" "${_b}(fs|std::filesystem)::create_directories${_call}"
  "fs::create_link" "${_b}(fs|std::filesystem)::create_(directory_symlink|symlink|hard_link)${_call}"
  "fs::resize_file" "${_b}(fs|std::filesystem)::resize_file${_call}"
  "fs::permissions" "${_b}(fs|std::filesystem)::permissions${_call}"
  "std::ofstream" "${_b}(std::)?(w?ofstream|w?fstream|basic_ofstream|basic_fstream)([ \t<{(]|$)"
  "fopen" "${_b}(std::)?(fopen|_wfopen|freopen|_wfreopen|fopen_s|_wfopen_s)${_call}"
  "std::rename" "${_b}(std::)?(rename|_wrename|_wremove|_wunlink|unlink|rmdir|_wrmdir|mkdir|_wmkdir)${_call}"
  "open_c_file for writing" "${_b}(platform::)?open_c_file${_call}[^;]*\"[^\"]*[wa+]"
  "platform file copy" "${_b}(platform::)?(copy_file_replacing|copy_file_times|copy_file_attributes)${_call}"
  "Win32 file call" "${_b}(CopyFile|CopyFileEx|CopyFile2|MoveFile|MoveFileEx|MoveFileWithProgress|ReplaceFile|DeleteFile|RemoveDirectory|CreateDirectory|CreateDirectoryEx|SHFileOperation|SetFileAttributes)[AW]?${_call}"
  "Qt file call" "(QFile::(copy|rename|remove|link|resize|setPermissions)|\\.mkpath|\\.mkdir|\\.rmdir|\\.rmpath|removeRecursively|QSaveFile)"
  "save_json_file" "${_b}save_json_file${_call}"
  "save_text_file" "${_b}save_text_file${_call}"
  "OutputFile" "${_b}OutputFile([ \t]+[A-Za-z_]|[ \t]*[({])"
  "copy_file_with_dirs" "${_b}copy_file_with_dirs${_call}"
  "safe_makedirs" "${_b}safe_makedirs${_call}"
  "remove_one_path" "${_b}remove_one_path${_call}"
  "remove_file_or_dir" "${_b}remove_file_or_dir${_call}"
  "remove_tree_no_follow" "${_b}remove_tree_no_follow${_call}"
  "ensure_clean_dir" "${_b}ensure_clean_dir${_call}")

# A cheap first pass: only a file with a line that names one of the forms is read line by line.
set(_any "(filesystem|fs)::|ofstream|fstream|fopen|rename|unlink|rmdir|mkdir|open_c_file|copy_file_|CopyFile|MoveFile|ReplaceFile|DeleteFile|RemoveDirectory|CreateDirectory|SHFileOperation|SetFileAttributes|QFile::|mkpath|removeRecursively|QSaveFile|save_json_file|save_text_file|OutputFile|copy_file_with_dirs|safe_makedirs|remove_one_path|remove_file_or_dir|remove_tree_no_follow|ensure_clean_dir")

file(GLOB_RECURSE _files RELATIVE ${ROOT} ${LANES}/*.h ${LANES}/*.cpp)
list(SORT _files)
set(_bad "")
set(_seen_known "")
foreach(rel IN LISTS _files)
  file(STRINGS ${ROOT}/${rel} _candidates REGEX "${_any}")
  if(NOT _candidates)
    continue()
  endif()
  file(READ ${ROOT}/${rel} _text)
  # One list item per line: the characters a CMake list reads specially are neutralised first.
  string(REPLACE ";" "," _text "${_text}")
  string(REPLACE "[" "(" _text "${_text}")
  string(REPLACE "]" ")" _text "${_text}")
  string(REPLACE "\\" "/" _text "${_text}")
  string(REPLACE "\n" ";" _lines "${_text}")
  set(_found_calls "")  # "<call>|<line>" for each hit
  set(_n 0)
  foreach(line IN LISTS _lines)
    math(EXPR _n "${_n} + 1")
    # The code of the line, without a line comment (a "//" inside a string is taken as one too:
    # it can only hide a call, never invent one).
    string(FIND "${line}" "//" _cut)
    if(NOT _cut EQUAL -1)
      string(SUBSTRING "${line}" 0 ${_cut} line)
    endif()
    if(NOT line MATCHES "${_any}" OR line MATCHES "^[ \t]*(\\*|/\\*)" OR line MATCHES "^[ \t]*#[ \t]*include")
      continue()
    endif()
    set(_i 0)
    list(LENGTH _forms _count)
    while(_i LESS _count)
      list(GET _forms ${_i} _name)
      math(EXPR _j "${_i} + 1")
      list(GET _forms ${_j} _re)
      math(EXPR _i "${_i} + 2")
      if(line MATCHES "${_re}")
        list(APPEND _found_calls "${_name}|${_n}")
      endif()
    endwhile()
  endforeach()
  # Per call: compare the number of places with the listed number.
  set(_names "")
  foreach(hit IN LISTS _found_calls)
    string(REGEX REPLACE "\\|.*" "" _name "${hit}")
    list(APPEND _names "${_name}")
  endforeach()
  list(REMOVE_DUPLICATES _names)
  foreach(_name IN LISTS _names)
    set(_where "")
    foreach(hit IN LISTS _found_calls)
      string(REGEX REPLACE "\\|.*" "" _hit_name "${hit}")
      if(_hit_name STREQUAL _name)
        string(REGEX REPLACE ".*\\|" "" _line "${hit}")
        list(APPEND _where "${_line}")
      endif()
    endforeach()
    list(LENGTH _where _found)
    set(_listed 0)
    foreach(entry IN LISTS KNOWN_RAW_WRITES)
      if(entry MATCHES "^(.+): (.+) x([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL rel AND CMAKE_MATCH_2 STREQUAL _name)
        set(_listed ${CMAKE_MATCH_3})
        if(_found EQUAL _listed)
          list(APPEND _seen_known "${entry}")
        elseif(_found GREATER _listed)
          # Listed, but more than listed: the entry stands, the new places do not.
          list(APPEND _seen_known "${entry}")
        endif()
      endif()
    endforeach()
    if(_found GREATER _listed)
      list(JOIN _where "," _lines_text)
      if(_listed EQUAL 0)
        string(APPEND _bad "\n  ${rel}:${_lines_text}  ${_name}")
      else()
        string(APPEND _bad "\n  ${rel}:${_lines_text}  ${_name} (${_found} places, ${_listed} listed)")
      endif()
    endif()
  endforeach()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/known_exceptions.cmake)
hub_report_check("${_bad}" "${KNOWN_RAW_WRITES}" "${_seen_known}"
  "These lane sources change files outside the install kit (write into a user's folder through the kit, and into the hub's data folder through core/hub_data_file.h):"
  "These known raw writes are gone or fewer; take them out of KNOWN_RAW_WRITES in cmake/known_raw_lane_writes.cmake, or lower the count:")
