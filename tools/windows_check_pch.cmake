# Writes the header the Windows source check precompiles: the headers the main build
# precompiles for its window code (cmake/hub_pch.cmake), so both force-include the same.
#   cmake -DOUT=<file> -P tools/windows_check_pch.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/hub_pch.cmake)
set(_text "")
foreach(h IN LISTS HUB_PCH_STD HUB_PCH_QT)
  string(APPEND _text "#include ${h}\n")
endforeach()
file(WRITE ${OUT} "${_text}")
