# cmake -P script: install, build the outside client, register, run.
foreach(var BUILD_DIR WORK_DIR CLIENT_SOURCE GENERATOR CXX_COMPILER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
set(registry ${WORK_DIR}/registry)

function(run step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "${step}:\n${out}${err}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${step} failed (${status})")
  endif()
endfunction()

run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
run("configure client" ${CMAKE_COMMAND} -S ${CLIENT_SOURCE} -B ${WORK_DIR}/client -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${prefix}
    "-DCMAKE_CXX_FLAGS=${CLIENT_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${CLIENT_FLAGS}")
run("build client" ${CMAKE_COMMAND} --build ${WORK_DIR}/client)

file(GLOB module ${prefix}/lib*/TintraSrvr.so)
if(NOT module)
  message(FATAL_ERROR "the installation has no TintraSrvr.so")
endif()
run("register" ${CMAKE_COMMAND} -E env TINTRA_REGISTRY=${registry} ${prefix}/bin/tintra-regsvr ${module})
run("client" ${CMAKE_COMMAND} -E env TINTRA_REGISTRY=${registry} ${WORK_DIR}/client/tintra_client_check)
