# The replay plays scripts through the canvas tools.
target_link_libraries(glint-replay PRIVATE glintedit)
