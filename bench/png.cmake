# libpng is the reference the PNG codec is measured against.
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
target_link_libraries(${target} PRIVATE PkgConfig::PNG)
