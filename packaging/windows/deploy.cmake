# The folder a Windows user runs Korvane from (make windows leaves it in build-windows/Korvane):
# korvane.exe, the Qt plugins it loads at run time, and every DLL these import that Windows itself
# does not have, found by walking their import tables (runtime_dlls.cmake; CMake's own walk does not
# work in a cross build). A stripped install strips the DLLs too. korvane-guard.exe, which hangs up
# a line that Korvane leaves up, is started from Korvane's own folder.
install(TARGETS korvane korvane-guard RUNTIME DESTINATION .)

# Qt looks for its plugins in folders beside the program, by kind: the windows platform, without
# which no window opens, and the style that draws native Windows controls, which Qt 6.7 made one
# plugin with its Windows 11 style. Each is asked for by name: a Qt that leaves its plugins out of
# find_package(Qt6) by default, as Debian's has done since 6.8 (QT_SKIP_AUTO_PLUGIN_INCLUSION),
# defines no target for them otherwise.
if(Qt6Widgets_VERSION VERSION_LESS 6.7)
    set(windows_style QWindowsVistaStylePlugin)
else()
    set(windows_style QModernWindowsStylePlugin)
endif()
foreach(plugin platforms:Gui:QWindowsIntegrationPlugin styles:Widgets:${windows_style})
    string(REPLACE ":" ";" plugin ${plugin})
    list(GET plugin 0 kind)
    list(GET plugin 1 module)
    list(GET plugin 2 target)
    find_package(Qt6${target} REQUIRED CONFIG PATHS ${Qt6${module}_DIR} NO_DEFAULT_PATH)
    install(FILES $<TARGET_FILE:Qt6::${target}> DESTINATION ${kind})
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
    set(FOLDER \"\${CMAKE_INSTALL_PREFIX}\")
    set(SEARCH \"${dll_folders}\")
    set(OBJDUMP \"${CMAKE_OBJDUMP}\")
    set(STRIP)
    if(CMAKE_INSTALL_DO_STRIP)
        set(STRIP \"${CMAKE_STRIP}\")
    endif()
    include(\"${CMAKE_CURRENT_SOURCE_DIR}/windows/runtime_dlls.cmake\")
")

# The licence, under a name Windows opens; the installer shows it too.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
