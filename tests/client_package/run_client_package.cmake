# cmake -P script: build a release tree, install it, build the outside client, register, run.
foreach(var SOURCE_DIR WORK_DIR CLIENT_SOURCE TEST_SUPPORT_DIR GENERATOR C_COMPILER CXX_COMPILER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

# The release tree is kept between runs (it only rebuilds what changed); everything it installs
# and everything built from the installation is made anew.
set(release ${WORK_DIR}/release)
set(prefix ${WORK_DIR}/prefix)
set(registry ${WORK_DIR}/registry)
set(client ${WORK_DIR}/client)
file(REMOVE_RECURSE ${prefix} ${registry} ${client})

function(run step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "${step}:\n${out}${err}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${step} failed (${status})")
  endif()
endfunction()

# Only what the release settings and the compilers say: none of the calling build's flags.
run("configure release" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${release} -G ${GENERATOR}
    -C ${SOURCE_DIR}/cmake/release.cmake
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
run("build release" ${CMAKE_COMMAND} --build ${release})
run("install" ${CMAKE_COMMAND} --install ${release} --prefix ${prefix})

run("configure client" ${CMAKE_COMMAND} -S ${CLIENT_SOURCE} -B ${client} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${prefix} -DTEST_SUPPORT_DIR=${TEST_SUPPORT_DIR})
run("build client" ${CMAKE_COMMAND} --build ${client})

file(GLOB module ${prefix}/lib*/TintraSrvr.so)
if(NOT module)
  message(FATAL_ERROR "the installation has no TintraSrvr.so")
endif()
run("register" ${CMAKE_COMMAND} -E env TINTRA_REGISTRY=${registry} ${prefix}/bin/tintra-regsvr ${module})
run("client" ${CMAKE_COMMAND} -E env TINTRA_REGISTRY=${registry} ${client}/tintra_client_check)
