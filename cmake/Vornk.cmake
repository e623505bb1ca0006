# Shared helpers for the project's targets.
set_property(GLOBAL PROPERTY VORNK_GAME_LIBS "")

# A game subsystem: every .cpp directly in the folder.
function(vornk_subsystem NAME)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(_srcs)
    add_library(${NAME} STATIC ${_srcs})
    target_include_directories(${NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${NAME} PUBLIC vornk_platform Threads::Threads)
    set_property(GLOBAL APPEND PROPERTY VORNK_GAME_LIBS ${NAME})
    # The test build compiles a subsystem's sources in batches of four, each parsing the headers once.
    if(VORNK_SANITIZE)
      set_target_properties(${NAME} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 4)
    endif()
  endif()
endfunction()

# The whole game (platform layer included) as one shared library, when asked for.
function(vornk_shared_game)
  if(NOT VORNK_SHARED_GAME)
    return()
  endif()
  get_property(_libs GLOBAL PROPERTY VORNK_GAME_LIBS)
  add_library(vornk_game SHARED)
  foreach(_lib ${_libs} vornk_platform)
    target_sources(vornk_game PRIVATE $<TARGET_OBJECTS:${_lib}>)
  endforeach()
  target_link_libraries(vornk_game PRIVATE SDL2::SDL2 OpenGL::GL PUBLIC Threads::Threads)
  target_link_options(vornk_game PRIVATE -Wl,--no-undefined)
endfunction()

# Link a program or test against every game subsystem as one group (the shared game library when
# there is one, unless STATIC is given: the game program itself always carries its code).
function(vornk_link_game TARGET)
  cmake_parse_arguments(_arg "STATIC" "" "" ${ARGN})
  target_include_directories(${TARGET} PRIVATE ${PROJECT_SOURCE_DIR})
  if(TARGET vornk_game AND NOT _arg_STATIC)
    target_link_libraries(${TARGET} PRIVATE vornk_game)
    return()
  endif()
  get_property(_libs GLOBAL PROPERTY VORNK_GAME_LIBS)
  if(_libs)
    list(JOIN _libs "," _joined)
    target_link_libraries(${TARGET} PRIVATE "$<LINK_GROUP:RESCAN,${_joined}>")
  endif()
  target_link_libraries(${TARGET} PRIVATE vornk_platform Threads::Threads)
endfunction()
