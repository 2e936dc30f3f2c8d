# tn_programa(<name> CORE_LIBS <libs...> [CORE_PRIVATE <libs...>]): the two
# programs share one shape: <name>_core (the engine, Qt without widgets, so a
# dependency on a window fails to link), <name>_gui (its windows, over the
# core and tn_shared_gui, the widget pieces both programs share) and the
# executable from main.cpp.
function(tn_programa name)
  cmake_parse_arguments(ARG "" "" "CORE_LIBS;CORE_PRIVATE" ${ARGN})
  file(GLOB_RECURSE core_sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/core/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/core/*.h)
  add_library(${name}_core STATIC ${core_sources})
  target_include_directories(${name}_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name}_core PUBLIC tn_shared Qt6::Core ${ARG_CORE_LIBS}
    PRIVATE ${ARG_CORE_PRIVATE})
  tn_warnings(${name}_core)

  file(GLOB_RECURSE gui_sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/gui/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/gui/*.h)
  add_library(${name}_gui STATIC ${gui_sources})
  target_include_directories(${name}_gui PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name}_gui PUBLIC ${name}_core tn_shared_gui Qt6::Widgets)
  tn_warnings(${name}_gui)

  add_executable(${name} main.cpp)
  target_link_libraries(${name} PRIVATE ${name}_gui)
  tn_warnings(${name})
  install(TARGETS ${name} RUNTIME DESTINATION .)
endfunction()
