# The web build (configured with emcmake; scripts/web-build.sh does it): the engine, the game's
# scenes and rules and the bot as WebAssembly, run under node or in a browser page. It draws
# nothing yet: `velunor --headless ...` plays the same bot run as the desktop build does.
#
# Left out here: libcurl (an offline HTTP stack takes its place), the SDL desktop host, the
# server, the content tools, the tests and the benchmarks.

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

# The engine layer with the web's own HTTP stack and network check in place of the desktop's.
# Pictures: no libpng, libjpeg-turbo or threads here, so a decoder that refuses and a "worker"
# that runs the work where it is submitted.
velunor_web_sources(platform_srcs FOLDERS platform EXCLUDE platform/desktop/ platform/web/
  platform/net/http_client.cpp platform/net/reachability.cpp platform/image/image_decode.cpp
  platform/image/decode_worker.cpp)
list(APPEND platform_srcs "${web_dir}/http_offline.cpp" "${web_dir}/reachability_web.cpp" "${web_dir}/libcxx_compat.cpp"
  "${web_dir}/image_decode_web.cpp" "${web_dir}/decode_worker_web.cpp")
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
velunor_web_sources(app_srcs FOLDERS app
  EXCLUDE "app/velunor(_tools|_progress|_screenshots)?_main\\.cpp$")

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
# The shipped resources are built into velunor.wasm and appear at /resources.
target_compile_definitions(velunor_web_engine PUBLIC VELUNOR_RESOURCE_DIR="/resources")

add_library(velunor_web_game STATIC ${game_srcs} ${app_srcs})
target_link_libraries(velunor_web_game PUBLIC velunor_web_engine)

add_executable(velunor "${root}/app/velunor_main.cpp")
target_link_libraries(velunor PRIVATE velunor_web_game)
# The resources are embedded rather than preloaded: the preloading loader looks for its .data
# file in node's working folder, not beside the script.
target_link_options(velunor PRIVATE
  "SHELL:--embed-file ${root}/resources@/resources"
  "SHELL:--exclude-file ${root}/resources/README.md"
  "SHELL:--pre-js ${web_dir}/node_pre.js"
  -sENVIRONMENT=web,node
  -sALLOW_MEMORY_GROWTH=1
  # The exit code reaches node's process and the page's onExit; open files are flushed.
  -sEXIT_RUNTIME=1)
set_property(TARGET velunor APPEND PROPERTY LINK_DEPENDS "${web_dir}/node_pre.js")
file(GLOB_RECURSE resource_files CONFIGURE_DEPENDS "${root}/resources/*")
set_property(TARGET velunor APPEND PROPERTY LINK_DEPENDS ${resource_files})
configure_file("${web_dir}/index.html" "${CMAKE_BINARY_DIR}/index.html" COPYONLY)

# The same game on node's own file system, for checks that compare the files a run leaves in its
# data folder with the desktop build's (its resources come from --resources).
add_executable(velunor_hostfs "${root}/app/velunor_main.cpp")
target_link_libraries(velunor_hostfs PRIVATE velunor_web_game)
target_link_options(velunor_hostfs PRIVATE "SHELL:--pre-js ${web_dir}/node_pre.js"
  -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)

enable_testing()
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
velunor_web_compare(web_page --page RUNS
  "km_menus|--headless --autoplay 2 --lang km --seed 1"
  "bad_option|--headless --autoplay 0")
