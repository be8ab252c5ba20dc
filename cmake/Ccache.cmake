# Uses ccache when it is installed: JUCE's modules are compiled by several
# targets and build folders, and a warm cache makes those builds cheap.
find_program(QDK_CCACHE ccache)
if(QDK_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER "${QDK_CCACHE}" CACHE STRING "")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${QDK_CCACHE}" CACHE STRING "")
endif()
