# Fails when a header of the program's folders declares a global that one window or service owns:
# a form pointer (extern ... fmName;), the data module (extern TCommonDialogs...), the owner of the windows made
# once (a free AppWindows() or SetAppWindows), an active document by kind (Active...Form) or the
# program's services (a variable or a free accessor of TProgramServices, TDocumentMakers,
# TCanvasParts, TWindowsIconTool or TCommandRegistry) or its settings (a TGeneralSettings
# variable). The program and the main window own these and hand them in. Run as
#   cmake -DSOURCE_DIR=<tree> -P check_globals.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR not set")
endif()

set(_rules
  "^extern[^;]*[ *&]fm[A-Z][A-Za-z0-9_]*;"
  "^extern[^;]*[ *&]TCommonDialogs[ *&]"
  "(^|[^A-Za-z0-9_])SetAppWindows[ \t]*\\("
  "^[ \t]*(extern[ \t]+)?TAppWindows[ \t]*[&*][ \t]*AppWindows[ \t]*\\("
  "(^|[^A-Za-z0-9_])Active[A-Za-z]*Form[ \t]*\\("
  "^((extern|inline|static)[ \t]+)*(const[ \t]+)?(TProgramServices|TDocumentMakers|TCanvasParts|TWindowsIconTool|TCommandRegistry)[ \t]*[&*]?[ \t]*[A-Za-z_][A-Za-z0-9_]*[ \t]*([;={]|\\([ \t]*\\))"
  "^((extern|inline|static)[ \t]+)+(const[ \t]+)?TGeneralSettings[ \t]*[&*]?[ \t]*[A-Za-z_][A-Za-z0-9_]*[ \t]*[;={]")

set(_faults "")
foreach(folder platform foundation graphics iconformats widgets appbase dialogs canvas editors libraries
               wincustom shell program tools loader)
  file(GLOB_RECURSE _files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h)
  foreach(file ${_files})
    foreach(rule ${_rules})
      file(STRINGS ${SOURCE_DIR}/${file} _lines REGEX "${rule}")
      foreach(line ${_lines})
        string(STRIP "${line}" line)
        if(line STREQUAL "")
          continue()
        endif()
        list(APPEND _faults "${file}: ${line}")
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(_faults)
  list(JOIN _faults "\n  " _text)
  message(FATAL_ERROR "globals the main window owns and hands in:\n  ${_text}")
endif()
message(STATUS "no header declares a global form, data module, window owner, active form, service or settings")
