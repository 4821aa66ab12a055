# The (empty) address list of the internet icon search beside the program: <build>/data/inet.dat.
set(GLINT_INET_FILE ${CMAKE_BINARY_DIR}/data/inet.dat)
add_custom_command(OUTPUT ${GLINT_INET_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/data
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:mkinetlist> ${GLINT_INET_FILE}.tmp
  COMMAND ${CMAKE_COMMAND} -E rename ${GLINT_INET_FILE}.tmp ${GLINT_INET_FILE}
  DEPENDS mkinetlist
  COMMENT "Generating data/inet.dat")
add_custom_target(inet_data ALL DEPENDS ${GLINT_INET_FILE})
