# libarchive reads the zip, rar and apk archives searches find; only libraries/model/archiveunpacking.cpp
# includes its header. Opened on first use (foundation/archive_onfirstuse.cpp), not linked: the
# program does not map it and its chain at every start.
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
glint_soname(GLINT_ARCHIVE_SONAME "${pkgcfg_lib_LIBARCHIVE_archive}")
target_include_directories(glintcore PUBLIC ${LIBARCHIVE_INCLUDE_DIRS})
set_property(SOURCE ${CMAKE_SOURCE_DIR}/foundation/archive_onfirstuse.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS GLINT_ARCHIVE_SONAME="${GLINT_ARCHIVE_SONAME}")
