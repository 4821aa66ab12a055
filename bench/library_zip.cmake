# The zip export and the collection writer live in the widget-free half of the library windows.
target_link_libraries(${target} PRIVATE glintedit)
