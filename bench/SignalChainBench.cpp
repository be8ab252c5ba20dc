#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>

// The cost of one prepared instance: stereo, 48 kHz, 512-sample blocks.
// Goal: at least 100 times real time with the Grinder running.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct FixedTempo : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        return info;
    }
};

enum class Scenario { defaults, grinderSynced, cutsMoving, everythingMoving };

void setParameter (QuorvaneDriftkilnAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameterState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// A slow automation curve from 0 to 1, one point per block.
float wave (int block, double rate, double phase)
{
    return (float) (0.5 + 0.5 * std::sin (rate * block + phase));
}

// The master low and high cut automated: each block sets new values, so both
// glide without rest and the shelves are redesigned throughout.
void moveCuts (QuorvaneDriftkilnAudioProcessor& processor, int block)
{
    setParameter (processor, "SUPER_LOW", 1.0f + 100.0f * wave (block, 0.53, 3.5));
    setParameter (processor, "SUPER_HIGH", -1.0f - 100.0f * wave (block, 0.47, 4.5));
}

// Host automation on every parameter: each block sees new values, so every
// smoother ramps, the master cut changes and the delay mode flips now and then.
void moveEveryParameter (QuorvaneDriftkilnAudioProcessor& processor, int block)
{
    setParameter (processor, "MILL", wave (block, 0.31, 0.0));
    setParameter (processor, "RPM", wave (block, 0.23, 1.0));
    setParameter (processor, "MIX", wave (block, 0.37, 2.0));
    setParameter (processor, "GRINDER", wave (block, 0.29, 3.0));
    setParameter (processor, "GRINDER_WIDENESS", wave (block, 0.41, 4.0));
    setParameter (processor, "MILL_WIDENESS", wave (block, 0.19, 5.0));
    setParameter (processor, "DELAY_TIME", 20.0f + 400.0f * wave (block, 0.13, 0.5));
    setParameter (processor, "DELAY_FB", 0.98f * wave (block, 0.17, 1.5));
    setParameter (processor, "MASTER_MIX", wave (block, 0.43, 2.5));
    setParameter (processor, "DELAY_MODE", (block / 16) % 2 == 0 ? 0.0f : 1.0f);
    setParameter (processor, "SYNC_NOTE", (float) (block % 20));
    moveCuts (processor, block);
}

void processBlocks (benchmark::State& state, Scenario scenario)
{
    auto processor = std::make_unique<QuorvaneDriftkilnAudioProcessor>();
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    processor->setBusesLayout (stereo);

    FixedTempo tempo;
    processor->setPlayHead (&tempo);

    if (scenario == Scenario::grinderSynced)
    {
        setParameter (*processor, "GRINDER", 1.0f);
        setParameter (*processor, "DELAY_FB", 0.9f);
        setParameter (*processor, "DELAY_MODE", 1.0f);
    }

    processor->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> input (2, blockSize), buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (channel, i, (float) (0.5 * std::sin (0.05 * i + channel) + 0.3 * std::sin (0.731 * i)));

    int block = 0;

    const auto runBlock = [&]
    {
        if (scenario == Scenario::everythingMoving)
            moveEveryParameter (*processor, block);
        else if (scenario == Scenario::cutsMoving)
            moveCuts (*processor, block);

        buffer.makeCopyOf (input, true);
        processor->processBlock (buffer, midi);
        ++block;
    };

    // Two seconds first, so that echoes and reverb are in full flow.
    for (int i = 0; i < (int) (2.0 * sampleRate) / blockSize; ++i)
        runBlock();

    for (auto _ : state)
    {
        runBlock();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    processor->setPlayHead (nullptr);

    // Time per stereo sample (shown with its SI prefix, e.g. "180ns") and seconds
    // of audio processed per second of CPU time: the real-time factor.
    const auto samples = (double) blockSize;
    state.counters["per_stereo_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsIterationInvariantRate
                                                                           | benchmark::Counter::kInvert);
    state.counters["realtime_factor"] = benchmark::Counter (samples / sampleRate,
                                                            benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK_CAPTURE (processBlocks, defaults, Scenario::defaults)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlocks, grinder_synced_feedback_0_9, Scenario::grinderSynced)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlocks, cuts_moving, Scenario::cutsMoving)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlocks, every_parameter_moving, Scenario::everythingMoving)->Unit (benchmark::kMicrosecond);

// The processor's parameter state needs the framework's message side.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
