# Puts a "vornk.cfg" into the program folder from the kit's default configuration, keeping one that
# is already there.
if(NOT EXISTS "${DST}")
  if(EXISTS "${SRC}")
    file(COPY_FILE "${SRC}" "${DST}")
  else()
    message(STATUS "No default configuration at ${SRC}")
  endif()
endif()
