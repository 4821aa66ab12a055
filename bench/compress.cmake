# libarchive's -lh5- reader is the reference for our expansion speed.
pkg_check_modules(GLINT_BENCH_ARCHIVE REQUIRED IMPORTED_TARGET libarchive)
target_link_libraries(${target} PRIVATE PkgConfig::GLINT_BENCH_ARCHIVE)
