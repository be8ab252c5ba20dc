#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qdk::host
{

// A value for one of the instance's parameters, normalised as the host hands it over.
struct ParameterChange
{
    juce::AudioProcessorParameter* parameter = nullptr;
    float value = 0.0f;

    // Hands the value over as a host's automation does; the format passes it
    // to the plug-in with its next block.
    void apply() const;
};

// Reads "ID=VALUE": the value in the parameter's own range (for DELAY_TIME,
// milliseconds), or for a choice its index or its text. The IDs are the
// plug-in's own, index for index with the instance's parameters. Fails with
// one line on an unknown ID or an unusable value.
juce::Result parseParameterChange (juce::AudioPluginInstance& instance, const juce::StringArray& ids,
                                   const juce::String& assignment, ParameterChange& change);

// Sets one parameter from "ID=VALUE", as parseParameterChange reads it.
juce::Result setParameterFromText (juce::AudioPluginInstance& instance, const juce::StringArray& ids, const juce::String& assignment);

// Reads a whole decimal number; nothing but blanks may surround it.
std::optional<double> parseNumber (const juce::String& text);

bool isWholeNumber (double value);

} // namespace qdk::host
