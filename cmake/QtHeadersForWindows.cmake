# For the Windows cross check only (scripts/windows-cross-check.sh): Debian's Qt 6 stands in for
# Qt for Windows, which no Debian package holds. Its headers are platform-neutral and compile for
# Windows; its libraries are Linux ones and cannot be linked. Handed to CMake as
#   -DCMAKE_PROJECT_TOP_LEVEL_INCLUDES=cmake/QtHeadersForWindows.cmake
# it finds Qt as usual, then gives each Qt library an empty import library, so that the build
# generates and the final link names every Qt symbol unresolved (the check tells those apart
# from all others).
if(NOT CMAKE_CROSSCOMPILING OR NOT CMAKE_SYSTEM_NAME STREQUAL "Windows")
    message(FATAL_ERROR "QtHeadersForWindows.cmake is for a Windows cross build")
endif()

set(_sv_absent_qt_lib ${CMAKE_BINARY_DIR}/qt-headers-only/libQt6Absent.a)
# An archive with no members: it links, and resolves nothing.
file(WRITE ${_sv_absent_qt_lib} "!<arch>\n")

function(_sv_qt_headers_only)
    get_property(targets DIRECTORY PROPERTY IMPORTED_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(target MATCHES "^Qt6::" AND type STREQUAL "SHARED_LIBRARY")
            get_target_property(configs ${target} IMPORTED_CONFIGURATIONS)
            set_target_properties(${target} PROPERTIES IMPORTED_IMPLIB ${_sv_absent_qt_lib})
            foreach(config IN LISTS configs)
                set_target_properties(${target} PROPERTIES
                    IMPORTED_IMPLIB_${config} ${_sv_absent_qt_lib})
            endforeach()
        endif()
    endforeach()
endfunction()

# A macro: find_package's results must reach the caller's scope.
macro(_sv_find_qt_headers_only method package)
    find_package(${package} ${ARGN} BYPASS_PROVIDER)
    if("${package}" STREQUAL "Qt6" AND Qt6_FOUND)
        _sv_qt_headers_only()
    endif()
endmacro()

cmake_language(SET_DEPENDENCY_PROVIDER _sv_find_qt_headers_only SUPPORTED_METHODS FIND_PACKAGE)
