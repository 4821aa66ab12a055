find_package(Qt6 REQUIRED COMPONENTS Test Widgets)
target_link_libraries(${target} PRIVATE Qt6::Test Qt6::Widgets)
# The window tests reach the controls through the generated form header.
target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/glintui_autogen/include)
add_dependencies(${target} glint-shot)
# The X window test waits for the window manager on Qt's own X connection.
pkg_check_modules(GLINT_TEST_XCB REQUIRED IMPORTED_TARGET xcb)
target_link_libraries(${target} PRIVATE PkgConfig::GLINT_TEST_XCB)
