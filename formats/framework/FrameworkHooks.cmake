# vantrel_waiting_message_thread (<module target> <framework client source>): the framework's
# Linux plug-in message thread, compiled into that module from that client source, waits for
# work instead of polling (formats/framework/WaitingMessageThread.h says how). Elsewhere a no-op.
function (vantrel_waiting_message_thread target clientSource)
    if (NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
        return()
    endif()

    set (header "${PROJECT_SOURCE_DIR}/formats/framework/WaitingMessageThread.h")
    set (source "${PROJECT_SOURCE_DIR}/formats/framework/WaitingMessageThread.cpp")

    target_sources (${target} PRIVATE "${source}")
    vantrel_strict_warnings ("${source}")
    set_property (SOURCE "${clientSource}" TARGET_DIRECTORY ${target}
        APPEND PROPERTY COMPILE_OPTIONS -include "${header}")
    set_property (SOURCE "${clientSource}" TARGET_DIRECTORY ${target}
        APPEND PROPERTY OBJECT_DEPENDS "${header}")
endfunction()
