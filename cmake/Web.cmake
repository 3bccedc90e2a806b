# The browser build (emscripten): the libraries come from LEXORRA_WEB_PREFIX, built from
# Debian's sources by scripts/web; the game becomes index.html + .js + .wasm + .data.
set(LEXORRA_WEB_PREFIX "" CACHE PATH "Prefix holding SDL2, SDL2_ttf, SDL2_image, SDL2_mixer, HarfBuzz, FreeType, libpng, zlib and mbedTLS built for the browser")
if(NOT LEXORRA_WEB_PREFIX OR NOT EXISTS "${LEXORRA_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "the browser build needs its libraries: run bash scripts/web build")
endif()
set(_p "${LEXORRA_WEB_PREFIX}")

# The game catches exceptions (JSON, parsing). WebAssembly's own exception handling, not
# emscripten's default of JS trampolines around every call that may throw: the module is 10 %
# smaller and a start under a phone's 4x slower CPU 0.3 s faster (bench/web-start.js). The C
# libraries keep their setjmp through emscripten's JS (no C++ frame lies between).
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# Optimised for speed: -Oz cut the module by 7 % as brotli (1.17 to 1.08 MiB) but made a start
# under a phone's 4x slower CPU 1-2 s slower and Lighthouse's blocking time 3x longer
# (bench/web-start.js, bench/web-lighthouse).
set(LEXORRA_WEB_OPT "-O3" CACHE STRING "Optimisation of the browser build's code, compile and link (emscripten runs wasm-opt at that level)")
foreach(lang C CXX)
  string(REGEX REPLACE "-O[0-3sz]" "${LEXORRA_WEB_OPT}" CMAKE_${lang}_FLAGS_RELEASE "${CMAKE_${lang}_FLAGS_RELEASE}")
endforeach()
# Its libc++ has only <experimental/coroutine> (see platform/Coroutine.h), which clang 14 flags.
add_compile_options(-Wno-deprecated-experimental-coroutine)

# The desktop build's target names, so the rest of the build stays as it is. Static archives go
# dependents first.
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
set_target_properties(PkgConfig::SDL2 PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${_p}/include/SDL2;${_p}/include"
  INTERFACE_LINK_LIBRARIES "${_p}/lib/libSDL2_mixer.a;${_p}/lib/libSDL2_image.a;${_p}/lib/libSDL2_ttf.a;${_p}/lib/libharfbuzz.a;${_p}/lib/libfreetype.a;${_p}/lib/libpng16.a;${_p}/lib/libz.a;${_p}/lib/libSDL2.a")
# HTTP goes through the browser's fetch (HttpFetch.cpp) instead of libcurl.
add_library(CURL::libcurl INTERFACE IMPORTED)

set(LEXORRA_WEB_DIR ${CMAKE_SOURCE_DIR}/src/platform/web)
function(lexorra_web_page target)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME index SUFFIX .html)
  set(emoji /usr/share/fonts/truetype/noto/NotoColorEmoji.ttf)
  set(fallback /usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf)
  # The page downloads only the emoji the game's files use (the whole font is 11 MB), and at the
  # start only those of the screens and the first levels: the set with every level's pictures
  # comes after the first screen (later.js). The start's part sits where the game looks for the
  # system's font, inside index.data only.
  file(GLOB_RECURSE texts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*.pic ${CMAKE_SOURCE_DIR}/assets/*.json
       ${CMAKE_SOURCE_DIR}/assets/*.csv ${CMAKE_SOURCE_DIR}/assets/*.txt ${CMAKE_SOURCE_DIR}/src/*.cpp)
  set(emoji_subset ${CMAKE_BINARY_DIR}/CMakeFiles/emoji/NotoColorEmoji.ttf)
  set(emoji_whole ${CMAKE_BINARY_DIR}/CMakeFiles/emoji/whole/NotoColorEmoji.ttf)
  add_custom_command(OUTPUT ${emoji_subset} ${emoji_whole}
    COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/scripts/emoji-subset ${emoji} ${emoji_whole}
            ${CMAKE_SOURCE_DIR}/assets ${CMAKE_SOURCE_DIR}/src --first ${emoji_subset}
            --later */Sprites/*PuzzleImages/* */Sprites/*LevelImages/* */Sprites/*LevelsImages/*
            --keep */Sprites/PuzzleImages/[1-9].pic */Sprites/PuzzleImages/10.pic
    DEPENDS ${CMAKE_SOURCE_DIR}/scripts/emoji-subset ${texts} VERBATIM)
  # The music too: the first screen's effects are in the package, its track follows it.
  set(later_list ${CMAKE_BINARY_DIR}/CMakeFiles/later.json)
  add_custom_command(OUTPUT ${later_list}
    COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/scripts/web-later ${CMAKE_BINARY_DIR} ${later_list}
            ${emoji_whole}@${emoji} ${CMAKE_SOURCE_DIR}/assets/sounds/music_main.ogg@/assets/sounds/
            ${CMAKE_SOURCE_DIR}/assets/sounds/music_*.ogg@/assets/sounds/
    DEPENDS ${CMAKE_SOURCE_DIR}/scripts/web-later ${emoji_whole} ${CMAKE_SOURCE_DIR}/assets/sounds/.made VERBATIM)
  add_custom_target(${target}_emoji DEPENDS ${emoji_subset} ${later_list})
  configure_file(${CMAKE_SOURCE_DIR}/packaging/lexorra.svg ${CMAKE_BINARY_DIR}/favicon.svg COPYONLY)
  configure_file(${LEXORRA_WEB_DIR}/manifest.webmanifest ${CMAKE_BINARY_DIR}/manifest.webmanifest COPYONLY)
  configure_file(${LEXORRA_WEB_DIR}/shell.js ${CMAKE_BINARY_DIR}/shell.js COPYONLY)
  # The installed app's icons, drawn from the project's own artwork.
  set(icons)
  foreach(icon "icon-192.png:192:lexorra" "icon-512.png:512:lexorra" "apple-touch-icon.png:180:lexorra-maskable"
               "icon-maskable-512.png:512:lexorra-maskable")
    string(REPLACE ":" ";" icon "${icon}")
    list(GET icon 0 name)
    list(GET icon 1 size)
    list(GET icon 2 art)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/icons/${name}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons
      COMMAND rsvg-convert -w ${size} -h ${size} -o ${CMAKE_BINARY_DIR}/icons/${name} ${CMAKE_SOURCE_DIR}/packaging/${art}.svg
      DEPENDS ${CMAKE_SOURCE_DIR}/packaging/${art}.svg VERBATIM)
    list(APPEND icons ${CMAKE_BINARY_DIR}/icons/${name})
  endforeach()
  add_custom_target(${target}_icons DEPENDS ${icons})
  add_dependencies(${target} ${target}_emoji ${target}_icons)
  # After each link: the service worker named after this build's content, and the .br/.gz files
  # (every file the worker keeps is a link dependency, so a change to any of them comes here).
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/scripts/web-finish ${CMAKE_BINARY_DIR} ${LEXORRA_WEB_DIR}/sw.js ${later_list} VERBATIM)
  target_link_options(${target} PRIVATE
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
    -sFETCH=1 -lidbfs.js -lwebsocket.js
    "-sEXPORTED_FUNCTIONS=_main,_lexorra_web_flush,_lexorra_web_state,_lexorra_web_node,_lexorra_web_frame_stats"
    "-sEXPORTED_RUNTIME_METHODS=ccall"
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${LEXORRA_WEB_DIR}/library-funcs.json"
    -sMINIFY_HTML=0
    "--shell-file=${LEXORRA_WEB_DIR}/shell.html"
    "--pre-js=${LEXORRA_WEB_DIR}/pre.js"
    "--pre-js=${LEXORRA_WEB_DIR}/offline.js"
    "--pre-js=${LEXORRA_WEB_DIR}/phone.js"
    "--pre-js=${LEXORRA_WEB_DIR}/later.js"
    "--preload-file=${CMAKE_SOURCE_DIR}/assets@/assets"
    "--exclude-file=*/.made"
    "--exclude-file=*/music_*.ogg"
    "--preload-file=${later_list}@/later.json"
    "--preload-file=${emoji_subset}@${emoji}"
    "--preload-file=${fallback}@${fallback}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
    ${LEXORRA_WEB_DIR}/shell.html ${LEXORRA_WEB_DIR}/pre.js ${LEXORRA_WEB_DIR}/offline.js
    ${LEXORRA_WEB_DIR}/phone.js ${LEXORRA_WEB_DIR}/later.js ${later_list} ${LEXORRA_WEB_DIR}/sw.js ${LEXORRA_WEB_DIR}/manifest.webmanifest ${LEXORRA_WEB_DIR}/shell.js
    ${icons} ${emoji_subset} ${texts})
endfunction()
