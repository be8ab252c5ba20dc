#pragma once

#include <juce_core/juce_core.h>

namespace qdk::host
{

// Each format's host side hands over a plug-in's state in a wrapping of its
// own: JUCE's VST3 hosting an XML document of the component's and the edit
// controller's states, its LV2 hosting a Turtle preset. A state saved through
// one format means nothing to the other.

// The format ("VST3" or "LV2") whose host side wrote the state; empty when it
// is neither's.
juce::String formatOfSavedState (const juce::MemoryBlock& state);

// Fails with one line unless the state was saved through the named format.
juce::Result checkStateFitsFormat (const juce::MemoryBlock& state, const juce::String& formatName);

} // namespace qdk::host
