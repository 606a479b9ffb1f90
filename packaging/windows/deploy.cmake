# The folder a Windows user runs Korvane from (make windows leaves it in build-windows/Korvane):
# korvane.exe, the Qt plugins it loads at run time, and every DLL these import that Windows itself
# does not have, found by walking their import tables. A stripped install strips the DLLs too.
# korvane-guard.exe, which hangs up a line that Korvane leaves up, is started from Korvane's
# own folder.
install(TARGETS korvane korvane-guard RUNTIME DESTINATION .)

# Qt looks for its plugins in folders beside the program, by kind: the windows platform, without
# which no window opens, and the style that draws native Windows controls.
set(plugins)
foreach(plugin platforms:QWindowsIntegrationPlugin styles:QWindowsVistaStylePlugin)
    string(REPLACE ":" ";" plugin ${plugin})
    list(GET plugin 0 kind)
    list(GET plugin 1 target)
    install(FILES $<TARGET_FILE:Qt6::${target}> DESTINATION ${kind})
    list(APPEND plugins "\${CMAKE_INSTALL_PREFIX}/${kind}/$<TARGET_FILE_NAME:Qt6::${target}>")
endforeach()

# Qt's DLLs, and MinGW's: its C++ runtime, its threads and, for the stack protector, libssp.
get_target_property(qt_core_location Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(qt_dlls ${qt_core_location} DIRECTORY)
set(dll_folders ${qt_dlls})
foreach(runtime libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                    OUTPUT_VARIABLE location OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
    get_filename_component(folder ${location} DIRECTORY)
    list(APPEND dll_folders ${folder})
endforeach()

install(CODE "
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND \"${CMAKE_OBJDUMP}\")
    file(GET_RUNTIME_DEPENDENCIES
        EXECUTABLES \"\${CMAKE_INSTALL_PREFIX}/$<TARGET_FILE_NAME:korvane>\"
        LIBRARIES ${plugins}
        DIRECTORIES ${dll_folders}
        RESOLVED_DEPENDENCIES_VAR dlls
        UNRESOLVED_DEPENDENCIES_VAR unresolved
        # Windows' own DLLs are left out by name: everything but Qt's and MinGW's.
        PRE_INCLUDE_REGEXES [[^[Qq]t6]] [[^lib(gcc_s|stdc\\+\\+|winpthread|ssp)]]
        PRE_EXCLUDE_REGEXES [[.*]])
    if(unresolved)
        message(FATAL_ERROR \"DLLs not found: \${unresolved}\")
    endif()
    foreach(dll IN LISTS dlls)
        file(INSTALL \${dll} DESTINATION \"\${CMAKE_INSTALL_PREFIX}\")
        get_filename_component(name \${dll} NAME)
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                \"\${CMAKE_INSTALL_PREFIX}/\${name}\" COMMAND_ERROR_IS_FATAL ANY)
        endif()
    endforeach()
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(plugin ${plugins})
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \${plugin}
                COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()
")

# The licence, under a name Windows opens; the installer shows it too.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
