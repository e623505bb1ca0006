# Copies the kit's maps into the program's map folder, never over a file of the same name (a map
# maker's map stays as it is).
file(GLOB _maps "${SRC}/*.world")
file(MAKE_DIRECTORY "${DST}")
foreach(_map ${_maps})
  get_filename_component(_name "${_map}" NAME)
  if(NOT EXISTS "${DST}/${_name}")
    file(COPY "${_map}" DESTINATION "${DST}")
  endif()
endforeach()
