#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace qdk::host
{

// One of the channel formats an AAX host offers a plug-in for its main buses.
struct StemFormat
{
    const char* name;
    juce::AudioChannelSet channels;
};

// Every stem format JUCE's AAX client tries when it registers a plug-in, in the
// client's order and with the channel set it maps each one to. The client
// registers one component for every (input, output) pair the plug-in accepts.
const std::vector<StemFormat>& aaxStemFormats();

// The name of a channel set as an AAX stem format, or JUCE's description of it
// when no stem format matches.
juce::String stemFormatName (const juce::AudioChannelSet& channels);

} // namespace qdk::host
