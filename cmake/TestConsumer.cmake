# Installs the built tree into a fresh prefix, then configures, builds and runs
# the consumer project against it; last, configures a project that holds the
# tree as a subproject. Run with -P; needs BUILD_DIR, SOURCE_DIR, WORK_DIR and
# GENERATOR.
set(prefix ${WORK_DIR}/prefix)
set(build ${WORK_DIR}/build)
file(REMOVE_RECURSE ${WORK_DIR})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
file(GLOB libraries ${prefix}/lib*/libcorvane.so.* ${prefix}/lib*/*/libcorvane.so.*)
if(NOT libraries)
  message(FATAL_ERROR "no versioned libcorvane.so in ${prefix}")
endif()
file(GLOB_RECURSE pc_files ${prefix}/corvane.pc)
get_filename_component(pc_dir "${pc_files}" DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/consumer -B ${build} -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${build})
run(${build}/consumer_cmake)
run(${build}/consumer_cxx)
run(${build}/consumer_pkgconfig)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/subproject -B ${WORK_DIR}/subproject -G ${GENERATOR}
    -DCORVANE_SOURCE_DIR=${SOURCE_DIR})
