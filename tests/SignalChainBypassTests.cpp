/*
 * Checks processBlockBypassed for float and double buffers. In each layout, every output channel
 * must hold the right input channel and the MIDI must pass through untouched. Cleared and empty
 * buffers are covered too. A final test checks that a bypassed block leaves the chain's state
 * alone, so processing afterwards matches a processor that was never bypassed. Layouts,
 * makeProcessor, Settings and testSignal come from the chaintest support header.
 */
#include "SignalChainTestSupport.h"

namespace
{
using namespace chaintest;

// Each channel is a different scaled, phase-shifted sine, with amplitude 0.25 times (channel + 1),
// so copying the wrong channel is caught.
template <typename SampleType>
juce::AudioBuffer<SampleType> distinctChannels (int numChannels, int numSamples)
{
    juce::AudioBuffer<SampleType> buffer (numChannels, numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, (SampleType) (0.25 * (channel + 1) * std::sin (0.1 * i + channel)));

    return buffer;
}

template <typename SampleType>
void checkBypassTable()
{
    // Which input channel each output channel must hold after a bypassed block.
    struct Case { Layout layout; std::vector<int> source; };
    // In monoToStereo both outputs must hold input channel 0, and the buffer has as many channels
    // as there are outputs.
    const Case cases[] = { { monoToMono, { 0 } }, { stereoToStereo, { 0, 1 } }, { monoToStereo, { 0, 0 } } };

    for (const auto& c : cases)
    {
        auto processor = makeProcessor (c.layout);
        const auto numChannels = (int) c.source.size();
        const auto before = distinctChannels<SampleType> (numChannels, 64);
        auto buffer = before;
        juce::MidiBuffer midi;
        // One note-on at sample 3, which must still be the only event after the bypassed block.
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);

        processor->processBlockBypassed (buffer, midi);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_EQ (buffer.getSample (channel, i), before.getSample (c.source[(size_t) channel], i))
                    << c.layout.name << " channel " << channel << " sample " << i;

        EXPECT_EQ (midi.getNumEvents(), 1) << c.layout.name;
    }
}

TEST (SignalChainBypass, PassesTheInputToEveryOutputInEachLayout)
{
    checkBypassTable<float>();
    checkBypassTable<double>();
}

TEST (SignalChainBypass, ClearedBufferAndEmptyBlock)
{
    // Mono in, stereo out, so channel 0 is the channel copied across.
    auto processor = makeProcessor (monoToStereo);
    juce::MidiBuffer midi;

    // A buffer flagged as cleared still gets channel 0 copied across, and is then no longer flagged.
    juce::AudioBuffer<float> cleared (2, 32);
    cleared.clear();
    processor->processBlockBypassed (cleared, midi);
    EXPECT_FALSE (cleared.hasBeenCleared());
    // The magnitude is measured over all channels for samples 0 to 31 and stays zero.
    EXPECT_EQ (cleared.getMagnitude (0, 32), 0.0f);

    // An empty block changes nothing, not even the flag.
    juce::AudioBuffer<float> empty (2, 0);
    empty.clear();
    processor->processBlockBypassed (empty, midi);
    EXPECT_TRUE (empty.hasBeenCleared());
}

TEST (SignalChainBypass, ChainResumesWhereItStoodWhenTheBypassEnds)
{
    // High feedback, a short delay and a busy grinder keep the first block's state audible in the
    // third block.
    const Settings busy { { "GRINDER", 0.7f }, { "DELAY_FB", 0.9f }, { "DELAY_TIME", 30.0f } };
    auto bypassed = makeProcessor (monoToStereo, busy);
    auto uninterrupted = makeProcessor (monoToStereo, busy);
    juce::MidiBuffer midi;

    // Builds a block whose channel 0 holds samples offset to offset + 511 of testSignal; only
    // channel 0 is written.
    const auto block = [] (int offset)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        const auto signal = testSignal (offset + 512, 0);

        for (int i = 0; i < 512; ++i)
            buffer.setSample (0, i, (float) signal[(size_t) (offset + i)]);

        return buffer;
    };

    auto first = block (0), firstAgain = block (0);
    bypassed->processBlock (first, midi);
    uninterrupted->processBlock (firstAgain, midi);

    auto duringBypass = block (512);
    // Only the bypassed processor sees the middle block; the other one skips it entirely.
    bypassed->processBlockBypassed (duringBypass, midi);

    auto after = block (1024), afterAgain = block (1024);
    // Both get samples 1024 to 1535. Bit-exact equality shows the bypassed block neither advanced
    // nor reset the chain's internal state.
    bypassed->processBlock (after, midi);
    uninterrupted->processBlock (afterAgain, midi);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (after.getSample (channel, i), afterAgain.getSample (channel, i)) << channel << " " << i;
}
} // namespace
