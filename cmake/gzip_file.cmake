# cmake -DGZIP=... -DINPUT=... -DOUTPUT=... -P gzip_file.cmake
# INPUT gzipped at the best compression into OUTPUT, with neither the name nor
# the time in the header: the same bytes from every build.
execute_process(COMMAND ${GZIP} -9 -n -c ${INPUT} OUTPUT_FILE ${OUTPUT}.part RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT}.part)
  message(FATAL_ERROR "gzip could not compress ${INPUT}: ${status}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
