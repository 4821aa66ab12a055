# libarchive reads the zip, rar and apk archives searches find; only libraries/aextract.cpp
# includes its header.
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
target_link_libraries(glintcore PUBLIC PkgConfig::LIBARCHIVE)
