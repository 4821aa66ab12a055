# The canvas's edit step lives in glintedit.
target_link_libraries(${target} PRIVATE glintedit)
