/*
 * Command-line entry point: starts the framework's GUI-side runtime, turns argv into a string
 * array and passes it to runCommandLine, whose result becomes the exit code. The default plug-in
 * is the named bundle in the executable's folder.
 */
#include "lib/CommandLine.h"

#include <juce_events/juce_events.h>

#ifndef QDK_DEFAULT_PLUGIN_FROM_TOOL
 #define QDK_DEFAULT_PLUGIN_FROM_TOOL "QuorvaneDriftkiln.vst3"
#endif

int main (int argc, char** argv)
{
    // Plug-in hosting needs a message manager; this thread becomes the message thread.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;

    // Index 0 is the program's own path, so the arguments start at 1.
    for (auto i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const auto defaultPlugin = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                   .getParentDirectory()
                                   .getChildFile (QDK_DEFAULT_PLUGIN_FROM_TOOL);

    return qdk::host::runCommandLine (arguments, defaultPlugin);
}
