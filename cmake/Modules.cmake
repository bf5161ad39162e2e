# One module is one .h/.cpp pair and one static library named after it.
#   hl_module(rynLog DEPS rynUtilities platform)
# Every module lands in the global property HL_MODULES so that the runtime,
# the toolkit and the tests can link all of them.
function(hl_module name)
  cmake_parse_arguments(M "" "" "DEPS;SOURCES" ${ARGN})
  if(NOT M_SOURCES)
    set(M_SOURCES ${name}.cpp)
  endif()
  add_library(${name} STATIC ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  if(M_DEPS)
    target_link_libraries(${name} PUBLIC ${M_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY HL_MODULES ${name})
endfunction()

# All modules, for executables that use the whole engine.
function(hl_link_all_modules target)
  get_property(mods GLOBAL PROPERTY HL_MODULES)
  target_link_libraries(${target} PRIVATE ${mods})
endfunction()

# The headers of libraries that are loaded at run time rather than linked
# (src/platform/PlatformLibrary.h): include folders and flags only.
#   hl_headers_of(Platform PkgConfig::SDL2)
function(hl_headers_of target)
  foreach(library ${ARGN})
    get_target_property(folders ${library} INTERFACE_INCLUDE_DIRECTORIES)
    get_target_property(options ${library} INTERFACE_COMPILE_OPTIONS)
    if(folders)
      target_include_directories(${target} PUBLIC ${folders})
    endif()
    if(options)
      target_compile_options(${target} PUBLIC ${options})
    endif()
  endforeach()
endfunction()
