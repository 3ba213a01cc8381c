# Installs the build tree into WORK_DIR/prefix, checks the installed files,
# then builds and runs the two consumers against that prefix.
cmake_minimum_required(VERSION 3.20)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " cmd "${ARGN}")
    message(FATAL_ERROR "failed (${rc}): ${cmd}\n${out}\n${err}")
  endif()
  set(run_out "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

if(CONFIG)
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --config ${CONFIG})
else()
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
endif()

# The library directory is whatever GNUInstallDirs chose: find tarvo.pc.
file(GLOB_RECURSE pc_files ${prefix}/*/tarvo.pc)
list(LENGTH pc_files npc)
if(NOT npc EQUAL 1)
  message(FATAL_ERROR "expected one installed tarvo.pc, found: ${pc_files}")
endif()
get_filename_component(pc_dir ${pc_files} DIRECTORY)
get_filename_component(libdir ${pc_dir} DIRECTORY)
foreach(f
    ${prefix}/include/tarvo/regex.h
    ${libdir}/libtarvo.so
    ${libdir}/libtarvo.so.2
    ${libdir}/libtarvo.so.2.1.1
    ${libdir}/libtarvo.a
    ${libdir}/cmake/tarvo/tarvo-config.cmake
    ${libdir}/cmake/tarvo/tarvo-config-version.cmake)
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

# C, through pkg-config, with the strictest flags of a C99 program.
find_program(PKG_CONFIG NAMES pkg-config pkgconf)
if(NOT PKG_CONFIG)
  message(FATAL_ERROR "pkg-config is not installed")
endif()
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
run(${PKG_CONFIG} --cflags tarvo)
string(STRIP "${run_out}" cflags)
run(${PKG_CONFIG} --libs tarvo)
string(STRIP "${run_out}" libs)
run(${PKG_CONFIG} --modversion tarvo)
string(STRIP "${run_out}" version)
if(NOT version STREQUAL "2.1.1")
  message(FATAL_ERROR "pkg-config reports version '${version}'")
endif()
separate_arguments(cflags UNIX_COMMAND "${cflags}")
separate_arguments(libs UNIX_COMMAND "${libs}")
separate_arguments(extra UNIX_COMMAND "${EXTRA_FLAGS}")
run(${C_COMPILER} -std=c99 -pedantic -Wall -Wextra -Werror ${extra} ${cflags}
    ${SOURCE_DIR}/consumer.c -o ${WORK_DIR}/consumer_c ${libs} -Wl,-rpath,${libdir})
run(${WORK_DIR}/consumer_c)

# C++, through the CMake package: the shared and the static library.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/consumer_cxx -B ${WORK_DIR}/consumer_cxx
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS=${EXTRA_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer_cxx)
run(${WORK_DIR}/consumer_cxx/consumer_shared)
run(${WORK_DIR}/consumer_cxx/consumer_static)

# The shared consumer loads the installed library, not the build tree's.
run(ldd ${WORK_DIR}/consumer_cxx/consumer_shared)
string(FIND "${run_out}" "${libdir}/libtarvo.so.2" at)
if(at EQUAL -1)
  message(FATAL_ERROR "consumer_shared does not load ${libdir}/libtarvo.so.2:\n${run_out}")
endif()
