# The styles file beside the program: <build>/data/styles.zip, made by every build.
target_link_libraries(mkstyles PRIVATE glintedit)
set(GLINT_STYLES_FILE ${CMAKE_BINARY_DIR}/data/styles.zip)
add_custom_command(OUTPUT ${GLINT_STYLES_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/data
  COMMAND mkstyles ${GLINT_STYLES_FILE}.tmp
  COMMAND ${CMAKE_COMMAND} -E rename ${GLINT_STYLES_FILE}.tmp ${GLINT_STYLES_FILE}
  DEPENDS mkstyles
  COMMENT "Generating data/styles.zip")
add_custom_target(styles_data ALL DEPENDS ${GLINT_STYLES_FILE})
