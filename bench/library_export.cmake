# The export and the image operations live in glintedit.
target_link_libraries(${target} PRIVATE glintedit)
