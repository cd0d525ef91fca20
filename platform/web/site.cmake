# Makes the static site the web build is played from (cmake -P; web.cmake runs it after every
# link):
#
#   cmake -DSITE=<dir> -DASSETS=<file;...> -DPAGES=<file;...> -DWORKER=<sw.js> -DEXTRA=<dir>
#         [-DBROTLI=<brotli>] -P site.cmake
#
# ASSETS (the wasm, the script, icons) and every font or picture found in EXTRA (the folder
# index.html is built into: the page's web fonts are copied there) go out under content-hashed
# names, "velunor.3f2a9c1b2e.wasm", which browsers keep for a year; PAGES (index.html, the
# manifest) and WORKER keep their names and are revalidated on every start. A text file's
# references to the plain names of the files hashed before it are rewritten, so binaries go
# first, then scripts (velunor.js names its .wasm), then the pages. The service worker gets the
# build's id and the list of every file, which it keeps for playing offline.
#
# Text and wasm get .gz siblings (and .br with Debian's brotli) that the server sends as they
# are. The site is made beside SITE and then put in its place, so a server that is serving it
# goes from one whole build to the next.

cmake_minimum_required(VERSION 3.20)
foreach(var SITE ASSETS PAGES WORKER EXTRA)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "site.cmake: -D${var}=... is missing")
  endif()
endforeach()

set(new "${SITE}.new")
file(REMOVE_RECURSE "${new}")
file(MAKE_DIRECTORY "${new}")

file(GLOB extra LIST_DIRECTORIES false "${EXTRA}/*.ttf" "${EXTRA}/*.otf" "${EXTRA}/*.woff"
  "${EXTRA}/*.woff2" "${EXTRA}/*.png" "${EXTRA}/*.svg" "${EXTRA}/*.ico")
set(inputs ${ASSETS} ${extra})
list(REMOVE_DUPLICATES inputs)
# Binaries first, then the scripts and style sheets, which may name them.
set(binaries "")
set(texts "")
foreach(file IN LISTS inputs)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "site.cmake: no file ${file}")
  endif()
  if(file MATCHES "\\.(js|css|json)$")
    list(APPEND texts "${file}")
  else()
    list(APPEND binaries "${file}")
  endif()
endforeach()

set(plain_names "")   # the names the sources use
set(hashed_names "")  # their names in the site, in the same order

# Rewrites, in `text`, each plain name that stands alone (quoted, in url(...), after a '/' or a
# './', before a query or a fragment) to its hashed name.
function(rewrite_references text_var)
  set(text "${${text_var}}")
  list(LENGTH plain_names count)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      list(GET plain_names ${i} plain)
      list(GET hashed_names ${i} hashed)
      foreach(before "\"" "'" "(" "/")
        foreach(after "\"" "'" ")" "?" "#")
          string(REPLACE "${before}${plain}${after}" "${before}${hashed}${after}" text "${text}")
        endforeach()
      endforeach()
    endforeach()
  endif()
  set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

# `name` with the content's hash before its extension. The server takes a part for a hash when
# it mixes digits and letters, so the part grows until it does (a run of ten digits alone is
# rare but possible).
function(hashed_name file name out)
  file(SHA256 "${file}" sha)
  string(REGEX MATCH "^[^.]+" stem "${name}")
  string(LENGTH "${stem}" stem_length)
  string(SUBSTRING "${name}" ${stem_length} -1 extension)
  set(length 10)
  while(TRUE)
    string(SUBSTRING "${sha}" 0 ${length} part)
    if((part MATCHES "[0-9]" AND part MATCHES "[a-f]") OR length EQUAL 64)
      break()
    endif()
    math(EXPR length "${length} + 1")
  endwhile()
  set(${out} "${stem}.${part}${extension}" PARENT_SCOPE)
endfunction()

set(site_files "")
foreach(file IN LISTS binaries texts)
  get_filename_component(name "${file}" NAME)
  if(file IN_LIST texts)
    file(READ "${file}" text)
    rewrite_references(text)
    set(staged "${new}/.staged-${name}")
    file(WRITE "${staged}" "${text}")
    hashed_name("${staged}" "${name}" hashed)
    file(RENAME "${staged}" "${new}/${hashed}")
  else()
    hashed_name("${file}" "${name}" hashed)
    file(COPY_FILE "${file}" "${new}/${hashed}")
  endif()
  list(APPEND plain_names "${name}")
  list(APPEND hashed_names "${hashed}")
  list(APPEND site_files "${hashed}")
endforeach()

foreach(page IN LISTS PAGES)
  get_filename_component(name "${page}" NAME)
  file(READ "${page}" text)
  rewrite_references(text)
  file(WRITE "${new}/${name}" "${text}")
  list(APPEND site_files "${name}")
endforeach()

# The build's id: every file's name and content and the worker's own code, so any change gives
# a new worker with a cache of its own.
list(SORT site_files)
set(fingerprint "")
set(precache "")
foreach(name IN LISTS site_files)
  file(SHA256 "${new}/${name}" sha)
  string(APPEND fingerprint "${name} ${sha}\n")
  string(APPEND precache "\n  '${name}',")
endforeach()
file(SHA256 "${WORKER}" sha)
string(APPEND fingerprint "worker ${sha}\n")
string(SHA256 build_id "${fingerprint}")
string(SUBSTRING "${build_id}" 0 12 build_id)
file(READ "${WORKER}" worker)
string(REPLACE "'@BUILD_ID@'" "'${build_id}'" worker "${worker}")
string(REPLACE "[/* @SITE_FILES@ */]" "[${precache}\n]" worker "${worker}")
if(NOT worker MATCHES "'${build_id}'" OR NOT worker MATCHES "'index.html',")
  message(FATAL_ERROR "site.cmake: ${WORKER} has no place for the build id and the file list")
endif()
get_filename_component(worker_name "${WORKER}" NAME)
file(WRITE "${new}/${worker_name}" "${worker}")
file(WRITE "${new}/build-id.txt" "${build_id}\n")

# Precompressed siblings for what compresses, kept only where they are smaller.
file(GLOB served RELATIVE "${new}" "${new}/*")
foreach(name IN LISTS served)
  if(NOT name MATCHES "\\.(html|js|css|json|webmanifest|wasm|svg|ttf|otf|txt)$")
    continue()
  endif()
  file(SIZE "${new}/${name}" raw)
  execute_process(COMMAND gzip -9 -n -k -f "${new}/${name}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "site.cmake: gzip failed on ${name}")
  endif()
  set(siblings gz)
  if(BROTLI)
    execute_process(COMMAND "${BROTLI}" -q 11 -k -f "${new}/${name}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "site.cmake: brotli failed on ${name}")
    endif()
    list(APPEND siblings br)
  endif()
  foreach(suffix IN LISTS siblings)
    file(SIZE "${new}/${name}.${suffix}" packed)
    if(NOT packed LESS raw)
      file(REMOVE "${new}/${name}.${suffix}")
    else()
      # The server takes a sibling only when it is not older than its file; brotli keeps the
      # file's time in whole seconds only.
      file(TOUCH_NOCREATE "${new}/${name}.${suffix}")
    endif()
  endforeach()
endforeach()

file(REMOVE_RECURSE "${SITE}.old")
if(EXISTS "${SITE}")
  file(RENAME "${SITE}" "${SITE}.old")
endif()
file(RENAME "${new}" "${SITE}")
file(REMOVE_RECURSE "${SITE}.old")
message(STATUS "web site ${build_id}: ${SITE}")
