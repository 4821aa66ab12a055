# libcurl for downloads; only foundation/curlhttp.cpp includes its header.
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
target_link_libraries(glintcore PUBLIC PkgConfig::CURL)
