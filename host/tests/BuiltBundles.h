#pragma once

#include "lib/PluginHost.h"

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

} // namespace qdk::host::testing
