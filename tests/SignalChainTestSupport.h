#pragma once

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Reaches the processor's private signal-chain state: the conditioners' noise
// must be seeded alike wherever two runs are compared, and preparation is
// checked on the smoothers and filters themselves.
struct SignalChainProbe
{
    using Processor = QuorvaneDriftkilnAudioProcessor;
    using Smoother = Processor::Smoother;

    static void seedNoise (Processor& processor, juce::int64 seed)
    {
        processor.conditioners[0].random.setSeed (seed);
        processor.conditioners[1].random.setSeed (seed + 1);
    }

    // The eight smoothed controls, then the master cut's two glides.
    static std::vector<const Smoother*> smoothers (const Processor& p)
    {
        return { &p.millSmoother, &p.rpmSmoother, &p.delayTimeSmoother, &p.delayFeedbackSmoother,
                 &p.masterMixSmoother, &p.grinderSmoother, &p.grinderWidenessSmoother, &p.millWidenessSmoother,
                 &p.superLowSmoother, &p.superHighSmoother };
    }

    static const Smoother& delayTime (const Processor& p)               { return p.delayTimeSmoother; }
    static const BiquadSection& masterCut (const Processor& p, int index) { return p.masterCutFilters[(size_t) index]; }
    static double sampleRate (const Processor& p)                        { return p.dspSampleRate; }
};

namespace chaintest
{
using Processor = QuorvaneDriftkilnAudioProcessor;

inline void setParameter (Processor& processor, const char* id, float value)
{
    auto* parameter = processor.parameterState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

using Settings = std::vector<std::pair<const char*, float>>;

inline void apply (Processor& processor, const Settings& settings)
{
    for (const auto& [id, value] : settings)
        setParameter (processor, id, value);
}

// A host transport that reports the tempo it is given, or a position without one.
struct TestPlayHead : public juce::AudioPlayHead
{
    explicit TestPlayHead (std::optional<double> tempo) : bpm (tempo) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;

        if (bpm.has_value())
            info.setBpm (*bpm);

        return info;
    }

    std::optional<double> bpm;
};

struct Layout
{
    int inputs, outputs;
    const char* name;
};

inline constexpr Layout monoToMono { 1, 1, "mono to mono" };
inline constexpr Layout monoToStereo { 1, 2, "mono to stereo" };
inline constexpr Layout stereoToStereo { 2, 2, "stereo to stereo" };

inline juce::AudioChannelSet channelSet (int channels)
{
    return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}

// Applies the settings (before preparation, so nothing glides from the first
// sample), seeds the noise and prepares: the processor starts as a new one would.
inline void startAfresh (Processor& processor, const Settings& settings = {},
                         double sampleRate = 48000.0, juce::int64 seed = 1234)
{
    apply (processor, settings);
    SignalChainProbe::seedNoise (processor, seed);
    processor.prepareToPlay (sampleRate, 512);
}

// A processor with the given layout, settings and seeded noise, prepared.
inline std::unique_ptr<Processor> makeProcessor (Layout layout, const Settings& settings = {},
                                                 double sampleRate = 48000.0, juce::int64 seed = 1234)
{
    auto processor = std::make_unique<Processor>();
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (channelSet (layout.inputs));
    buses.outputBuses.add (channelSet (layout.outputs));
    EXPECT_TRUE (processor->setBusesLayout (buses)) << layout.name;

    startAfresh (*processor, settings, sampleRate, seed);
    return processor;
}

// A block of no samples: the processor reads the parameters and designs the
// master cut, and advances nothing.
inline void processEmptyBlock (Processor& processor)
{
    juce::AudioBuffer<float> buffer (2, 0);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

// Music-like test input: two partials, a slow swell that drives peaks past
// the soft clip, and a different phase per channel.
inline std::vector<double> testSignal (int numSamples, int channel, double sampleRate = 48000.0)
{
    std::vector<double> signal ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = i / sampleRate;
        const auto swell = 0.6 + 0.5 * std::sin (juce::MathConstants<double>::twoPi * 1.3 * t);
        signal[(size_t) i] = swell * (0.7 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t + channel)
                                      + 0.3 * std::sin (juce::MathConstants<double>::twoPi * 3170.0 * t));
    }

    return signal;
}

// Runs the input through the processor in blocks of the given sizes (cycled)
// and returns every buffer channel. Channels beyond the input's are silent
// on entry, as a host hands them over.
template <typename SampleType>
std::vector<std::vector<double>> render (Processor& processor, const std::vector<std::vector<double>>& input,
                                         int numBufferChannels, const std::vector<int>& blockSizes,
                                         const std::function<void (int)>& beforeBlock = {})
{
    const auto numSamples = (int) input[0].size();
    std::vector<std::vector<double>> output ((size_t) numBufferChannels, std::vector<double> ((size_t) numSamples));
    juce::AudioBuffer<SampleType> buffer (numBufferChannels, numSamples);
    juce::MidiBuffer midi;

    for (int start = 0, blockIndex = 0; start < numSamples; ++blockIndex)
    {
        const auto blockSize = juce::jmin (blockSizes[(size_t) blockIndex % blockSizes.size()], numSamples - start);

        if (beforeBlock)
            beforeBlock (blockIndex);

        buffer.setSize (numBufferChannels, blockSize, false, false, true);

        for (int channel = 0; channel < numBufferChannels; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, channel < (int) input.size()
                                                  ? (SampleType) input[(size_t) channel][(size_t) (start + i)]
                                                  : SampleType {});

        processor.processBlock (buffer, midi);

        for (int channel = 0; channel < numBufferChannels; ++channel)
            for (int i = 0; i < blockSize; ++i)
                output[(size_t) channel][(size_t) (start + i)] = (double) buffer.getSample (channel, i);

        start += blockSize;
    }

    return output;
}
} // namespace chaintest
