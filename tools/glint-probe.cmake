# The probe lists shape files with the shell's reader.
target_link_libraries(glint-probe PRIVATE glintedit)
