# The scans and the add routines live in glintedit.
target_link_libraries(${target} PRIVATE glintedit)
