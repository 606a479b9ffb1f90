# Tests of the installed program, its desktop files, the Debian package and the Windows
# resource. Each works in a scratch folder of its own and cleans up, so they can run in parallel.
set(packaging_tests ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(icon_sources ${PROJECT_SOURCE_DIR}/main_window/icons)

set(installed_programs korvane)
if(TARGET korvane-sim)
    list(APPEND installed_programs korvane-sim)
endif()

add_test(NAME packaging_installed_files
    COMMAND ${packaging_tests}/installed_files.sh ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR}
            ${PROJECT_VERSION} ${installed_programs})
add_test(NAME packaging_installed_window
    COMMAND ${packaging_tests}/installed_window.sh ${CMAKE_BINARY_DIR})
add_test(NAME packaging_deb
    COMMAND ${packaging_tests}/deb_package.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
add_test(NAME packaging_lintian
    COMMAND ${packaging_tests}/deb_lintian.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION}
            ${KORVANE_HARDENING})
add_test(NAME packaging_windows_icon
    COMMAND python3 -B ${packaging_tests}/check_ico.py ${CMAKE_BINARY_DIR}/packaging/korvane.ico
            16:${icon_sources}/korvane-16.xpm 32:${icon_sources}/korvane-32.xpm)
add_test(NAME packaging_windows_resource
    COMMAND ${packaging_tests}/windows_resource.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}
            ${PROJECT_VERSION})

set_tests_properties(packaging_installed_files packaging_installed_window packaging_deb
                     packaging_lintian packaging_windows_icon packaging_windows_resource
    PROPERTIES LABELS packaging TIMEOUT 60 SKIP_RETURN_CODE 77)
# lintian takes its time to start.
set_tests_properties(packaging_lintian PROPERTIES TIMEOUT 180)
