# The six embedded files, compiled in by the framework's resource generator.

juce_add_binary_data (VantrelResources
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES
        "${PROJECT_SOURCE_DIR}/resources/Orrisby Logo Vector with gradient transparency (black version).svg"
        "${PROJECT_SOURCE_DIR}/resources/Orrisby Logo Vector with gradient transparency (white version).svg"
        ${PROJECT_SOURCE_DIR}/resources/Moon_Logo.png
        ${PROJECT_SOURCE_DIR}/resources/Sun_Logo.png
        ${PROJECT_SOURCE_DIR}/resources/Roboto-Medium.ttf
        "${PROJECT_SOURCE_DIR}/resources/BebasNeue Bold.otf")

# Linked into shared modules, and must not export its arrays from them.
set_target_properties (VantrelResources PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN TRUE)
