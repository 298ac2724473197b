# Precompiled headers: most of a source's compile time goes to the standard library,
# nlohmann/json and, in the window code, Qt Widgets, which every source parses again.
# Each target gets the headers its sources share; CMAKE_DISABLE_PRECOMPILE_HEADERS=ON
# turns them off.

# ccache hits with a precompiled header only with this sloppiness and, with GCC,
# -fpch-preprocess (see "Precompiled headers" in ccache's manual). The settings ride on
# the launcher, so the shared cache's own configuration stays as it is.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache" AND NOT CMAKE_DISABLE_PRECOMPILE_HEADERS)
  set(_sloppiness pch_defines,time_macros)
  if(DEFINED ENV{CCACHE_SLOPPINESS} AND NOT "$ENV{CCACHE_SLOPPINESS}" STREQUAL "")
    set(_sloppiness "$ENV{CCACHE_SLOPPINESS},${_sloppiness}")
  endif()
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=${_sloppiness}
      ${CMAKE_CXX_COMPILER_LAUNCHER})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(HUB_PCH_FLAGS -fpch-preprocess)
  endif()
endif()

set(HUB_PCH_STD <algorithm> <filesystem> <functional> <map> <memory> <optional> <set> <string>
    <string_view> <vector> <nlohmann/json.hpp>)
set(HUB_PCH_QT <QtCore/QObject> <QtCore/QPointer> <QtCore/QString> <QtCore/QTimer>
    <QtGui/QImage> <QtGui/QPainter> <QtGui/QPixmap>
    <QtWidgets/QApplication> <QtWidgets/QDialog> <QtWidgets/QFrame> <QtWidgets/QHBoxLayout>
    <QtWidgets/QLabel> <QtWidgets/QPushButton> <QtWidgets/QScrollArea> <QtWidgets/QVBoxLayout>
    <QtWidgets/QWidget>)

# hub_precompile(<target> [QT] [GTEST] [REUSE_FROM <target>])
# Targets built with the same flags share one header (REUSE_FROM): each precompiled header
# costs as much as a large source. GCC checks that the flags match and, if not, warns
# (-Winvalid-pch) and parses the headers instead, so a mismatch is slow, never wrong.
function(hub_precompile target)
  cmake_parse_arguments(_pch "QT;GTEST" "REUSE_FROM" "" ${ARGN})
  if(_pch_REUSE_FROM AND NOT CMAKE_DISABLE_PRECOMPILE_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${_pch_REUSE_FROM})
  else()
    set(_headers ${HUB_PCH_STD})
    if(_pch_QT)
      list(APPEND _headers ${HUB_PCH_QT})
    endif()
    if(_pch_GTEST)
      list(APPEND _headers <gtest/gtest.h>)
    endif()
    target_precompile_headers(${target} PRIVATE ${_headers})
  endif()
  target_compile_options(${target} PRIVATE ${HUB_PCH_FLAGS})
endfunction()

# hub_automoc(<target>): moc runs only for a target one of whose sources declares a
# Q_OBJECT or Q_GADGET; for the others its scan and its empty compile are skipped.
function(hub_automoc target)
  get_target_property(_sources ${target} SOURCES)
  get_target_property(_dir ${target} SOURCE_DIR)
  set(_needed OFF)
  foreach(_s IN LISTS _sources)
    if(NOT IS_ABSOLUTE "${_s}")
      set(_s "${_dir}/${_s}")
    endif()
    if(EXISTS "${_s}")
      file(STRINGS "${_s}" _meta REGEX "Q_OBJECT|Q_GADGET" LIMIT_COUNT 1)
      if(_meta)
        set(_needed ON)
        break()
      endif()
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC ${_needed})
endfunction()
