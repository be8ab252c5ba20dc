#pragma once

#include <juce_core/juce_core.h>

namespace qdk::host
{

// Runs one quorvane-host command ("describe" or "render") with the arguments
// that follow the program name. Output goes to stdout, progress and errors to
// stderr; an error is one line and gives a non-zero result.
int runCommandLine (const juce::StringArray& arguments, const juce::File& defaultPlugin);

} // namespace qdk::host
