# The editor open, the collection preview and the archive extraction live in glintedit.
target_link_libraries(${target} PRIVATE glintedit)
