# Command-line tools; each links the one plug-in library.

add_executable (vantrel-inspect
    tools/hostview/Main.cpp
    tools/hostview/HostView.h
    tools/hostview/Vst3View.cpp)
vantrel_strict_warnings (tools/hostview/Main.cpp tools/hostview/Vst3View.cpp)
target_link_libraries (vantrel-inspect PRIVATE VantrelPlugin)
