# The default shortcuts beside the program, <build>/data/hotkeys.def, taken from the main window
# by every build.
target_link_libraries(mkhotkeys PRIVATE glintwiring)
set(GLINT_HOTKEYS_FILE ${CMAKE_BINARY_DIR}/data/hotkeys.def)
add_custom_command(OUTPUT ${GLINT_HOTKEYS_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/data
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:mkhotkeys> ${GLINT_HOTKEYS_FILE}
  DEPENDS mkhotkeys
  COMMENT "Generating data/hotkeys.def")
add_custom_target(hotkey_data ALL DEPENDS ${GLINT_HOTKEYS_FILE})
