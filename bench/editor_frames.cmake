# The animation window lives in glintui; its forms' headers answer the dialogs.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
target_link_libraries(${target} PRIVATE glintui Qt6::Widgets)
target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/glintui_autogen/include)
