add_dependencies(${target} shape_data glint-probe glint-replay)
