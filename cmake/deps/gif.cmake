# giflib for GIF pictures; only iconformats/gifimage.cpp includes its header.
find_package(GIF 5 REQUIRED)
target_link_libraries(glintcore PUBLIC GIF::GIF)
