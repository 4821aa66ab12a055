# Fails when a window folder switches over a file's kind instead of asking the format registry
# (iconformats/fileformats.h): a "case fk..." or "case TFileKind::" anywhere in them, a
# "case TFileRole::" outside shell/mainwindow_open.cpp, which maps an entry's role to a document window.
# Run as
#   cmake -DSOURCE_DIR=<tree> -P check_kind_switches.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR not set")
endif()

set(_faults "")
foreach(folder widgets appbase dialogs canvas editors libraries wincustom shell)
  file(GLOB_RECURSE _files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(file ${_files})
    set(_rule "case[ \t]+(fk[A-Z]|TFileKind::|TFileRole::)")
    if(file STREQUAL "shell/mainwindow_open.cpp")
      set(_rule "case[ \t]+(fk[A-Z]|TFileKind::)")
    endif()
    file(STRINGS ${SOURCE_DIR}/${file} _lines REGEX "${_rule}")
    foreach(line ${_lines})
      string(STRIP "${line}" line)
      list(APPEND _faults "${file}: ${line}")
    endforeach()
  endforeach()
endforeach()

if(_faults)
  list(JOIN _faults "\n  " _text)
  message(FATAL_ERROR "switches over file kinds outside the format registry:\n  ${_text}")
endif()
message(STATUS "no window folder switches over file kinds")
