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
  endif()
endfunction()

# Link a program or test against every game subsystem as one group.
function(vornk_link_game TARGET)
  get_property(_libs GLOBAL PROPERTY VORNK_GAME_LIBS)
  if(_libs)
    list(JOIN _libs "," _joined)
    target_link_libraries(${TARGET} PRIVATE "$<LINK_GROUP:RESCAN,${_joined}>")
  endif()
  target_link_libraries(${TARGET} PRIVATE vornk_platform Threads::Threads)
  target_include_directories(${TARGET} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()
