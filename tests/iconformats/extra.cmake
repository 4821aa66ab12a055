# libpng is the reference decoder of the PNG tests only; the program never links it.
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
target_link_libraries(${target} PRIVATE PkgConfig::PNG)
# Some tests run the probe tool on their files.
if(TARGET glint-probe)
  add_dependencies(${target} glint-probe)
endif()
