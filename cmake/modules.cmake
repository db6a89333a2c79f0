# brickmoor_module(NAME [DEPS targets...])
# Makes the static library bm_NAME from every .cpp of the calling folder (recursively), with src/ as
# the include root, and adds it to brickmoor_core.
function(brickmoor_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(bm_${name} STATIC ${sources})
  target_include_directories(bm_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(bm_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  target_compile_definitions(bm_${name} PUBLIC
    BRICKMOOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    $<$<BOOL:${BRICKMOOR_PC_INPUT}>:BRICKMOOR_PC_INPUT=1>)
  target_link_libraries(brickmoor_core INTERFACE bm_${name})
endfunction()

# brickmoor_tests(NAME [LIBS targets...])
# Makes the GoogleTest executable test_NAME from every .cpp of the calling folder and registers its
# tests with ctest.
function(brickmoor_tests name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(test_${name} ${sources})
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ALSOFT_DRIVERS=null")
endfunction()
