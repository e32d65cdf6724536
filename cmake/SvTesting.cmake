# sv_add_test(NAME SOURCES a.cpp ... LIBS lib ... [GUI] [SERIAL] [LABELS l ...])
# One QtTest executable, registered with CTest. Every test gets its own
# temporary home and XDG folders so nothing touches the real user's files.
function(sv_add_test name)
    cmake_parse_arguments(T "GUI;SERIAL" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
    target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND}
        -DTEST_EXE=$<TARGET_FILE:${name}>
        -DTEST_HOME=${CMAKE_CURRENT_BINARY_DIR}/home-${name}
        -P ${CMAKE_SOURCE_DIR}/cmake/SvRunTest.cmake)
    set(env "")
    if(T_GUI)
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
    if(T_SERIAL)
        set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
    endif()
    if(T_TIMEOUT)
        set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
    endif()
    if(T_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()
