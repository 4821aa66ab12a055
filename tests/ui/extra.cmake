glint_test_uses_widgets(${target})
find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(${target} PRIVATE Qt6::Test)
set_target_properties(${target} PROPERTIES AUTOMOC ON)
