# OpenJPEG for JPEG 2000; only iconformats/jpeg2000bitmap.cpp includes its header. Opened on
# first use (iconformats/openjpeg_onfirstuse.cpp), not linked: the program does not map it at
# every start.
pkg_check_modules(OPENJPEG REQUIRED IMPORTED_TARGET libopenjp2)
glint_soname(GLINT_OPENJPEG_SONAME "${pkgcfg_lib_OPENJPEG_openjp2}")
target_include_directories(glintcore PUBLIC ${OPENJPEG_INCLUDE_DIRS})
set_property(SOURCE ${CMAKE_SOURCE_DIR}/iconformats/openjpeg_onfirstuse.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS GLINT_OPENJPEG_SONAME="${GLINT_OPENJPEG_SONAME}")
