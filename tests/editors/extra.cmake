find_package(Qt6 REQUIRED COMPONENTS Test Widgets)
target_link_libraries(${target} PRIVATE Qt6::Test Qt6::Widgets)
set_target_properties(${target} PROPERTIES AUTOMOC ON)
# The dialog tests reach the controls through the generated form headers.
target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/glintui_autogen/include)
# The circle shapes the program ships, read by the ellipse tools.
add_dependencies(${target} shape_data)
# The program itself is started on a file of every kind it opens.
add_dependencies(${target} glintmark)
# The Windows modules of every shape (support/ModuleShapes.h).
add_dependencies(${target} module_shapes)
