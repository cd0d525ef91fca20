# The web build (configured with emcmake; scripts/web-build.sh does it): the engine, the game's
# scenes and rules and the bot as WebAssembly, run under node or in a browser page. In a page
# the game draws on the page's canvas (platform/web/web_host.h) and a person plays it, or the bot
# of ?autoplay=N plays on its frames; under node `velunor --headless ...` plays the same bot run
# as the desktop build does.
#
# Left out here: libcurl (the browser's fetch takes its place), the SDL desktop host, the server,
# the content tools, the tests and the benchmarks. The data folder lives in the browser's
# IndexedDB (storage_web.*).

if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

set(web_dir "${CMAKE_CURRENT_LIST_DIR}")
set(root "${CMAKE_SOURCE_DIR}")

# Linking optimised code runs emscripten's JavaScript optimiser under node, which must find
# Debian's acorn; node does not look in Debian's folder for it by itself.
if(EXISTS /usr/share/nodejs/acorn)
  set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND}" -E env "NODE_PATH=/usr/share/nodejs")
endif()

# nlohmann-json and stb are header-only: the build machine's copies compile as they are. The
# machine's include folder itself must stay out of sight (its C library headers are not the
# toolchain's), so nlohmann's folder is reached through a link of its own.
find_path(VELUNOR_WEB_JSON_DIR nlohmann/json.hpp PATHS /usr/include /usr/local/include
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_path(VELUNOR_WEB_STB_DIR stb_image.h PATHS /usr/include /usr/local/include
  PATH_SUFFIXES stb NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT VELUNOR_WEB_JSON_DIR OR NOT VELUNOR_WEB_STB_DIR)
  message(FATAL_ERROR "the web build needs nlohmann-json3-dev and libstb-dev")
endif()
set(web_include "${CMAKE_BINARY_DIR}/web-include")
file(MAKE_DIRECTORY "${web_include}")
if(NOT EXISTS "${web_include}/nlohmann")
  file(CREATE_LINK "${VELUNOR_WEB_JSON_DIR}/nlohmann" "${web_include}/nlohmann" SYMBOLIC)
endif()

# Every .cpp below the folders, minus the given files and folders (paths from the root).
function(velunor_web_sources out)
  cmake_parse_arguments(ARG "" "" "FOLDERS;EXCLUDE" ${ARGN})
  set(srcs "")
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${root}/${folder}/*.cpp")
    list(APPEND srcs ${found})
  endforeach()
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${root}/${ex}")
  endforeach()
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# The engine layer with the web's own HTTP stack, storage and network check in place of the
# desktop's. Pictures: no libpng, libjpeg-turbo or threads here; the browser decodes them and the
# job's work runs when its pixels are in (image_decode_web.cpp, decode_worker_web.cpp).
velunor_web_sources(platform_srcs FOLDERS platform EXCLUDE platform/desktop/ platform/web/ platform/fonts/
  platform/net/http_client.cpp platform/net/reachability.cpp platform/image/image_decode.cpp
  platform/image/decode_worker.cpp)
list(APPEND platform_srcs "${web_dir}/http_fetch.cpp" "${web_dir}/storage_web.cpp"
  "${web_dir}/reachability_web.cpp" "${web_dir}/libcxx_compat.cpp" "${web_dir}/audio_web.cpp"
  "${web_dir}/image_decode_web.cpp" "${web_dir}/decode_worker_web.cpp")
# The page's host: the drawing seam's command buffer and the host that runs the frames.
list(APPEND platform_srcs "${web_dir}/web_host.cpp" "${web_dir}/canvas_commands.cpp")
# The game and its bot: every top-level folder but the engine layer, the programs and what the
# web build leaves out, so a folder the game gains is built here too.
file(GLOB top_folders LIST_DIRECTORIES true RELATIVE "${root}" "${root}/*")
set(game_folders "")
foreach(folder IN LISTS top_folders)
  if(IS_DIRECTORY "${root}/${folder}" AND NOT folder MATCHES
      "^(\\..*|app|platform|server|tools|tests|bench|fuzz|docs|resources|scripts|build)$")
    list(APPEND game_folders "${folder}")
  endif()
endforeach()
velunor_web_sources(game_srcs FOLDERS ${game_folders})
# The page takes the SDL window's place (app/web_window_run.cpp for app/window_run.cpp).
velunor_web_sources(app_srcs FOLDERS app
  EXCLUDE "app/velunor(_tools|_progress|_screenshots|_web)?_main\\.cpp$" "app/window_run\\.cpp$")

# Components may throw into the engine, which catches and logs as on the desktop.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# The toolchain's C++ library lacks a few C++20 pieces the game uses; this header adds them.
add_compile_options("SHELL:-include ${web_dir}/libcxx_compat.h")
# Its coroutines live in <experimental/coroutine> only, which clang 14 flags as deprecated at
# every coroutine: platform/engine/coroutine.h maps them into std.
include(CheckIncludeFileCXX)
set(CMAKE_REQUIRED_FLAGS -std=c++20)
check_include_file_cxx(coroutine VELUNOR_WEB_HAS_COROUTINE)
unset(CMAKE_REQUIRED_FLAGS)
if(NOT VELUNOR_WEB_HAS_COROUTINE)
  add_compile_options(-Wno-deprecated-experimental-coroutine)
endif()

add_library(velunor_web_engine STATIC ${platform_srcs})
target_include_directories(velunor_web_engine PUBLIC "${root}" "${web_include}"
  "${VELUNOR_WEB_STB_DIR}")
# The page's side of the sound (platform/web/audio_web.h); a program that plays nothing links none
# of it.
target_link_options(velunor_web_engine PUBLIC "SHELL:--js-library ${web_dir}/audio_web.js")
set_property(TARGET velunor_web_engine APPEND PROPERTY INTERFACE_LINK_DEPENDS "${web_dir}/audio_web.js")
# The shipped resources are built into velunor.wasm and appear at /resources.
target_compile_definitions(velunor_web_engine PUBLIC VELUNOR_RESOURCE_DIR="/resources")
# fetch(), IndexedDB and the browser's picture decoders, reached through small JavaScript
# libraries; IDBFS keeps the files.
set(web_js_libraries "${web_dir}/http_fetch.js" "${web_dir}/storage_web.js"
  "${web_dir}/picture_decode.js")
foreach(library IN LISTS web_js_libraries)
  target_link_options(velunor_web_engine INTERFACE "SHELL:--js-library ${library}")
endforeach()
target_link_options(velunor_web_engine INTERFACE -lidbfs.js)

add_library(velunor_web_game STATIC ${game_srcs} ${app_srcs})
target_link_libraries(velunor_web_game PUBLIC velunor_web_engine)

add_executable(velunor "${root}/app/velunor_web_main.cpp")
target_link_libraries(velunor PRIVATE velunor_web_game)
# The resources are embedded rather than preloaded: the preloading loader looks for its .data
# file in node's working folder, not beside the script. The shipped online settings name a
# local server; a page talks to the server it came from instead (VELUNOR_WEB_ONLINE_SETTINGS
# names a settings file to build in instead).
set(VELUNOR_WEB_ONLINE_SETTINGS "" CACHE FILEPATH
  "An online.json for the web build (default: none, the page's own server)")
set(web_online "")
if(VELUNOR_WEB_ONLINE_SETTINGS)
  set(web_online "SHELL:--embed-file ${VELUNOR_WEB_ONLINE_SETTINGS}@/resources/online.json")
endif()
# Waiting for the page's next animation frame sets the wasm stack aside (Asyncify), so the
# frame loops of a person's game and of the bot read as on the desktop. Its stack holds every
# frame from main down to the wait (the bot's included).
set(web_page_link_options "SHELL:--js-library ${web_dir}/canvas_draw.js" -sASYNCIFY=1
  -sASYNCIFY_STACK_SIZE=262144)
target_link_options(velunor PRIVATE ${web_page_link_options}
  "SHELL:--embed-file ${root}/resources@/resources"
  "SHELL:--exclude-file ${root}/resources/README.md"
  "SHELL:--exclude-file ${root}/resources/online.json"
  ${web_online}
  "SHELL:--pre-js ${web_dir}/node_pre.js"
  -sENVIRONMENT=web,node
  -sALLOW_MEMORY_GROWTH=1
  # The exit code reaches node's process and the page's onExit; open files are flushed.
  -sEXIT_RUNTIME=1)
set_property(TARGET velunor APPEND PROPERTY LINK_DEPENDS "${web_dir}/node_pre.js"
  "${web_dir}/canvas_draw.js" ${web_js_libraries})
file(GLOB_RECURSE resource_files CONFIGURE_DEPENDS "${root}/resources/*")
set_property(TARGET velunor APPEND PROPERTY LINK_DEPENDS ${resource_files})
configure_file("${web_dir}/index.html" "${CMAKE_BINARY_DIR}/index.html" COPYONLY)
# The page's web fonts, beside index.html: the same faces the window draws each font role with.
set(VELUNOR_WEB_FONTS /usr/share/fonts/truetype/khmeros/KhmerOS.ttf
  /usr/share/fonts/truetype/khmeros/KhmerOSsys.ttf
  /usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf)
foreach(font IN LISTS VELUNOR_WEB_FONTS)
  if(NOT EXISTS "${font}")
    message(FATAL_ERROR "the web build needs ${font} (fonts-khmeros, fonts-font-awesome)")
  endif()
  configure_file("${font}" "${CMAKE_BINARY_DIR}" COPYONLY)
endforeach()

# The site a browser is served (build/web/site/, see site.cmake): the files below under
# content-hashed names, index.html, the manifest and the service worker. Whatever else the page
# loads (its web fonts) goes into this list, or is copied next to index.html in this folder.
# The icons are made by `velunor-screenshots --icons platform/web/icons` from a desktop build,
# so this build needs no SDL.
file(GLOB VELUNOR_WEB_ICONS CONFIGURE_DEPENDS "${web_dir}/icons/*.png")
list(APPEND VELUNOR_WEB_SITE_FILES ${VELUNOR_WEB_ICONS})
# The link makes both; the .wasm is no output ninja knows, so only the target is waited for.
set(game_files "$<TARGET_FILE_DIR:velunor>/velunor.wasm" "$<TARGET_FILE:velunor>")
find_program(VELUNOR_BROTLI brotli)
set(site_stamp "${CMAKE_BINARY_DIR}/site.stamp")
add_custom_command(OUTPUT "${site_stamp}"
  COMMAND "${CMAKE_COMMAND}" "-DSITE=${CMAKE_BINARY_DIR}/site"
    "-DASSETS=${game_files};${VELUNOR_WEB_SITE_FILES}"
    "-DPAGES=${CMAKE_BINARY_DIR}/index.html;${web_dir}/manifest.webmanifest"
    "-DWORKER=${web_dir}/sw.js" "-DEXTRA=${CMAKE_BINARY_DIR}" "-DBROTLI=${VELUNOR_BROTLI}"
    -P "${web_dir}/site.cmake"
  COMMAND "${CMAKE_COMMAND}" -E touch "${site_stamp}"
  DEPENDS velunor ${VELUNOR_WEB_SITE_FILES} "${CMAKE_BINARY_DIR}/index.html"
    "${web_dir}/manifest.webmanifest" "${web_dir}/sw.js" "${web_dir}/site.cmake"
  COMMENT "Making the web site in ${CMAKE_BINARY_DIR}/site"
  VERBATIM)
add_custom_target(velunor_site ALL DEPENDS "${site_stamp}")

# The same game on node's own file system, for checks that compare the files a run leaves in its
# data folder with the desktop build's (its resources come from --resources).
add_executable(velunor_hostfs "${root}/app/velunor_web_main.cpp")
target_link_libraries(velunor_hostfs PRIVATE velunor_web_game)
# It never runs in a page, so it goes without Asyncify (whose fsync needs a mounted file system
# that node's own has not).
target_link_options(velunor_hostfs PRIVATE "SHELL:--js-library ${web_dir}/canvas_draw.js"
  "SHELL:--pre-js ${web_dir}/node_pre.js"
  -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)

enable_testing()
# The HTTP stack on fetch under node, against a server in the same process.
add_executable(http_fetch_check "${web_dir}/http_fetch_check.cpp")
target_link_libraries(http_fetch_check PRIVATE velunor_web_engine)
target_link_options(http_fetch_check PRIVATE "SHELL:--pre-js ${web_dir}/node_pre.js"
  "SHELL:--pre-js ${web_dir}/http_fetch_check_server.js" -sENVIRONMENT=node
  -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
set_property(TARGET http_fetch_check APPEND PROPERTY LINK_DEPENDS
  "${web_dir}/http_fetch_check_server.js" ${web_js_libraries})
add_test(NAME web_http_fetch COMMAND node $<TARGET_FILE:http_fetch_check>)
# The web's own to_chars and from_chars, checked against the desktop library's texts.
add_executable(libcxx_compat_check "${web_dir}/libcxx_compat_check.cpp" "${web_dir}/libcxx_compat.cpp")
target_link_options(libcxx_compat_check PRIVATE "SHELL:--pre-js ${web_dir}/node_pre.js"
  -sENVIRONMENT=node -sEXIT_RUNTIME=1)
add_test(NAME web_libcxx_compat COMMAND node $<TARGET_FILE:libcxx_compat_check>)

# The account check: the web build's run prints what the desktop build prints for the same
# arguments, line for line, under node and in a browser page's console. It compares with the
# desktop build's velunor named here; the tests are skipped while there is none there (and the
# page's without Chromium).
set(VELUNOR_NATIVE_VELUNOR "" CACHE FILEPATH
  "A desktop build's velunor to compare the web build's runs with")
# velunor_web_compare(<prefix> [--page | --files] RUNS "<name>|<arguments>"...)
function(velunor_web_compare prefix)
  cmake_parse_arguments(ARG "--page;--files" "" "RUNS" ${ARGN})
  set(mode "")
  set(game velunor)
  if(ARG_--page)
    set(mode --page)
  elseif(ARG_--files)
    set(mode --files)
    set(game velunor_hostfs)
  endif()
  foreach(run IN LISTS ARG_RUNS)
    string(REPLACE "|" ";" run "${run}")
    list(GET run 0 name)
    list(GET run 1 args)
    separate_arguments(args UNIX_COMMAND "${args}")
    add_test(NAME ${prefix}_${name} COMMAND "${root}/scripts/web-compare.sh" ${mode}
      "${VELUNOR_NATIVE_VELUNOR}" $<TARGET_FILE:${game}> ${args})
    set_tests_properties(${prefix}_${name} PROPERTIES SKIP_RETURN_CODE 77)
  endforeach()
endfunction()
velunor_web_compare(web_account RUNS
  "en_menus|--headless --autoplay 3 --lang en --seed 1"
  "km_menus|--headless --autoplay 3 --lang km --seed 1"
  "km_stage|--headless --level 5 --autoplay --lang km --seed 7 --think 0.5"
  "en_words|--headless --level 2 --words --lang en"
  "offline_ads|--headless --autoplay 2 --lang km --seed 2 --network off"
  "bad_option|--headless --autoplay 0")
velunor_web_compare(web_files --files RUNS
  "km_menus|--headless --autoplay 3 --lang km --seed 3"
  "en_stage|--headless --level 4 --autoplay --lang en --seed 6 --think 1")
# The page's data folder in IndexedDB (a reload, a closed browser, storage refused or full) and
# its leaderboard through fetch, against the desktop build's game server serving this folder.
get_filename_component(native_build "${VELUNOR_NATIVE_VELUNOR}/../.." ABSOLUTE)
add_test(NAME web_page_store COMMAND /usr/bin/python3 "${root}/scripts/web-store-check.py"
  --start-server "${native_build}/server/velunor-server" --web "${CMAKE_BINARY_DIR}"
  --progress "${native_build}/app/velunor-progress" --desktop "${VELUNOR_NATIVE_VELUNOR}")
set_tests_properties(web_page_store PROPERTIES SKIP_RETURN_CODE 77)
# In the page the bot plays on its animation frames, the game drawn on a phone's screen.
velunor_web_compare(web_page --page RUNS
  "km_menus|--headless --autoplay 2 --lang km --seed 1"
  "km_stage|--headless --level 5 --autoplay --lang km --seed 7 --think 0.5"
  "en_menus|--headless --autoplay 1 --lang en --seed 2"
  "bad_option|--headless --autoplay 0")

# The sound in a page: made-up clips played through WebAudio on the engine's frames, checked in
# headless Chromium over the developer tools (what was played, dropped, paused and resumed).
add_executable(audio_web_check "${web_dir}/audio_web_check.cpp")
target_link_libraries(audio_web_check PRIVATE velunor_web_engine)
target_link_options(audio_web_check PRIVATE -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1)
configure_file("${web_dir}/audio_check.html" "${CMAKE_BINARY_DIR}/audio_check.html" COPYONLY)
add_test(NAME web_audio_page COMMAND "${root}/scripts/web-audio-check.py" --build "${CMAKE_BINARY_DIR}")
set_tests_properties(web_audio_page PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)

# The site as a phone's browser gets it from the game server: installable, played with the
# server stopped, replaced by a new build (a copy of the site is served). The server is the
# desktop build's, beside its velunor.
get_filename_component(native_build "${VELUNOR_NATIVE_VELUNOR}" DIRECTORY)
add_test(NAME web_site_offline COMMAND "${root}/scripts/web-site-check.py"
  --site "${CMAKE_BINARY_DIR}/site" --server "${native_build}/../server/velunor-server")
set_tests_properties(web_site_offline PROPERTIES SKIP_RETURN_CODE 77)

# The game played in a phone's browser (tests/web/game_test.py): the bot wins a Khmer and an
# English stage in the page, touch picks the language and swaps two tiles, progress survives a
# reload, and a Khmer round's tiles shape without dotted circles and look as the desktop
# window's picture of the same board (its velunor-screenshots, beside its velunor).
add_test(NAME web_browser_game COMMAND /usr/bin/python3 "${root}/tests/web/game_test.py"
  --site "${CMAKE_BINARY_DIR}/site" --server "${native_build}/../server/velunor-server"
  --screenshots "${native_build}/velunor-screenshots")
set_tests_properties(web_browser_game PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
