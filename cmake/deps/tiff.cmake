# libtiff reads TIFF pictures; only iconformats/tiffimageen.cpp includes its header.
pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET libtiff-4)
target_link_libraries(glintcore PUBLIC PkgConfig::TIFF)
