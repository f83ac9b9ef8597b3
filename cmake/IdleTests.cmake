# The idle tests count every wake-up of their process, and a test drawing windows on the same
# display meanwhile wakes the framework's display connection: under ctest -j they run alone.
# Set after discovery, which names the tests only when ctest runs.
if (NOT BUILD_TESTING)
    return()
endif()

set (_idle_properties "${CMAKE_CURRENT_BINARY_DIR}/IdleTestProperties.cmake")
file (WRITE "${_idle_properties}" [=[
# The names each program's discovery listed; a build without a suite lists none of its tests.
set (discovered ${Vst3HostTests_TESTS} ${AaxHostTests_TESTS} ${ClapHostTests_TESTS} ${Lv2HostTests_TESTS})
foreach (name
        "Vst3IdleTest.AnActivatedInstanceWithoutEditorLetsTheProcessSleep"
        "AaxIdleTest.APreparedInstanceWithoutEditorLetsTheProcessSleep"
        "RunLoops/ClapAtRest.TheHostAndTheModulesLoopsSleepBetweenMessages/descriptors"
        "RunLoops/ClapAtRest.TheHostAndTheModulesLoopsSleepBetweenMessages/timers"
        "RunLoops/ClapAtRest.TheHostAndTheModulesLoopsSleepBetweenMessages/none"
        "Lv2AtRest.AnInstanceBetweenBlocksLetsTheProcessSleepAndStillTakesChanges")
    list (FIND discovered "${name}" index)
    if (NOT index EQUAL -1)
        set_tests_properties ("${name}" PROPERTIES RUN_SERIAL TRUE)
    endif()
endforeach()
]=])
set_property (DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_idle_properties}")
