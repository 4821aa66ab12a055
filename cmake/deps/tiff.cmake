# libtiff reads TIFF pictures; only iconformats/tiffimageen.cpp includes its header. Opened on
# first use (iconformats/tiff_onfirstuse.cpp), not linked: the program does not map it and its
# chain at every start.
pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET libtiff-4)
glint_soname(GLINT_TIFF_SONAME "${pkgcfg_lib_TIFF_tiff}")
target_include_directories(glintcore PUBLIC ${TIFF_INCLUDE_DIRS})
set_property(SOURCE ${CMAKE_SOURCE_DIR}/iconformats/tiff_onfirstuse.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS GLINT_TIFF_SONAME="${GLINT_TIFF_SONAME}")
