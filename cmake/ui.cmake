# The windowed layers: glintedit (the model/ folders), glintui (widgets and forms) and the program
# glintmark.
find_package(Qt6 REQUIRED COMPONENTS Widgets PrintSupport)

# Each window folder holds its widgets; its model/ subfolder holds the halves that need no widget,
# which form glintedit (Qt Core and Gui only) so that their tests run without a widget library.
set(GLINT_WINDOW_FOLDERS widgets appbase shell dialogs canvas editors libraries wincustom)

set(GLINT_EDIT_SOURCES "")
set(GLINT_UI_SOURCES "")
foreach(folder ${GLINT_WINDOW_FOLDERS})
  file(GLOB _edit CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/model/*.cpp)
  file(GLOB _ui CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  list(APPEND GLINT_EDIT_SOURCES ${_edit})
  list(APPEND GLINT_UI_SOURCES ${_ui})
endforeach()
add_library(glintedit STATIC ${GLINT_EDIT_SOURCES})
glint_fuzz_coverage(glintedit)
# The core's parse and the headers one in eight of its own units include, parsed once for all.
glint_common_headers(_edit_common NAME glintedit UNITS ${GLINT_EDIT_SOURCES} DIRS ${CMAKE_SOURCE_DIR})
target_precompile_headers(glintedit PRIVATE ${GLINT_CORE_PCH} ${_edit_common})
# The editors' document announces its changes as Qt signals.
set_target_properties(glintedit PROPERTIES AUTOMOC ON)
target_include_directories(glintedit PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(glintedit PUBLIC glintcore)

file(GLOB GLINT_UI_FORMS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/forms/*.ui)

add_library(glintui STATIC ${GLINT_UI_SOURCES} ${GLINT_UI_FORMS})
set_target_properties(glintui PROPERTIES
  AUTOMOC ON
  AUTOUIC ON
  AUTOUIC_SEARCH_PATHS ${CMAKE_SOURCE_DIR}/forms)
# Rerun moc/uic when a unit or a form changes: Ninja's depfile alone misses units that join the
# library later.
set_property(TARGET glintui APPEND PROPERTY AUTOGEN_TARGET_DEPENDS
  ${GLINT_UI_SOURCES} ${GLINT_UI_FORMS})
target_include_directories(glintui PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(glintui PUBLIC glintedit Qt6::Widgets Qt6::PrintSupport)
# The canvas's tool cursors (drawn by canvas/cursors/make_cursors.py).
file(GLOB GLINT_CURSORS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/canvas/cursors/*.png)
qt_add_resources(glintui "canvas_cursors" PREFIX "/cursors" BASE ${CMAKE_SOURCE_DIR}/canvas/cursors
  FILES ${GLINT_CURSORS})
# The toolbar glyphs built into the program ("ILMAIN"), for a tree without "buttons.png": the
# strip the build renders beside the program (tools/mkglyphs.cmake).
set_source_files_properties(${CMAKE_BINARY_DIR}/buttons.png PROPERTIES GENERATED TRUE QT_RESOURCE_ALIAS "ILMAIN.png")
qt_add_resources(glintui "glyph_fallback" PREFIX "/" BASE ${CMAKE_BINARY_DIR}
  FILES ${CMAKE_BINARY_DIR}/buttons.png)
add_dependencies(glintui glyph_data)
# The Qt widget headers and those, ours and Qt's, that one in eight window units include are
# most of every window unit's compile time: parse them once.
glint_common_headers(_ui_common NAME glintui UNITS ${GLINT_UI_SOURCES} DIRS ${CMAKE_SOURCE_DIR})
target_precompile_headers(glintui PRIVATE
  <QAction> <QApplication> <QDialog> <QLabel> <QMainWindow> <QMenu> <QMenuBar> <QPushButton>
  <QStatusBar> <QString> <QStringList> <QWidget> ${_ui_common})

# The program's wiring (program/wiring.cpp): what registers the windows at start, above every
# window folder. The program, the tools that run its main window and the window tests link it.
add_library(glintwiring STATIC ${CMAKE_SOURCE_DIR}/program/wiring.cpp)
target_link_libraries(glintwiring PUBLIC glintui)

# The program: start-up alone, in the build tree's top folder beside data/.
add_executable(glintmark ${CMAKE_SOURCE_DIR}/program/glintmark.cpp)
target_link_libraries(glintmark PRIVATE glintwiring)
set_target_properties(glintmark PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# The functions a start-up runs (program/startup.order, made by tools/startup-order.sh) go side by
# side at the end of the program's code: at the first frame the program file then has 2 MB
# resident instead of 4 MB. Only gold reads such a list; without it the link is as before.
find_program(GLINT_GOLD ld.gold)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT GLINT_SANITIZE AND GLINT_GOLD)
  set(GLINT_STARTUP_ORDER ${CMAKE_SOURCE_DIR}/program/startup.order)
  target_link_options(glintmark PRIVATE -fuse-ld=gold -Wl,--section-ordering-file=${GLINT_STARTUP_ORDER})
  set_property(TARGET glintmark APPEND PROPERTY LINK_DEPENDS ${GLINT_STARTUP_ORDER})
endif()
