# The screenshot tool runs the real main window, so it lives beside the program (and its data
# files); tools/glint-shot forwards to it.
target_link_libraries(glint-shot PRIVATE glintwiring)
set_target_properties(glint-shot PROPERTIES RUNTIME_OUTPUT_NAME glint-shot-program
                                            RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/glint-shot
     CONTENT "#!/bin/sh\nexec \"$<TARGET_FILE:glint-shot>\" \"$@\"\n"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
target_sources(glint-shot PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/shot/canvas_host.cpp)
target_sources(glint-shot PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/shot/dialogs.cpp)
target_sources(glint-shot PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/shot/canvas_dialogs.cpp)
target_sources(glint-shot PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/shot/makeicon_dialogs.cpp)
