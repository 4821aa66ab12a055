# The help beside the program, written from the manual's text and the main window's commands;
# the test programs and the screenshot tool find a copy beside themselves.
# The commands' records are registered by the layers that carry them, as at start-up.
target_link_libraries(mkhelp PRIVATE glintwiring)
set(GLINT_HELP_COPIES ${CMAKE_BINARY_DIR}/tools/help.html ${CMAKE_BINARY_DIR}/tests/help.html)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/help.html ${GLINT_HELP_COPIES}
  COMMAND mkhelp ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/help.html
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/tests
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/help.html ${CMAKE_BINARY_DIR}/tools/help.html
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/help.html ${CMAKE_BINARY_DIR}/tests/help.html
  DEPENDS mkhelp ${CMAKE_SOURCE_DIR}/tools/help/manual.html ${CMAKE_SOURCE_DIR}/forms/fmMain.ui
  COMMENT "Writing the help")
add_custom_target(help_data ALL DEPENDS ${CMAKE_BINARY_DIR}/help.html ${GLINT_HELP_COPIES})
