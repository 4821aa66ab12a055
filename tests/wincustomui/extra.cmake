find_package(Qt6 REQUIRED COMPONENTS Test Widgets)
target_link_libraries(${target} PRIVATE Qt6::Test Qt6::Widgets)
# The window tests reach the controls through the generated form header.
target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/glintui_autogen/include)
add_dependencies(${target} glint-shot)
