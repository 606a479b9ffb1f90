# cmake -DINPUT=FILE -DOUTPUT=FILE.gz [-DFILTER=PROGRAM] -P compressed.cmake: FILE, passed through
# PROGRAM when one is given, compressed the way Debian wants documentation: gzip -9 without the
# name and time stamp, so that every build makes the same bytes.
find_program(GZIP gzip REQUIRED)
set(commands)
if(FILTER)
    list(APPEND commands COMMAND ${FILTER})
endif()
list(APPEND commands COMMAND ${GZIP} -9n)
# Into a temporary file first, so that a failed run leaves no output the build takes as done.
execute_process(${commands} INPUT_FILE ${INPUT} OUTPUT_FILE ${OUTPUT}.part
                RESULTS_VARIABLE results)
foreach(result IN LISTS results)
    if(NOT result EQUAL 0)
        file(REMOVE ${OUTPUT}.part)
        message(FATAL_ERROR "making ${OUTPUT} from ${INPUT} failed: ${results}")
    endif()
endforeach()
file(RENAME ${OUTPUT}.part ${OUTPUT})
