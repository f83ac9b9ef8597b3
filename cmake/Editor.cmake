# The editor's test suite and the tool that draws its pictures for the documentation.

# Linux only: it keeps the user's settings out of the pictures through XDG_CONFIG_HOME.
if (NOT WIN32)
    add_executable (vantrel-screenshots tools/screenshots/Screenshots.cpp)
    vantrel_strict_warnings (tools/screenshots/Screenshots.cpp)
    target_link_libraries (vantrel-screenshots PRIVATE VantrelPlugin)
endif()

if (BUILD_TESTING)
    vantrel_add_test (EditorTests
        tests/DarkModeTest.cpp
        tests/EditorLayoutTest.cpp
        tests/LogoMenuTest.cpp
        tests/PopupMenuDrawingTest.cpp
        tests/PresetSelectionTest.cpp
        tests/SettingsFileTest.cpp
        tests/SliderAttachmentTest.cpp
        tests/SliderLayoutTest.cpp
        tests/helpers/EditorFixture.h
        tests/helpers/SettingsSandbox.h
        tests/helpers/SettingsSandbox.cpp)
endif()
