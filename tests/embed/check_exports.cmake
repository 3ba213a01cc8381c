# The shared library's dynamic interface: the defined dynamic symbols are
# exactly the prefixed entry points of the public header, and the soname is
# libtarvo.so.2.  Usage: cmake -DLIBRARY=<path of libtarvo.so> -P check_exports.cmake
cmake_minimum_required(VERSION 3.20)
set(required tarvo_regcomp tarvo_regexec tarvo_regfree tarvo_regparse tarvo_regtstring
             tarvo_regfreesub)
set(optional tarvo_regcompmsg)

execute_process(COMMAND nm -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE nm_out RESULT_VARIABLE nm_rc)
if(NOT nm_rc EQUAL 0)
  message(FATAL_ERROR "nm -D failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${nm_out}")
set(found "")
foreach(line ${lines})
  # "<address> <type> <name>[@version]"
  if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] ([^@ ]+)")
    list(APPEND found ${CMAKE_MATCH_1})
  endif()
endforeach()

set(bad "")
foreach(name ${found})
  if(NOT name IN_LIST required AND NOT name IN_LIST optional)
    list(APPEND bad ${name})
  endif()
endforeach()
foreach(name ${required})
  if(NOT name IN_LIST found)
    message(SEND_ERROR "entry point not exported: ${name}")
  endif()
endforeach()
if(bad)
  list(LENGTH bad nbad)
  list(SUBLIST bad 0 20 shown)
  message(SEND_ERROR "${nbad} symbols exported besides the entry points, such as: ${shown}")
endif()

execute_process(COMMAND readelf -d ${LIBRARY} OUTPUT_VARIABLE dyn RESULT_VARIABLE dyn_rc)
if(NOT dyn_rc EQUAL 0 OR NOT dyn MATCHES "Library soname: \\[libtarvo\\.so\\.2\\]")
  message(SEND_ERROR "soname is not libtarvo.so.2")
endif()
