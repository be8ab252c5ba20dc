// The shipped bundles under what a busy session does with them: many
// instances at once, some deleted without ever being prepared (as a host's
// scan does), the others prepared, processing side by side, bypassed, and
// handing their saved state to one another.

#include "BuiltBundles.h"

#include <cmath>

namespace qdk::host::testing
{
namespace
{
struct BundleCase
{
    const char* format;
    juce::File (*bundle)();
};

std::ostream& operator<< (std::ostream& os, const BundleCase& c) { return os << c.format; }

class StressedBundle : public ::testing::TestWithParam<BundleCase> {};

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

juce::Array<juce::AudioProcessorParameter*> pluginParameters (juce::AudioPluginInstance& instance)
{
    juce::Array<juce::AudioProcessorParameter*> parameters;

    for (auto* parameter : instance.getParameters())
        if (parameter != instance.getBypassParameter())
            parameters.add (parameter);

    return parameters;
}

// Processes one block of noise and tells whether every output sample is finite.
bool processNoise (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return false;

    return true;
}

TEST_P (StressedBundle, ManyInstancesProcessBypassAndTradeTheirStates)
{
    constexpr int numInstances = 8, numKept = 5, blocksEach = 40;
    PluginHost host;
    std::vector<LoadedPlugin> instances;

    for (int i = 0; i < numInstances; ++i)
    {
        instances.push_back (loadBundle (host, GetParam().bundle(), sampleRate, blockSize));
        ASSERT_NE (instances.back().instance, nullptr);
    }

    // A scan's instances: never prepared, deleted at once.
    instances.resize (numKept);

    // Each kept instance gets its own settings, then all of them run side by side.
    for (int i = 0; i < numKept; ++i)
    {
        auto& instance = *instances[(size_t) i].instance;
        const auto parameters = pluginParameters (instance);
        ASSERT_EQ (parameters.size(), 13);

        for (int p = 0; p < parameters.size(); ++p)
            parameters[p]->setValue ((float) ((i * 5 + p * 3) % 11) / 10.0f);

        deliverParameterChanges (instance, sampleRate, blockSize);
        instance.prepareToPlay (sampleRate, blockSize);
    }

    std::vector<juce::AudioBuffer<float>> buffers;
    for (auto& loaded : instances)
        buffers.emplace_back (juce::jmax (loaded.instance->getTotalNumInputChannels(), loaded.instance->getTotalNumOutputChannels()),
                              blockSize);

    juce::Random random (42);
    for (int block = 0; block < blocksEach; ++block)
        for (size_t i = 0; i < instances.size(); ++i)
            ASSERT_TRUE (processNoise (*instances[i].instance, buffers[i], random)) << "instance " << i << ", block " << block;

    // Bypassed, the input passes unchanged.
    for (size_t i = 0; i < instances.size(); ++i)
    {
        auto& instance = *instances[i].instance;
        auto* bypass = instance.getBypassParameter();
        ASSERT_NE (bypass, nullptr);
        bypass->setValue (1.0f);

        // The switch reaches the plug-in with the blocks that follow it.
        for (int round = 0; round < 2; ++round)
            ASSERT_TRUE (processNoise (instance, buffers[i], random));

        juce::AudioBuffer<float> input (buffers[i].getNumChannels(), blockSize);
        input.clear();
        for (int channel = 0; channel < instance.getTotalNumInputChannels(); ++channel)
            for (int s = 0; s < blockSize; ++s)
                input.setSample (channel, s, random.nextFloat() - 0.5f);

        auto block = input;
        juce::MidiBuffer midi;
        instance.processBlock (block, midi);

        for (int channel = 0; channel < instance.getTotalNumOutputChannels(); ++channel)
            for (int s = 0; s < blockSize; ++s)
                ASSERT_EQ (block.getSample (channel, s), input.getSample (juce::jmin (channel, instance.getTotalNumInputChannels() - 1), s))
                    << "instance " << i << ", channel " << channel << ", sample " << s;

        bypass->setValue (0.0f);
    }

    // Each hands its saved state to the next, which then saves exactly that
    // state. (The host's own view of the values can lag: LV2 hosts show the
    // value they set until the plug-in's port changes.)
    std::vector<juce::MemoryBlock> states (instances.size());
    for (size_t i = 0; i < instances.size(); ++i)
        instances[i].instance->getStateInformation (states[i]);

    for (size_t i = 0; i < instances.size(); ++i)
    {
        const auto nextIndex = (i + 1) % instances.size();
        auto& next = *instances[nextIndex].instance;
        ASSERT_NE (states[i], states[nextIndex]) << "instances " << i << " and " << nextIndex << " were set alike";

        next.setStateInformation (states[i].getData(), (int) states[i].getSize());
        ASSERT_TRUE (processNoise (next, buffers[nextIndex], random));

        juce::MemoryBlock saved;
        next.getStateInformation (saved);
        EXPECT_EQ (saved, states[i]) << "instance " << nextIndex << " given the state of instance " << i;
    }

    for (auto& loaded : instances)
        loaded.instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, StressedBundle,
                          ::testing::Values (BundleCase { "VST3", vst3Bundle }, BundleCase { "LV2", lv2Bundle }),
                          [] (const ::testing::TestParamInfo<BundleCase>& c) { return std::string (c.param.format); });
} // namespace
} // namespace qdk::host::testing
