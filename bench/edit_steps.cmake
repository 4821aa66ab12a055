# The canvas, its tools and the editor's open live in glintedit.
target_link_libraries(${target} PRIVATE glintedit)
