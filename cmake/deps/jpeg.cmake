# libjpeg reads and writes JPEG pictures; only platform/jpegimage.cpp includes its header.
find_package(JPEG REQUIRED)
target_link_libraries(glintcore PUBLIC JPEG::JPEG)
