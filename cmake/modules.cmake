# brickmoor_module(NAME [DEPS targets...])
# Makes the static library bm_NAME from every .cpp of the calling folder (recursively), with src/ as
# the include root, and adds it to brickmoor_core. DEPS may name other modules (bm_*) and external
# targets. Modules are always linked whole (components register themselves from static initialisers),
# so executables link them through brickmoor_core or brickmoor_tests, which take care of that.
function(brickmoor_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)  # a module that has only headers so far
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/bm_${name}_empty.cpp)
    file(WRITE ${sources} "")
  endif()
  add_library(bm_${name} STATIC ${sources})
  target_include_directories(bm_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_definitions(bm_${name} PUBLIC
    BRICKMOOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    $<$<BOOL:${BRICKMOOR_PC_INPUT}>:BRICKMOOR_PC_INPUT=1>)
  set(module_deps "")
  foreach(dep IN LISTS ARG_DEPS)
    if(dep MATCHES "^bm_")
      if(NOT TARGET ${dep})
        message(WARNING "bm_${name}: module ${dep} does not exist (yet); skipped")
        continue()
      endif()
      list(APPEND module_deps ${dep})
      add_dependencies(bm_${name} ${dep})
      # Compile against the other module's external libraries without linking the module itself
      # here (it is linked whole at the end).
      get_target_property(dep_links ${dep} INTERFACE_LINK_LIBRARIES)
      if(dep_links)
        target_link_libraries(bm_${name} PUBLIC ${dep_links})
      endif()
    else()
      target_link_libraries(bm_${name} PUBLIC ${dep})
    endif()
  endforeach()
  set_property(TARGET bm_${name} PROPERTY BM_MODULE_DEPS "${module_deps}")
  set_property(GLOBAL APPEND PROPERTY BM_ALL_MODULES bm_${name})
endfunction()

# The modules `mods` need, dependencies included, in a stable order.
function(brickmoor_module_closure out)
  set(result "")
  set(todo ${ARGN})
  while(todo)
    list(POP_FRONT todo m)
    if(NOT m IN_LIST result AND TARGET ${m})
      list(APPEND result ${m})
      get_property(deps TARGET ${m} PROPERTY BM_MODULE_DEPS)
      list(APPEND todo ${deps})
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# brickmoor_link_modules(TARGET modules...): links the modules and everything they need, whole.
function(brickmoor_link_modules target)
  brickmoor_module_closure(mods ${ARGN})
  foreach(m IN LISTS mods)
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${m}>")
    get_target_property(links ${m} INTERFACE_LINK_LIBRARIES)
    if(links)
      target_link_libraries(${target} PRIVATE ${links})
    endif()
  endforeach()
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src)
endfunction()

# brickmoor_tests(NAME [LIBS modules/targets...])
# Makes the GoogleTest executable test_NAME from every .cpp of the calling folder (and the crash report
# every test program has) and registers its tests with ctest.
function(brickmoor_tests name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(test_${name} ${sources} ${CMAKE_SOURCE_DIR}/tests/support/crash_report.cpp)
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  set(mods "")
  foreach(lib IN LISTS ARG_LIBS)
    if(lib MATCHES "^bm_")
      list(APPEND mods ${lib})
    else()
      target_link_libraries(test_${name} PRIVATE ${lib})
    endif()
  endforeach()
  brickmoor_link_modules(test_${name} ${mods})
  target_link_libraries(test_${name} PRIVATE GTest::gtest_main GTest::gmock)
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ALSOFT_DRIVERS=null")
endfunction()
