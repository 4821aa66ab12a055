# OpenJPEG for JPEG 2000; only iconformats/Jpeg2000Bitmap.cpp includes its header.
pkg_check_modules(OPENJPEG REQUIRED IMPORTED_TARGET libopenjp2)
target_link_libraries(glintcore PUBLIC PkgConfig::OPENJPEG)
