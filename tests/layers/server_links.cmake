# cmake -DNM=<nm> -DPROGRAM=<velunor-server> -P server_links.cmake
# Fails when the server program holds a symbol of the game folders, of the engine's frame loop
# and objects, of the HTTP client or of libcurl: the server links the record rules and platform
# helpers only.
execute_process(COMMAND "${NM}" -C "${PROGRAM}" OUTPUT_VARIABLE symbols RESULT_VARIABLE failed
  ERROR_VARIABLE why)
if(failed)
  message(FATAL_ERROR "${NM} cannot read ${PROGRAM}: ${why}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(forbidden "KRO_|VLN|DUX|GameSystem|AdManager|Velunor::|platform::(Engine|GameObject|Component|PlayerPrefs|Http|Routine)|curl_")
set(found "")
foreach(line IN LISTS lines)
  if(line MATCHES "${forbidden}")
    string(APPEND found "\n  ${line}")
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "velunor-server holds what it must not link:${found}")
endif()
message(STATUS "velunor-server: no game, frame-loop or HTTP-client symbols")
