#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qdk::host
{

// A plug-in instance loaded from a bundle on disk, with what its format said
// about it when the bundle was scanned.
struct LoadedPlugin
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::PluginDescription description;
    juce::File bundle;
};

// Loads VST3 and LV2 bundles through JUCE's plug-in hosting. Must be used on the
// message thread; it must outlive the instances it loads.
class PluginHost
{
public:
    PluginHost();

    // Loads the first plug-in in the bundle. On failure the result is empty and
    // error holds one line saying why.
    LoadedPlugin load (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error);

private:
    juce::AudioPluginFormatManager formats;

    JUCE_DECLARE_NON_COPYABLE (PluginHost)
};

// Formats hand parameter values set through the instance's parameters to the
// plug-in itself only while it processes; this prepares the instance, runs one
// empty block and releases it again, so the plug-in holds the values (in its
// saved state too) before it is prepared for real. LV2 control ports (its
// bypass) are set back to their defaults by each preparation, so they must be
// set again after it. The LV2 host also makes a new plug-in instance in each
// preparation, which prepares itself with its defaults before it is given its
// state: its parameters glide from the defaults once it processes.
void deliverParameterChanges (juce::AudioPluginInstance& instance, double sampleRate, int blockSize);

} // namespace qdk::host
