# Tests that need the display to themselves run alone under ctest -j: the idle tests count every
# wake-up of their process, and another test's windows wake the framework's display connection;
# the CLAP repaint test reads its window's pixels back, which another test's window may cover.
# Set after discovery, which names the tests only when ctest runs.
if (NOT BUILD_TESTING)
    return()
endif()

set (_serial_properties "${CMAKE_CURRENT_BINARY_DIR}/SerialTestProperties.cmake")
file (WRITE "${_serial_properties}" [=[
# The names each program's discovery listed; a build without a suite lists none of its tests.
set (discovered ${Vst3HostTests_TESTS} ${AaxHostTests_TESTS} ${ClapHostTests_TESTS} ${Lv2HostTests_TESTS})
foreach (name
        "Vst3IdleTest.AnActivatedInstanceWithoutEditorLetsTheProcessSleep"
        "AaxIdleTest.APreparedInstanceWithoutEditorLetsTheProcessSleep"
        "RunLoops/ClapAtRest.TheHostAndTheModulesLoopsSleepBetweenMessages/descriptors"
        "RunLoops/ClapAtRest.TheHostAndTheModulesLoopsSleepBetweenMessages/timers"
        "RunLoops/ClapAtRest.TheHostAndTheModulesLoopsSleepBetweenMessages/none"
        "Lv2AtRest.AnInstanceBetweenBlocksLetsTheProcessSleepAndStillTakesChanges"
        "RunLoops/ClapEditorEmbedding.RepaintsToFollowADelayTheHostSets/descriptors"
        "RunLoops/ClapEditorEmbedding.RepaintsToFollowADelayTheHostSets/timers"
        "RunLoops/ClapEditorEmbedding.RepaintsToFollowADelayTheHostSets/none")
    list (FIND discovered "${name}" index)
    if (NOT index EQUAL -1)
        set_tests_properties ("${name}" PROPERTIES RUN_SERIAL TRUE)
    endif()
endforeach()
]=])
set_property (DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_serial_properties}")
