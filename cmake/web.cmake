# The browser executable: the game's modules with the page's main loop (src/platform/web), packaged as
# brickmoor.js + brickmoor.wasm + brickmoor.data (the assets and fonts, preloaded before start).
set_property(TARGET brickmoor PROPERTY SOURCES
  ${CMAKE_SOURCE_DIR}/src/platform/web/web_main.cpp ${CMAKE_SOURCE_DIR}/src/platform/web/web_fs.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/web/web_system.cpp ${CMAKE_SOURCE_DIR}/src/platform/web/web_probe.cpp)
set(web_fonts "")
foreach(font truetype/dejavu/DejaVuSans.ttf truetype/dejavu/DejaVuSans-Bold.ttf
             truetype/dejavu/DejaVuSansMono.ttf truetype/noto/NotoSans-Regular.ttf)
  if(EXISTS /usr/share/fonts/${font})
    list(APPEND web_fonts "SHELL:--preload-file /usr/share/fonts/${font}@/usr/share/fonts/${font}")
  endif()
endforeach()
target_link_options(brickmoor PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=128MB -sFORCE_FILESYSTEM=1 -lidbfs.js
  "SHELL:-s EXPORTED_RUNTIME_METHODS=['FS','ccall','UTF8ToString','addRunDependency','removeRunDependency']"
  -sENVIRONMENT=web -sEXIT_RUNTIME=0
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets" ${web_fonts})
set_property(TARGET brickmoor APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/assets)
