# The library window and its grid live in glintui.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
target_link_libraries(${target} PRIVATE glintwiring Qt6::Widgets)
