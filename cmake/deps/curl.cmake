# libcurl for downloads, in a library of its own (glintnet: foundation/curlhttp.cpp includes its
# header and calls it) that the downloader program and the tests link. The program only asks
# whether libcurl loads (IsOnline), opening it by its file name on first use.
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
set(_net_sources "")
foreach(unit ${GLINT_NET_UNITS})
  list(APPEND _net_sources ${CMAKE_SOURCE_DIR}/${unit})
endforeach()
add_library(glintnet STATIC ${_net_sources})
target_link_libraries(glintnet PUBLIC glintcore PkgConfig::CURL)

glint_soname(GLINT_CURL_SONAME "${pkgcfg_lib_CURL_curl}")
target_include_directories(glintcore PRIVATE ${CURL_INCLUDE_DIRS})
set_property(SOURCE ${CMAKE_SOURCE_DIR}/foundation/internet.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS GLINT_CURL_SONAME="${GLINT_CURL_SONAME}")
