# QDK_SANITIZE=address,undefined or QDK_SANITIZE=thread instruments every target
# of the build, JUCE included, so a report can point into any layer.
set(QDK_SANITIZE "" CACHE STRING "Sanitizers to build with (address,undefined or thread)")
if(QDK_SANITIZE)
    add_compile_options(-fsanitize=${QDK_SANITIZE} -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${QDK_SANITIZE})
    if(QDK_SANITIZE MATCHES "undefined")
        add_compile_options(-fno-sanitize-recover=undefined)
    endif()
endif()
