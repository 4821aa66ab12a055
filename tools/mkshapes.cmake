# The shape files beside the program: <build>/data/circles.shp and brushes.shp, made by every build.
set(GLINT_CIRCLES_FILE ${CMAKE_BINARY_DIR}/data/circles.shp)
set(GLINT_BRUSHES_FILE ${CMAKE_BINARY_DIR}/data/brushes.shp)
add_custom_command(OUTPUT ${GLINT_CIRCLES_FILE} ${GLINT_BRUSHES_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/data
  COMMAND mkshapes ${GLINT_CIRCLES_FILE}.tmp ${GLINT_BRUSHES_FILE}.tmp
  COMMAND ${CMAKE_COMMAND} -E rename ${GLINT_CIRCLES_FILE}.tmp ${GLINT_CIRCLES_FILE}
  COMMAND ${CMAKE_COMMAND} -E rename ${GLINT_BRUSHES_FILE}.tmp ${GLINT_BRUSHES_FILE}
  DEPENDS mkshapes
  COMMENT "Generating data/circles.shp and data/brushes.shp")
add_custom_target(shape_data ALL DEPENDS ${GLINT_CIRCLES_FILE} ${GLINT_BRUSHES_FILE})
