# Debian's hardening flags (fortified libc calls, stack protector, read-only relocations bound at
# start, PIE) for every target, so that the programs the tests run are the ones packaged. Only
# the hardening: optimisation and debug information stay with CMAKE_BUILD_TYPE.
# The sanitizer and fuzzer builds bring their own instrumentation and stay without.
#
# MinGW's linker refuses dpkg-buildflags' -z options, so a Windows build takes the same protections
# in the flags MinGW knows: fortified calls and the stack protector (both from libssp, whose DLL
# then ships beside korvane.exe), and an image Windows loads at a random address (ASLR, 64-bit
# entropy) with data pages not executable (DEP).
if(MINGW)
    option(KORVANE_HARDENING "Build with MinGW's hardening flags" ON)
    if(KORVANE_HARDENING)
        set(flags_compile -D_FORTIFY_SOURCE=2 -fstack-protector-strong)
        set(flags_link -fstack-protector-strong -Wl,--dynamicbase -Wl,--nxcompat
                       -Wl,--high-entropy-va)
        add_compile_options(${flags_compile})
        add_link_options(${flags_link})
        list(JOIN flags_compile " " compile)
        list(JOIN flags_link " " link)
        message(STATUS "Hardening: ${compile} ${link}")
    endif()
    return()
endif()

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS AND NOT KORVANE_SANITIZE AND NOT KORVANE_FUZZ)
    set(hardening_default ON)
else()
    set(hardening_default OFF)
endif()
option(KORVANE_HARDENING "Build with the hardening flags of dpkg-buildflags" ${hardening_default})
if(NOT KORVANE_HARDENING)
    return()
endif()
if(NOT DPKG_BUILDFLAGS)
    message(FATAL_ERROR "KORVANE_HARDENING needs dpkg-buildflags (package dpkg-dev)")
endif()

foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env
                            "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-all"
                            "DEB_CXXFLAGS_MAINT_STRIP=-g -O2" ${DPKG_BUILDFLAGS} --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags_${kind} UNIX_COMMAND "${flags}")
endforeach()
add_compile_options(${flags_CPPFLAGS} ${flags_CXXFLAGS})
add_link_options(${flags_LDFLAGS})
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()
list(JOIN flags_CPPFLAGS " " cppflags)
list(JOIN flags_CXXFLAGS " " cxxflags)
list(JOIN flags_LDFLAGS " " ldflags)
message(STATUS "Hardening: ${cppflags} ${cxxflags} ${ldflags} -pie")
