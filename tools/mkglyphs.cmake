# The canvas tools' rows place their glyphs.
target_link_libraries(mkglyphs PRIVATE glintedit)
# The glyph strips beside the program, rendered from tools/glyphs by every build.
file(GLOB GLINT_GLYPH_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/glyphs/*)
set(GLINT_GLYPH_FILES ${CMAKE_BINARY_DIR}/buttons.png ${CMAKE_BINARY_DIR}/menu.png
    ${CMAKE_BINARY_DIR}/data/welcome.png ${CMAKE_BINARY_DIR}/data/blue-bg-64.ico)
add_custom_command(OUTPUT ${GLINT_GLYPH_FILES}
  COMMAND mkglyphs ${CMAKE_CURRENT_SOURCE_DIR}/glyphs ${CMAKE_BINARY_DIR}
  DEPENDS mkglyphs ${GLINT_GLYPH_SOURCES}
  COMMENT "Rendering the glyph strips")
add_custom_target(glyph_data ALL DEPENDS ${GLINT_GLYPH_FILES})
