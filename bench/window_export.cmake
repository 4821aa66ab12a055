# The library window and the main window live in glintui; the wiring registers them.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
target_link_libraries(${target} PRIVATE glintwiring Qt6::Widgets)
