# giflib for GIF pictures; only iconformats/gifimage.cpp includes its header.
find_package(GIF REQUIRED)
target_link_libraries(glintcore PUBLIC GIF::GIF)
