# Every library comes from Debian's packages (scripts/setup installs them).
if(EMSCRIPTEN)  # the browser build (scripts/build-web) has its own
  include(${CMAKE_CURRENT_LIST_DIR}/web_dependencies.cmake)
  return()
endif()
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
find_package(Bullet REQUIRED)  # CMake's own FindBullet: the package's CONFIG file is broken
find_package(Freetype REQUIRED)
find_package(libjpeg-turbo CONFIG REQUIRED)
find_package(OpenAL REQUIRED)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
pkg_check_modules(HTTPLIB IMPORTED_TARGET cpp-httplib)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

# Bullet as one imported target, so modules link it like any other.
add_library(ext_bullet INTERFACE)
target_include_directories(ext_bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(ext_bullet INTERFACE ${BULLET_LIBRARIES})

# Recast/Detour ships neither a CMake nor a pkg-config file.
add_library(ext_recast INTERFACE)
target_include_directories(ext_recast SYSTEM INTERFACE /usr/include/recastnavigation)
target_link_libraries(ext_recast INTERFACE DetourCrowd Detour Recast)

# stb is header-only; its implementation is compiled once inside the io module.
add_library(ext_stb INTERFACE)
target_include_directories(ext_stb SYSTEM INTERFACE /usr/include/stb)
