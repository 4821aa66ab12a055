# Fails when a folder includes a header of a folder above it. Run as
#   cmake -DSOURCE_DIR=<tree> -P check_layers.cmake
# The libraries without windows, bottom up: platform, foundation, graphics, iconformats; none of
# them includes a window folder. The window folders, bottom up: widgets, appbase, dialogs, then
# canvas and wincustom (side by side), editors, libraries, and shell (the main window) on top of
# them all, which includes appbase, dialogs and widgets only. Above every folder, program/ (main()
# and the wiring that registers the windows at start) includes any of them and none includes it.
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR not set")
endif()

# folder -> the folders it must not include
set(_windows widgets appbase dialogs canvas editors libraries wincustom shell)
set(_above_platform foundation graphics iconformats ${_windows})
set(_above_foundation graphics iconformats ${_windows})
set(_above_graphics iconformats ${_windows})
set(_above_iconformats ${_windows})
set(_above_widgets appbase shell dialogs canvas editors libraries wincustom)
set(_above_appbase shell dialogs canvas editors libraries wincustom)
set(_above_dialogs canvas editors libraries wincustom shell)
set(_above_canvas editors libraries wincustom shell)
set(_above_wincustom canvas editors libraries shell)
set(_above_editors libraries wincustom shell)
set(_above_libraries shell)
set(_above_shell canvas editors libraries wincustom)
foreach(folder platform foundation graphics iconformats ${_windows})
  list(APPEND _above_${folder} program)
endforeach()

set(_faults "")
foreach(folder platform foundation graphics iconformats ${_windows})
  file(GLOB_RECURSE _files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(file ${_files})
    file(STRINGS ${SOURCE_DIR}/${file} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][A-Za-z_]+/")
    foreach(line ${_includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([A-Za-z_]+)/.*$" "\\1" _target "${line}")
      if(NOT _target IN_LIST _above_${folder})
        continue()
      endif()
      string(STRIP "${line}" line)
      list(APPEND _faults "${file}: ${line}")
    endforeach()
  endforeach()
endforeach()

# The forms are compiled into the windows of every folder: their custom controls come from below.
file(GLOB _forms RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/forms/*.ui)
foreach(file ${_forms})
  file(STRINGS ${SOURCE_DIR}/${file} _headers REGEX "<header>shell/")
  foreach(line ${_headers})
    string(REGEX MATCH "<header>shell/[^<]*</header>" line "${line}")
    list(APPEND _faults "${file}: ${line}")
  endforeach()
endforeach()

if(_faults)
  list(JOIN _faults "\n  " _text)
  message(FATAL_ERROR "includes that point up the layers:\n  ${_text}")
endif()
message(STATUS "every folder includes only the folders below it")
