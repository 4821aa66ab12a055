# The preview pane's pictures live in glintedit.
target_link_libraries(${target} PRIVATE glintedit)
