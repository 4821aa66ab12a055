# The library window and the main window live in glintui.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
target_link_libraries(${target} PRIVATE glintui Qt6::Widgets)
