find_package(Qt6 REQUIRED COMPONENTS Test Widgets)
target_link_libraries(${target} PRIVATE Qt6::Test Qt6::Widgets)
