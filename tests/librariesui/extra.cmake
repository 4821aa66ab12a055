find_package(Qt6 REQUIRED COMPONENTS Test Widgets)
target_link_libraries(${target} PRIVATE Qt6::Test Qt6::Widgets)
set_target_properties(${target} PROPERTIES AUTOMOC ON)
# The dialog tests reach the controls through the generated form headers.
target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/glintui_autogen/include)
# The grid pictures are also shot through glint-shot's mouse steps.
add_dependencies(${target} glint-shot)
# The internet search tests start the real downloader.
add_dependencies(${target} glint-loader)
target_compile_definitions(${target} PRIVATE GLINT_LOADER="$<TARGET_FILE:glint-loader>")
# A test starts the program itself and ends it with SIGTERM.
add_dependencies(${target} glintmark)
# The Windows modules of every shape (support/ModuleShapes.h).
add_dependencies(${target} module_shapes)
