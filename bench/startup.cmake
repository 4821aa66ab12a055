# The start-up benchmark starts the program beside a bare Qt window and, for modules, a plain Qt
# list view.
add_executable(bench_startup_peer ${CMAKE_CURRENT_SOURCE_DIR}/peer/bare_window.cpp)
target_link_libraries(bench_startup_peer PRIVATE Qt6::Widgets)
target_include_directories(bench_startup_peer PRIVATE ${CMAKE_SOURCE_DIR})
add_executable(bench_startup_list_peer ${CMAKE_CURRENT_SOURCE_DIR}/peer/list_view.cpp)
target_link_libraries(bench_startup_list_peer PRIVATE Qt6::Widgets)
target_include_directories(bench_startup_list_peer PRIVATE ${CMAKE_SOURCE_DIR})
add_dependencies(${target} glintmark bench_startup_peer bench_startup_list_peer)
target_compile_definitions(${target} PRIVATE GLINT_PROGRAM="$<TARGET_FILE:glintmark>"
                           GLINT_STARTUP_PEER="$<TARGET_FILE:bench_startup_peer>"
                           GLINT_STARTUP_LIST_PEER="$<TARGET_FILE:bench_startup_list_peer>")
# The KolourPaint row reads the X server's screen back through xcb.
pkg_check_modules(GLINT_BENCH_XCB REQUIRED IMPORTED_TARGET xcb)
target_link_libraries(${target} PRIVATE PkgConfig::GLINT_BENCH_XCB)
