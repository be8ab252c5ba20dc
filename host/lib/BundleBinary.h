#pragma once

#include <juce_core/juce_core.h>

namespace qdk::host
{

// The shared library of a VST3 or LV2 bundle folder: the one a VST3 keeps for
// Linux, or the one an LV2's manifest names. None (an empty path) when the
// bundle has no such place for one.
juce::File bundleBinary (const juce::File& bundle);

// Why loading the shared library would end this process, or nothing. A library
// built with AddressSanitizer needs the sanitizer's runtime loaded before any
// other library, and the runtime ends a process into which it comes later.
juce::String runtimeConflict (const juce::File& binary);

// Loads the shared library as the formats do, and unloads it again. Returns
// the loader's message when it cannot be loaded, or nothing when it can.
juce::String loaderError (const juce::File& binary);

} // namespace qdk::host
