# One folder of src/ is one static library, hl_<folder>, made of every .cpp
# file in it; DEPS names the folders it uses, each on its own floor or below
# (cmake/CheckFloors.cmake). Calls between the folder's own files, in either
# direction, stay inside its library.
#   hl_folder(graphics DEPS image input framework platform)
function(hl_folder folder)
  cmake_parse_arguments(F "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded ${F_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_library(hl_${folder} STATIC ${sources})
  target_include_directories(hl_${folder} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  foreach(dep ${F_DEPS})
    target_link_libraries(hl_${folder} PUBLIC hl_${dep})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY HL_MODULES hl_${folder})
endfunction()

# A library of the tools: one .h/.cpp pair, named after it.
#   hl_module(hlcText)
#   hl_module(vmcCode DEPS hlcText hl_script)
# Every library lands in the global property HL_MODULES so that the tests,
# the benchmarks and the fuzz targets can link all of them.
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

function(hl_link_all_modules target)
  get_property(mods GLOBAL PROPERTY HL_MODULES)
  target_link_libraries(${target} PRIVATE ${mods})
endfunction()

# The headers of libraries that are loaded at run time rather than linked
# (src/platform/PlatformLibrary.h): include folders and flags only.
#   hl_headers_of(hl_platform PkgConfig::SDL2)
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
