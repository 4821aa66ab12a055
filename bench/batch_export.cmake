# Icons to Folder lives in glintedit.
target_link_libraries(${target} PRIVATE glintedit)
