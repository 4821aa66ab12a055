# The download tests start the real downloader and a scripted stand-in for it.
add_executable(glint-fake-loader ${CMAKE_CURRENT_SOURCE_DIR}/libraries/fakeloader/glint-fake-loader.cpp)
target_link_libraries(glint-fake-loader PRIVATE glintedit)
add_dependencies(${target} glint-fake-loader glint-loader)
target_compile_definitions(${target} PRIVATE
  GLINT_LOADER="$<TARGET_FILE:glint-loader>"
  GLINT_FAKE_LOADER="$<TARGET_FILE:glint-fake-loader>")
