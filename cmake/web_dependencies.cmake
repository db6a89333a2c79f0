# The browser build's libraries: SDL2, Bullet, FreeType and libjpeg-turbo built by scripts/build-web from
# Debian's source packages into BRICKMOOR_WEB_PREFIX; GLES 3, OpenAL (Web Audio) and the C++ runtime come
# with Emscripten; nlohmann-json and stb are Debian's headers, seen through a folder of links so that no
# other header of /usr/include is.
set(BRICKMOOR_WEB_PREFIX "" CACHE PATH "Prefix of the libraries built for the browser (scripts/build-web)")
if(NOT EXISTS "${BRICKMOOR_WEB_PREFIX}/.complete")
  message(FATAL_ERROR "BRICKMOOR_WEB_PREFIX (${BRICKMOOR_WEB_PREFIX}) is no finished library prefix: "
                      "build through scripts/build-web")
endif()
set(web_inc ${BRICKMOOR_WEB_PREFIX}/include)
set(web_lib ${BRICKMOOR_WEB_PREFIX}/lib)

set(web_headers ${CMAKE_BINARY_DIR}/web-headers)
file(MAKE_DIRECTORY ${web_headers})
file(CREATE_LINK /usr/include/nlohmann ${web_headers}/nlohmann SYMBOLIC)
file(CREATE_LINK /usr/include/stb ${web_headers}/stb SYMBOLIC)

function(web_library name)
  cmake_parse_arguments(ARG "" "" "INCLUDES;LIBS;OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${name} SYSTEM INTERFACE ${ARG_INCLUDES})
  target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  target_link_options(${name} INTERFACE ${ARG_OPTIONS})
endfunction()

add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
web_library(nlohmann_json::nlohmann_json INCLUDES ${web_headers})
web_library(SDL2::SDL2 INCLUDES ${web_inc}/SDL2 LIBS ${web_lib}/libSDL2.a)
web_library(OpenGL::GL OPTIONS -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
add_library(OpenGL::EGL INTERFACE IMPORTED GLOBAL)
# GLES 3 behind the names the renderer includes (src/platform/web/include/epoxy).
web_library(PkgConfig::EPOXY INCLUDES ${CMAKE_SOURCE_DIR}/src/platform/web/include)
web_library(ext_bullet INCLUDES ${web_inc}/bullet
  LIBS ${web_lib}/libBulletDynamics.a ${web_lib}/libBulletCollision.a ${web_lib}/libLinearMath.a)
web_library(Freetype::Freetype INCLUDES ${web_inc}/freetype2 LIBS ${web_lib}/libfreetype.a)
web_library(libjpeg-turbo::turbojpeg INCLUDES ${web_inc} LIBS ${web_lib}/libturbojpeg.a)
web_library(OpenAL::OpenAL LIBS -lopenal)
web_library(ext_stb INCLUDES ${web_headers}/stb)
add_library(ext_recast INTERFACE)

# What the C++ runtime of Emscripten lacks (coroutines under std, float to_chars), for every file.
add_compile_options(-fexceptions "SHELL:-include ${CMAKE_SOURCE_DIR}/src/platform/web/web_compat.h")
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/src/platform/web/include)
add_link_options(-fexceptions)
# CMake has no whole-archive link feature for Emscripten.
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)

# The suites that need no graphics also run as wasm under node (scripts/test.d/web.sh): GoogleTest from
# the sources Debian's libgtest-dev ships, and the test executables on the machine's real files.
if(BRICKMOOR_TESTS)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # (its CMake names them GTest::gtest_main and GTest::gmock)
  target_link_options(gtest_main INTERFACE -sNODERAWFS=1 -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
endif()
