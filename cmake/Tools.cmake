# Command-line tools; each links the one plug-in library.

add_executable (vantrel-inspect
    tools/inspect/Inspect.cpp
    tools/inspect/Inspect.h
    tools/inspect/Vst3View.cpp)
vantrel_strict_warnings (tools/inspect/Inspect.cpp tools/inspect/Vst3View.cpp)
target_link_libraries (vantrel-inspect PRIVATE VantrelPlugin)
