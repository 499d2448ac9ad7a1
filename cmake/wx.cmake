# wxWidgets through wx-config. Every target compiles with the same GUI flags so that
# shared headers mean the same everywhere; the display-free libraries link wxBase only,
# so a window symbol used there fails the link.
find_program(WX_CONFIG wx-config REQUIRED)
execute_process(COMMAND ${WX_CONFIG} --version=3.2 --cxxflags OUTPUT_VARIABLE _wx_cxxflags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${WX_CONFIG} --version=3.2 --libs base,net OUTPUT_VARIABLE _wx_base_libs OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${WX_CONFIG} --version=3.2 --libs core,adv,base,net OUTPUT_VARIABLE _wx_gui_libs OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(_wx_cxxflags UNIX_COMMAND "${_wx_cxxflags}")
separate_arguments(_wx_base_libs UNIX_COMMAND "${_wx_base_libs}")
separate_arguments(_wx_gui_libs UNIX_COMMAND "${_wx_gui_libs}")

set(_wx_incs "")
set(_wx_defs "")
set(_wx_opts "")
foreach(f IN LISTS _wx_cxxflags)
  if(f MATCHES "^-I(.*)")
    list(APPEND _wx_incs "${CMAKE_MATCH_1}")
  elseif(f MATCHES "^-D(.*)")
    list(APPEND _wx_defs "${CMAKE_MATCH_1}")
  else()
    list(APPEND _wx_opts "${f}")
  endif()
endforeach()

add_library(qtn_wx_base INTERFACE)
target_include_directories(qtn_wx_base SYSTEM INTERFACE ${_wx_incs})
target_compile_definitions(qtn_wx_base INTERFACE ${_wx_defs})
target_compile_options(qtn_wx_base INTERFACE ${_wx_opts})
target_link_libraries(qtn_wx_base INTERFACE ${_wx_base_libs})

add_library(qtn_wx_gui INTERFACE)
target_link_libraries(qtn_wx_gui INTERFACE qtn_wx_base ${_wx_gui_libs})
