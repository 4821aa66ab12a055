# The Windows icon tool's model lives in glintedit.
target_link_libraries(${target} PRIVATE glintedit)
