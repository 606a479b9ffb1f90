# cmake -DINPUT=FILE -DOUTPUT=FILE.gz [-DFILTER=PROGRAM] [-DAFTER_TITLE=REQUESTS] -P compressed.cmake:
# FILE, passed through PROGRAM when one is given, with the roff REQUESTS (a list) put after the
# manual page's title line (.TH) when they are given, compressed the way Debian wants documentation: gzip -9
# without the name and time stamp, so that every build makes the same bytes.
find_program(GZIP gzip REQUIRED)

# Into temporary files first, so that a failed run leaves no output the build takes as done.
macro(run)
    execute_process(${ARGN} RESULTS_VARIABLE results)
    foreach(result IN LISTS results)
        if(NOT result EQUAL 0)
            file(REMOVE ${OUTPUT}.part ${OUTPUT}.text)
            message(FATAL_ERROR "making ${OUTPUT} from ${INPUT} failed: ${results}")
        endif()
    endforeach()
endmacro()

set(text ${INPUT})
if(FILTER OR DEFINED AFTER_TITLE)
    set(text ${OUTPUT}.text)
    if(FILTER)
        run(COMMAND ${FILTER} INPUT_FILE ${INPUT} OUTPUT_VARIABLE content)
    else()
        file(READ ${INPUT} content)
    endif()
    if(DEFINED AFTER_TITLE)
        list(JOIN AFTER_TITLE "\n" requests)
        string(REGEX REPLACE "(\n\\.TH [^\n]*\n)" "\\1${requests}\n" content "${content}")
    endif()
    file(WRITE ${text} "${content}")
endif()
run(COMMAND ${GZIP} -9n INPUT_FILE ${text} OUTPUT_FILE ${OUTPUT}.part)
file(REMOVE ${OUTPUT}.text)
file(RENAME ${OUTPUT}.part ${OUTPUT})
