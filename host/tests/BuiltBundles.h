#pragma once

#include "lib/ParameterSetting.h"
#include "lib/PluginHost.h"
#include "lib/PluginSurvey.h"

#include <gtest/gtest.h>

// The bundles of this build, as a host finds them on disk.
namespace qdk::host::testing
{

inline juce::File vst3Bundle() { return juce::File (QDK_TEST_VST3_BUNDLE); }
inline juce::File lv2Bundle() { return juce::File (QDK_TEST_LV2_BUNDLE); }

inline LoadedPlugin loadBundle (PluginHost& host, const juce::File& bundle, double sampleRate = 48000.0, int blockSize = 512)
{
    juce::String error;
    auto loaded = host.load (bundle, sampleRate, blockSize, error);
    EXPECT_NE (loaded.instance, nullptr) << error;
    return loaded;
}

// The saved state of a new instance given the settings, through the bundle's format.
inline juce::MemoryBlock stateSavedWith (const juce::File& bundle, const juce::StringArray& settings = {})
{
    PluginHost host;
    auto loaded = loadBundle (host, bundle);
    juce::MemoryBlock state;

    if (loaded.instance != nullptr)
    {
        const auto ids = pluginParameterIds (loaded);

        for (const auto& setting : settings)
            EXPECT_TRUE (setParameterFromText (*loaded.instance, ids, setting).wasOk()) << setting;

        deliverParameterChanges (*loaded.instance, 48000.0, 512);
        loaded.instance->getStateInformation (state);
    }

    return state;
}

} // namespace qdk::host::testing
