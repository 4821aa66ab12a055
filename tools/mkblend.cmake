# The blend table beside the program: <build>/data/blend.dat, made by every build.
set(GLINT_BLEND_FILE ${CMAKE_BINARY_DIR}/data/blend.dat)
add_custom_command(OUTPUT ${GLINT_BLEND_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/data
  COMMAND mkblend ${GLINT_BLEND_FILE}.tmp
  COMMAND ${CMAKE_COMMAND} -E rename ${GLINT_BLEND_FILE}.tmp ${GLINT_BLEND_FILE}
  DEPENDS mkblend
  COMMENT "Generating data/blend.dat")
add_custom_target(blend_data ALL DEPENDS ${GLINT_BLEND_FILE})
