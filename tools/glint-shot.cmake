# The screenshot tool runs the real main window.
target_link_libraries(glint-shot PRIVATE glintui)
