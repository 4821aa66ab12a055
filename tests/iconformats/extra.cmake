# libpng is the reference decoder of the PNG tests only; the program never links it.
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
target_link_libraries(${target} PRIVATE PkgConfig::PNG)
