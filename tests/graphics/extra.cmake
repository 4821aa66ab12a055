add_dependencies(${target} blend_data)
