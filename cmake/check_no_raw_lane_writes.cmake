cmake_minimum_required(VERSION 3.25)
# Fails when a source under LANES (src/lanes, any source suffix) changes files by itself
# instead of through the install kit: a call of the standard library, C, Win32, Qt or the
# platform layer that writes, copies, renames, removes or makes a file or folder or changes its
# attributes, of the shell's (a shortcut, the download mark cleared), or one of the
# core's plain writers and removers that act wherever they are told (core/writers/: the saves,
# OutputFile, the copies and removals, the extraction to a folder, the downloads to a path, the
# used download's deletion; and CreatedPaths), or a lane function that hands one on with the
# place it writes (the RAR extraction, a profile archive's extraction, the Primed Gun download,
# the Upscaler package's nested zips). A lane writes into a game, profile or settings
# folder only through the kit (InstallTransaction, the hub-owned folder swap, the overlay, the
# text-block edit, the restore points, the kit's removal), and its own files in the hub's data
# folder through core/hub_data_file.h and core/kit_download.h, which refuse any other place.
# The include of a plain writer is stopped by cmake/check_include_direction.cmake; this check
# stops the calls a lane can reach without one. Line comments are not read.
#   cmake -DLANES=<folder> [-DROOT=<folder the names are relative to>] [-DKNOWN=<list file>]
#         -P check_no_raw_lane_writes.cmake
#
# Every place that writes by hand is listed by name in KNOWN_RAW_WRITES
# (cmake/known_raw_lane_writes.cmake, or the file given as KNOWN), each
# "<file>: <call> x<count>" under a comment that says why it does not touch a user's file.
# A call not listed, one more of a listed kind in the same file, or an entry that no longer
# matches (gone, or fewer than listed) fails the check.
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
# CMake's regular expressions have no word boundary: "(^|[^A-Za-z0-9_:])" stands for one
# before a name (a leading "::" is taken too), "([^A-Za-z0-9_]|$)" after it. A qualified
# name of the standard library counts wherever it stands, called or not, so a wrapper, a
# macro, a pointer to it or a using-declaration is refused like the call. A namespace
# alias of std::filesystem (or of hub::fs) is read as fs.
set(_b "(^|[^A-Za-z0-9_:])(::)?")
set(_e "([^A-Za-z0-9_]|$)")
set(_call "[ \t]*\\(")
set(_fs "${_b}(hub::)?(fs|std::filesystem)::")
set(_forms
  "fs::remove" "${_fs}remove${_e}"
  "fs::remove_all" "${_fs}remove_all${_e}"
  "fs::rename" "${_fs}rename${_e}"
  "fs::copy" "${_fs}copy${_e}"
  "fs::copy_file" "${_fs}copy_file${_e}"
  "fs::copy_symlink" "${_fs}copy_symlink${_e}"
  "fs::create_directory" "${_fs}create_directory${_e}"
  "fs::create_directories" "${_fs}create_directories${_e}"
  "fs::create_link" "${_fs}create_(directory_symlink|symlink|hard_link)${_e}"
  "fs::resize_file" "${_fs}resize_file${_e}"
  "fs::permissions" "${_fs}permissions${_e}"
  "using namespace std::filesystem" "using[ \t]+namespace[ \t]+(::)?(hub::)?(std::filesystem|fs)[ \t]*,"
  "std::ofstream" "${_b}(std::)?(w?ofstream|w?fstream|basic_ofstream|basic_fstream|filebuf|basic_filebuf)([ \t<{(]|$)"
  "fopen" "${_b}(std::)?(fopen|_wfopen|freopen|_wfreopen|fopen_s|_wfopen_s)${_call}"
  "fopen" "${_b}std::(fopen|freopen)${_e}"
  "std::rename" "${_b}(std::)?(rename|_wrename|_wremove|_wunlink|unlink|rmdir|_wrmdir|mkdir|_wmkdir)${_call}"
  "std::rename" "${_b}std::rename${_e}"
  "std::rename" "(^|[^A-Za-z0-9_:])::(rename|remove)${_e}"
  "std::remove" "${_b}std::remove([^A-Za-z0-9_ \t(]|$)"
  "platform file copy" "${_b}(platform::)?(copy_file_replacing|copy_file_times|copy_file_attributes|create_file_new)${_e}"
  "platform file lock" "${_b}(platform::)?(take_file_lock|write_locked_file)${_e}"
  "set_file_read_only" "${_b}(platform::)?set_file_read_only${_e}"
  "unblock_tree" "${_b}unblock_tree${_e}"
  "hub shortcut" "${_b}(create_windows_shortcut|create_hub_desktop_shortcut|create_hub_start_menu_shortcut|create_or_update_hub_shortcuts)${_e}"
  "Win32 file call" "${_b}(CopyFile|CopyFileEx|CopyFile2|MoveFile|MoveFileEx|MoveFileWithProgress|ReplaceFile|DeleteFile|RemoveDirectory|CreateDirectory|CreateDirectoryEx|SHFileOperation|SetFileAttributes)[AW]?${_e}"
  "Qt file call" "(QFile::(copy|rename|remove|link|resize|setPermissions|moveToTrash)|QFileDevice::(resize|setPermissions)|QDir::(remove|rename|mkdir|mkpath|rmdir|rmpath)|\\.mkpath|\\.mkdir|\\.rmdir|\\.rmpath|removeRecursively|QSaveFile)"
  "QFile opened for writing" "(QIODevice|QIODeviceBase|QFile|QFileDevice|QSaveFile)::(WriteOnly|ReadWrite|Append|Truncate|NewOnly)"
  "save_json_file" "${_b}save_json_file${_e}"
  "save_text_file" "${_b}save_text_file${_e}"
  "OutputFile" "${_b}OutputFile([ \t]+[A-Za-z_]|[ \t]*[({])"
  "CreatedPaths" "${_b}CreatedPaths([ \t]+[A-Za-z_]|[ \t]*[({])"
  "copy_file_with_dirs" "${_b}copy_file_with_dirs${_e}"
  "safe_makedirs" "${_b}safe_makedirs${_e}"
  "remove_one_path" "${_b}remove_one_path${_e}"
  "remove_file_or_dir" "${_b}remove_file_or_dir${_e}"
  "remove_tree_no_follow" "${_b}remove_tree_no_follow${_e}"
  "ensure_clean_dir" "${_b}ensure_clean_dir${_e}"
  "extract_zip" "${_b}(extract_zip|extract_zip_archive|ZipExtraction)${_e}"
  "download_verified" "${_b}(download_verified|download_file|download_file_with_progress|http_download)${_e}"
  "cleanup_download_file" "${_b}cleanup_download_file${_e}"
  # Lane functions that hand one of those on with the place it writes: where each is called is
  # listed too, so a new caller is seen.
  "extract_rar_with_available_tool" "${_b}extract_rar_with_available_tool${_e}"
  "extract_profile_archive" "${_b}extract_profile_archive${_e}"
  "download_primed_gun_zip" "${_b}download_primed_gun_zip${_e}"
  "resolve_upscaler_source_root" "${_b}resolve_upscaler_source_root${_e}")
# The C remove, std::remove or unqualified, is told from the algorithm by its one argument: the
# text after "remove(" is read with strings emptied and brackets taken out at any depth, and a
# call whose argument holds no comma before its ")" is refused (so is one that goes on to the next
# line before any comma). A member call (.remove, ->remove) is not this one.
set(_remove_call "(^|[^A-Za-z0-9_:.>])(std::|::std::)?remove[ \t]*\\((.*)$")

# In a file that names QDir or QFile: their member calls that change files, on an object (not
# copy or resize, which images and containers have too: QFile::copy is refused by name).
set(_qt_member_form "QDir/QFile member call")
set(_qt_member_re "(\\.|->)(remove|rename|removeRecursively|link|setPermissions|moveToTrash)${_call}")

# A cheap first pass: only a file with a line that names one of the forms is read line by line.
set(_any "(filesystem|fs)::|ofstream|fstream|filebuf|fopen|rename|remove|unlink|rmdir|mkdir|open_c_file|copy_file_|create_file_new|_file_lock|write_locked_file|set_file_read_only|unblock_tree|_shortcut|CopyFile|MoveFile|ReplaceFile|DeleteFile|RemoveDirectory|CreateDirectory|SHFileOperation|SetFileAttributes|QFile|QDir|QIODevice|QSaveFile|mkpath|save_json_file|save_text_file|OutputFile|CreatedPaths|copy_file_with_dirs|safe_makedirs|remove_one_path|remove_file_or_dir|remove_tree_no_follow|ensure_clean_dir|extract_zip|download_|http_download|cleanup_download|extract_rar_with|extract_profile_archive|resolve_upscaler_source_root")

# Every source suffix a compiler or an include takes.
set(_globs "")
foreach(_sfx cpp cc cxx c h hpp hh ipp inl tpp)
  list(APPEND _globs ${LANES}/*.${_sfx})
endforeach()
file(GLOB_RECURSE _files RELATIVE ${ROOT} ${_globs})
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
  # The same text with every escaped backslash and quote made "__", the same length, so a
  # quote in it starts or ends a string: where a line comment starts is read from this one.
  string(REPLACE "\\\\" "__" _quoted "${_text}")
  string(REPLACE "\\\"" "__" _quoted "${_quoted}")
  string(REPLACE "\\'" "__" _quoted "${_quoted}")
  string(REPLACE "'\"'" "'_'" _quoted "${_quoted}")
  string(REPLACE "\\" "/" _quoted "${_quoted}")
  string(REPLACE "\n" ";" _quoted_lines "${_quoted}")
  string(REPLACE "\\" "/" _text "${_text}")
  string(REPLACE "\n" ";" _lines "${_text}")
  set(_found_calls "")  # "<call>|<line>" for each hit
  # Namespace aliases of std::filesystem, read as fs (an alias of an alias too).
  set(_aliases "")
  foreach(_round 1 2)
    set(_alias_re "namespace[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]*=[ \t]*(::)?(hub::)?(std::filesystem|fs")
    foreach(_a IN LISTS _aliases)
      string(APPEND _alias_re "|${_a}")
    endforeach()
    string(APPEND _alias_re ")[ \t]*,")
    string(REGEX MATCHALL "${_alias_re}" _decls "${_text}")
    foreach(_d IN LISTS _decls)
      string(REGEX REPLACE "${_alias_re}" "\\1" _a "${_d}")
      if(NOT _a STREQUAL "fs")
        list(APPEND _aliases "${_a}")
      endif()
    endforeach()
    list(REMOVE_DUPLICATES _aliases)
  endforeach()
  set(_names_qt FALSE)
  if(_text MATCHES "QDir|QFile")
    set(_names_qt TRUE)
  endif()
  set(_n 0)
  foreach(line IN LISTS _lines)
    math(EXPR _n "${_n} + 1")
    # The code of the line, without a line comment: the first "//" outside a string (a string
    # is told by the count of quotes before it in the escape-free copy of the line).
    math(EXPR _at "${_n} - 1")
    list(GET _quoted_lines ${_at} _q_line)
    set(_from 0)
    while(TRUE)
      string(SUBSTRING "${_q_line}" ${_from} -1 _q_tail)
      string(FIND "${_q_tail}" "//" _rel)
      if(_rel EQUAL -1)
        break()
      endif()
      math(EXPR _cut "${_from} + ${_rel}")
      string(SUBSTRING "${_q_line}" 0 ${_cut} _q_head)
      string(REGEX REPLACE "[^\"]" "" _quotes "${_q_head}")
      string(LENGTH "${_quotes}" _q_count)
      math(EXPR _odd "${_q_count} % 2")
      if(_odd EQUAL 0)
        string(SUBSTRING "${line}" 0 ${_cut} line)
        break()
      endif()
      math(EXPR _from "${_cut} + 2")
    endwhile()
    foreach(_a IN LISTS _aliases)
      string(REGEX REPLACE "(^|[^A-Za-z0-9_:])${_a}::" "\\1fs::" line "${line}")
    endforeach()
    if(_names_qt AND line MATCHES "${_qt_member_re}" AND NOT line MATCHES "^[ \t]*(\\*|/\\*)")
      list(APPEND _found_calls "${_qt_member_form}|${_n}")
    endif()
    # Opened in any mode but a plain read named on the line itself.
    if(_names_qt AND line MATCHES "(\\.|->)open${_call}" AND NOT line MATCHES "ReadOnly")
      list(APPEND _found_calls "QFile opened for writing|${_n}")
    endif()
    if(line MATCHES "${_b}(platform::)?open_c_file${_e}" AND NOT line MATCHES "open_c_file${_call}[^,]*,[ \t]*\"rb?\"[ \t]*\\)")
      list(APPEND _found_calls "open_c_file for writing|${_n}")
    endif()
    if(NOT line MATCHES "${_any}" OR line MATCHES "^[ \t]*(\\*|/\\*)" OR line MATCHES "^[ \t]*#[ \t]*include")
      continue()
    endif()
    set(_rest "${line}")
    while(_rest MATCHES "${_remove_call}")
      set(_rest "${CMAKE_MATCH_3}")
      string(REGEX REPLACE "\"[^\"]*\"" "\"\"" _args "${_rest}")
      string(REGEX REPLACE "'[^']*'" "''" _args "${_args}")
      set(_was "")
      while(NOT _args STREQUAL _was)
        set(_was "${_args}")
        string(REGEX REPLACE "\\([^()]*\\)|{[^{}()]*}|<[^<>()]*>" "" _args "${_args}")
      endwhile()
      string(REGEX REPLACE "\\).*$" "" _args "${_args}")
      if(NOT _args MATCHES "," AND NOT "std::remove|${_n}" IN_LIST _found_calls)
        list(APPEND _found_calls "std::remove|${_n}")
      endif()
    endwhile()
    set(_i 0)
    list(LENGTH _forms _count)
    while(_i LESS _count)
      list(GET _forms ${_i} _name)
      math(EXPR _j "${_i} + 1")
      list(GET _forms ${_j} _re)
      math(EXPR _i "${_i} + 2")
      if(line MATCHES "${_re}" AND NOT "${_name}|${_n}" IN_LIST _found_calls)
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
