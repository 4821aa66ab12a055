# The download tests need the library that holds libcurl.
target_link_libraries(${target} PRIVATE glintnet)
