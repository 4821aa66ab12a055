# glintui: the windowed layers and the window units of the lower layers (GLINT_UI_UNITS).
find_package(Qt6 REQUIRED COMPONENTS Widgets)

set(GLINT_UI_SOURCES "")
foreach(unit ${GLINT_UI_UNITS})
  if(EXISTS ${CMAKE_SOURCE_DIR}/${unit})
    list(APPEND GLINT_UI_SOURCES ${CMAKE_SOURCE_DIR}/${unit})
  endif()
endforeach()
file(GLOB GLINT_UI_FORMS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/forms/*.ui)

add_library(glintui STATIC ${GLINT_UI_SOURCES} ${GLINT_UI_FORMS})
set_target_properties(glintui PROPERTIES
  AUTOMOC ON
  AUTOUIC ON
  AUTOUIC_SEARCH_PATHS ${CMAKE_SOURCE_DIR}/forms)
# Rerun moc/uic when the unit list or a form changes: Ninja's depfile alone misses units that
# join the library later.
set_property(TARGET glintui APPEND PROPERTY AUTOGEN_TARGET_DEPENDS
  ${CMAKE_SOURCE_DIR}/cmake/ui_units.cmake ${GLINT_UI_SOURCES} ${GLINT_UI_FORMS})
target_include_directories(glintui PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(glintui PUBLIC glintcore Qt6::Widgets)
