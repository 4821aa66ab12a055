# The editor's open and the canvas model live in glintedit.
target_link_libraries(${target} PRIVATE glintedit)
