add_dependencies(${target} styles_data)
