// The processor driven the way hosts drive it at the edges: every sample rate
// a host may pick, block sizes from 0 to larger than promised, the three
// layouts, parameters at their extremes or swept in every block, absurd or
// missing tempos, and input of silence, full-scale noise, DC, NaN and
// infinity. Every output sample must be finite and within the ceiling below,
// and no block may allocate.

#include "AllocationCounter.h"
#include "SignalChainTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace
{
using Processor = QuorvaneDriftkilnAudioProcessor;

// The loudest output the chain's structure allows, taken stage by stage:
// - the conditioned input: the soft clip holds at most 1.19375, and the jitter
//   interpolation's Catmull-Rom weights add up to at most 1.25 in magnitude;
// - the Mill side of the reverb mix goes through atan: at most pi/2;
// - the echo and Grinder side is linear but for the Grinder's atan
//   self-feedback (at most pi/2 per sample), around a loop whose gain stays
//   below 0.98: the all-pass stages pass every frequency at unit gain, the
//   echo feeds back at most 0.98 and the Grinder's drive falls to 0 as the
//   feedback reaches 0.98. At most it resonates, 1 / (1 - 0.98) = 50 times
//   its input;
// - the master cut shelves only cut, but their impulse responses add up to at
//   most 2.5 (low shelf at 20 Hz) and 2.1 (high shelf, its corner pulled down
//   at low rates) in magnitude;
// - the output low-pass's impulse response adds up to at most 1.73 (its
//   corner at 0.45 times the rate puts its pole at -0.73).
// Equal-power weights never exceed 1. About +63 dBFS: far above any music,
// far below what a broken loop, a non-finite value or stale memory gives.
constexpr double halfPi = 1.5707963267948966;
constexpr double dryCeiling = 1.19375 * 1.25;
constexpr double echoCeiling = 50.0 * (dryCeiling + halfPi);
constexpr double outputCeiling = 1.73 * (dryCeiling + 2.5 * 2.1 * (halfPi + echoCeiling));

constexpr int preparedBlockSize = 512;
constexpr int samplesPerSegment = 1024;

struct BlockPattern
{
    const char* name;
    std::vector<int> sizes; // cycled
    bool hostPreparesForLongerBlocks; // as the framework's clients do, on the audio thread
};

const std::vector<BlockPattern> blockPatterns {
    { "empty blocks between 32-sample ones", { 0, 32 }, false },
    { "1", { 1 }, false },
    { "7", { 7 }, false },
    { "64", { 64 }, false },
    { "512", { 512 }, false },
    { "4096, more than prepared", { 4096 }, false },
    { "changing every block", { 0, 1, 333, 7, 2049, 64, 1000, 4113, 512 }, true },
};

enum class Input { silence, noise, dc, nan, infinity };
const std::vector<std::pair<Input, const char*>> inputs {
    { Input::silence, "silence" }, { Input::noise, "full-scale noise" }, { Input::dc, "DC" },
    { Input::nan, "NaN" }, { Input::infinity, "infinity" }
};

struct Tempo
{
    const char* name;
    bool hasPlayHead;
    std::optional<double> bpm;
};

const std::vector<Tempo> tempos {
    { "0 BPM", true, 0.0 },
    { "1 BPM", true, 1.0 },
    { "999 BPM", true, 999.0 },
    { "a position without tempo", true, std::nullopt },
    { "no play head", false, std::nullopt },
};

enum class Setting { allMinimum, allMaximum, alternateEnds, sweptEveryBlock };
const std::vector<std::pair<Setting, const char*>> settings {
    { Setting::allMinimum, "every parameter at its minimum" },
    { Setting::allMaximum, "every parameter at its maximum" },
    { Setting::alternateEnds, "parameters alternately at minimum and maximum" },
    { Setting::sweptEveryBlock, "every parameter swept in every block" },
};

// Sets every parameter for a block that starts `seconds` into the run. The
// sweep is what an automation lane sends: each parameter travels its whole
// range and back, over 0.2 s to 1.04 s, read once per block, so a long block
// jumps further than a short one.
void applySetting (Processor& processor, Setting setting, double seconds)
{
    const auto& parameters = processor.getParameters();

    for (int index = 0; index < parameters.size(); ++index)
    {
        float normalised = 0.0f;

        switch (setting)
        {
            case Setting::allMinimum:      normalised = 0.0f; break;
            case Setting::allMaximum:      normalised = 1.0f; break;
            case Setting::alternateEnds:   normalised = index % 2 == 0 ? 0.0f : 1.0f; break;
            case Setting::sweptEveryBlock:
            {
                const auto phase = std::fmod (seconds / (0.2 + 0.07 * index) + 0.37 * index, 1.0);
                normalised = (float) (1.0 - std::abs (2.0 * phase - 1.0));
                break;
            }
        }

        parameters[index]->setValueNotifyingHost (normalised);
    }
}

template <typename SampleType>
void fillInput (juce::AudioBuffer<SampleType>& buffer, int numInputChannels, Input input, juce::Random& random)
{
    buffer.clear();

    for (int channel = 0; channel < numInputChannels; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            SampleType value {};

            switch (input)
            {
                case Input::silence:  value = 0; break;
                case Input::noise:    value = (SampleType) (random.nextBool() ? 1 : -1) * (SampleType) random.nextDouble(); break;
                case Input::dc:       value = 1; break;
                case Input::nan:      value = std::numeric_limits<SampleType>::quiet_NaN(); break;
                case Input::infinity: value = (i % 2 == 0 ? 1 : -1) * std::numeric_limits<SampleType>::infinity(); break;
            }

            buffer.setSample (channel, i, value);
        }
}

struct Scenario
{
    double sampleRate;
    const BlockPattern& pattern;
    chaintest::Layout layout;
};

// Runs every setting, tempo and input in segments through one processor, so
// each segment starts from the state the previous ones left. Returns the
// first fault found, or an empty string.
template <typename SampleType>
juce::String stressOneProcessor (const Scenario& run, int runIndex)
{
    auto processor = chaintest::makeProcessor (run.layout, {}, run.sampleRate, runIndex);
    processor->setRateAndBufferSizeDetails (run.sampleRate, preparedBlockSize);

    const auto numChannels = juce::jmax (run.layout.inputs, run.layout.outputs);
    const auto longestBlock = *std::max_element (run.pattern.sizes.begin(), run.pattern.sizes.end());
    juce::AudioBuffer<SampleType> buffer (numChannels, longestBlock);
    juce::MidiBuffer midi;
    juce::Random random (runIndex);
    auto preparedFor = preparedBlockSize;
    int blockIndex = 0, segmentIndex = 0;
    juce::int64 samplesSoFar = 0;

    for (const auto& [setting, settingName] : settings)
    {
        for (const auto& tempo : tempos)
        {
            const auto& [input, inputName] = inputs[(size_t) ((segmentIndex++ + runIndex) % (int) inputs.size())];
            chaintest::TestPlayHead playHead (tempo.bpm);
            processor->setPlayHead (tempo.hasPlayHead ? &playHead : nullptr);

            for (int done = 0; done < samplesPerSegment; ++blockIndex)
            {
                const auto blockSize = run.pattern.sizes[(size_t) blockIndex % run.pattern.sizes.size()];
                buffer.setSize (numChannels, blockSize, false, false, true);
                fillInput (buffer, run.layout.inputs, input, random);

                if (setting == Setting::sweptEveryBlock || done == 0)
                    applySetting (*processor, setting, (double) samplesSoFar / run.sampleRate);

                size_t allocations = 0;
                {
                    ScopedAllocationCounter counter;

                    if (run.pattern.hostPreparesForLongerBlocks && blockSize > preparedFor)
                    {
                        preparedFor = blockSize;
                        processor->prepareToPlay (run.sampleRate, blockSize);
                    }

                    processor->processBlock (buffer, midi);
                    allocations = counter.getCount();
                }

                const auto where = juce::String (settingName) + ", " + tempo.name + ", " + inputName
                                   + ", block " + juce::String (blockIndex) + " of " + juce::String (blockSize);

                if (allocations != 0)
                    return juce::String ((int) allocations) + " allocations in a block: " + where;

                for (int channel = 0; channel < numChannels; ++channel)
                    for (int i = 0; i < blockSize; ++i)
                        if (const auto sample = (double) buffer.getSample (channel, i);
                            ! std::isfinite (sample) || std::abs (sample) > outputCeiling)
                            return "output " + juce::String (sample) + " on channel " + juce::String (channel)
                                   + " at sample " + juce::String (i) + ": " + where;

                done += juce::jmax (blockSize, 1);
                samplesSoFar += blockSize;
            }
        }
    }

    processor->setPlayHead (nullptr);
    return {};
}

class Stress : public ::testing::TestWithParam<double> {};

// Per sample rate: every block pattern in every layout, with 32- and 64-bit
// samples in turn; within each processor every setting meets every tempo and,
// rotating across the runs, every input.
TEST_P (Stress, EveryOutputSampleIsFiniteAndBoundedAndNoBlockAllocates)
{
    const auto sampleRate = GetParam();
    int runIndex = 0;

    for (const auto& pattern : blockPatterns)
    {
        for (const auto& layout : { chaintest::monoToMono, chaintest::monoToStereo, chaintest::stereoToStereo })
        {
            const Scenario run { sampleRate, pattern, layout };
            const auto fault = runIndex % 2 == 0 ? stressOneProcessor<float> (run, runIndex)
                                                 : stressOneProcessor<double> (run, runIndex);
            EXPECT_TRUE (fault.isEmpty()) << sampleRate << " Hz, blocks of " << pattern.name << ", " << layout.name
                                          << (runIndex % 2 == 0 ? ", 32-bit" : ", 64-bit") << ": " << fault;
            ++runIndex;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (SampleRates, Stress,
                          ::testing::Values (8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0),
                          [] (const ::testing::TestParamInfo<double>& rate) { return std::to_string ((int) rate.param) + "Hz"; });
} // namespace
