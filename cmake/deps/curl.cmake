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

# The file name the dynamic loader knows libcurl by (its SONAME).
find_library(GLINT_CURL_LIBRARY NAMES ${CURL_LIBRARIES} HINTS ${CURL_LIBRARY_DIRS} NO_CACHE)
set(GLINT_CURL_SONAME "")
if(GLINT_CURL_LIBRARY AND CMAKE_OBJDUMP)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${GLINT_CURL_LIBRARY} OUTPUT_VARIABLE _dump ERROR_QUIET)
  if(_dump MATCHES "SONAME +([^\n ]+)")
    set(GLINT_CURL_SONAME ${CMAKE_MATCH_1})
  endif()
endif()
if(NOT GLINT_CURL_SONAME)
  message(FATAL_ERROR "Could not read the SONAME of libcurl (${GLINT_CURL_LIBRARY})")
endif()
target_include_directories(glintcore PRIVATE ${CURL_INCLUDE_DIRS})
target_link_libraries(glintcore PRIVATE ${CMAKE_DL_LIBS})
set_property(SOURCE ${CMAKE_SOURCE_DIR}/foundation/ainternet.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS GLINT_CURL_SONAME="${GLINT_CURL_SONAME}")
