# A packager configures with nothing but a build type: warnings must not be errors there, and
# the embedding tool (which once tripped GCC's -O3 -Wrestrict) must compile warning-free in Release.
# Run with -DSOURCE=<native> -DWORK=<scratch folder> -DDIST=<built front end>.
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${WORK}" -DCMAKE_BUILD_TYPE=Release
                        "-DLUMORA_DIST_DIR=${DIST}"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "Release configure failed: ${err}")
endif()
file(STRINGS "${WORK}/CMakeCache.txt" werror REGEX "^LUMORA_WERROR:")
if(NOT werror STREQUAL "LUMORA_WERROR:BOOL=OFF")
  message(FATAL_ERROR "warnings are errors by default: ${werror}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${WORK}" -DLUMORA_WERROR=ON OUTPUT_QUIET)
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK}" --target lumora_embed
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lumora_embed does not build warning-free in Release:\n${out}")
endif()
file(REMOVE_RECURSE "${WORK}")
