find_package(Qt6 REQUIRED COMPONENTS Test Widgets)
target_link_libraries(${target} PRIVATE Qt6::Test Qt6::Widgets)
set_target_properties(${target} PROPERTIES AUTOMOC ON)
# The window tests reach the controls through the generated form headers.
target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/glintui_autogen/include)
add_dependencies(${target} glintmark)
# The built program on an X server: the colour-depth notice and the window coming back in place.
add_test(NAME shell_xvfb_start
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/shellui/xvfb_start.py $<TARGET_FILE:glintmark>)
set_tests_properties(shell_xvfb_start PROPERTIES LABELS shellui TIMEOUT 900)
add_dependencies(${target} glint-shot)
add_dependencies(${target} glyph_data)
add_dependencies(${target} hotkey_data)
# Every main-window command bound in one place only.
add_test(NAME shell_single_binding
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/shellui/single_binding.py ${CMAKE_SOURCE_DIR})
set_tests_properties(shell_single_binding PROPERTIES LABELS shellui)
add_dependencies(${target} help_data)
# The adjusting-window tests copy the styles file from beside the program.
add_dependencies(${target} styles_data)
# Libraries the program opens on first use only, each beside a program that links it (bsdtar:
# libarchive-tools, tiffinfo: libtiff-tools, opj_decompress: libopenjp2-tools).
add_test(NAME shell_start_libraries
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/shellui/start_libraries.py $<TARGET_FILE:glintmark>
                 libcurl=$<TARGET_FILE:glint-loader> libarchive=/usr/bin/bsdtar libtiff=/usr/bin/tiffinfo
                 libopenjp2=/usr/bin/opj_decompress)
set_tests_properties(shell_start_libraries PROPERTIES LABELS shellui)
# The program's dialogs under a window manager: owner, place at a second opening, fit at scale 2.
add_test(NAME shell_xvfb_owned_windows
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/shellui/xvfb_owned_windows.py $<TARGET_FILE:glintmark>)
set_tests_properties(shell_xvfb_owned_windows PROPERTIES LABELS shellui TIMEOUT 900)
# A question a busy library asks comes above the scan's progress window.
add_test(NAME shell_xvfb_busy_question
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/shellui/xvfb_busy_question.py $<TARGET_FILE:glintmark>)
set_tests_properties(shell_xvfb_busy_question PROPERTIES LABELS shellui TIMEOUT 900)
# A path typed into the Open dialog as soon as it shows is the one opened.
add_test(NAME shell_xvfb_open_typed
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/shellui/xvfb_open_typed.py $<TARGET_FILE:glintmark>)
set_tests_properties(shell_xvfb_open_typed PROPERTIES LABELS shellui TIMEOUT 900)
# The program maps its window when started right after another instance was killed (a short run
# of the benchmarks' stress script).
add_test(NAME shell_xvfb_relaunch_after_kill
         COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/bench/relaunch_after_kill.py $<TARGET_FILE:glintmark> 1)
set_tests_properties(shell_xvfb_relaunch_after_kill PROPERTIES LABELS shellui TIMEOUT 900)
# Every window glint-shot opens by routine name is centred on the main window (or placed where it
# is meant to be) under openbox, at the size it shows at.
add_test(NAME shell_xvfb_centred_dialogs
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/shellui/xvfb_centred_dialogs.py $<TARGET_FILE:glint-shot>)
set_tests_properties(shell_xvfb_centred_dialogs PROPERTIES LABELS shellui TIMEOUT 900)
