# JUCE comes from the Debian source tree that scripts/fetch-juce.sh unpacks.
set(QDK_JUCE_DIR "${CMAKE_SOURCE_DIR}/.deps/juce" CACHE PATH "JUCE source tree")
if(NOT EXISTS "${QDK_JUCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "No JUCE tree at ${QDK_JUCE_DIR}: run scripts/setup.sh first")
endif()
add_subdirectory("${QDK_JUCE_DIR}" juce EXCLUDE_FROM_ALL)

# Definitions every JUCE target of this project shares. Debian's tree strips the
# bundled curl, web browser, FLAC and Ogg code, so those features stay off.
set(QDK_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

# Gives the consumers of a static target the include paths and definitions of
# the JUCE modules it compiles, without their sources.
function(qdk_expose_module_headers target)
    foreach(module IN LISTS ARGN)
        target_include_directories(${target} INTERFACE $<TARGET_PROPERTY:${module},INTERFACE_INCLUDE_DIRECTORIES>)
        target_compile_definitions(${target} INTERFACE $<TARGET_PROPERTY:${module},INTERFACE_COMPILE_DEFINITIONS>)
        target_compile_options(${target} INTERFACE $<TARGET_PROPERTY:${module},INTERFACE_COMPILE_OPTIONS>)
    endforeach()
endfunction()
