/*
 * Checks the processor against a separately written reference chain bit for bit, and checks its
 * float path against its double path. firstDifference builds both sides from one noise seed, and
 * the reference reads the processor's own parameterState, so a parameter set on the processor
 * reaches both. It feeds them the same float-rounded input block by block, moves parameters before
 * each block and compares that block's output at once. The motion helpers depend only on the block
 * index, so every run of a case moves parameters identically.
 */
#include "SignalChainReferenceModel.h"
#include "SignalChainTestSupport.h"

namespace
{
using namespace chaintest;

// Every parameter on its own slow curve, so that each one moves in every block;
// the delay mode flips every few blocks and the note steps through its choices.
void moveEveryParameter (Processor& processor, int block)
{
    // Maps the block index to 0..1 as 0.5 + 0.5 sin(rate * block + phase); block 10 at rate 0.31
    // and phase 0 gives 0.5 + 0.5 sin 3.1, about 0.52. Distinct rates keep the parameters from
    // moving in step.
    const auto wave = [block] (double rate, double phase) { return 0.5 + 0.5 * std::sin (rate * block + phase); };

    setParameter (processor, "MILL", (float) wave (0.31, 0.0));
    setParameter (processor, "RPM", (float) wave (0.23, 1.0));
    setParameter (processor, "MIX", (float) wave (0.37, 2.0));
    setParameter (processor, "GRINDER", (float) wave (0.29, 3.0));
    setParameter (processor, "GRINDER_WIDENESS", (float) wave (0.41, 4.0));
    setParameter (processor, "MILL_WIDENESS", (float) wave (0.19, 5.0));
    // setParameter converts plain values with convertTo0to1; this one sweeps from 20 to 420.
    setParameter (processor, "DELAY_TIME", (float) (20.0 + 400.0 * wave (0.13, 0.5)));
    // Feedback stays between 0 and 0.98.
    setParameter (processor, "DELAY_FB", (float) (0.98 * wave (0.17, 1.5)));
    setParameter (processor, "MASTER_MIX", (float) wave (0.43, 2.5));
    // Blocks 0 to 3 give 0, blocks 4 to 7 give 1, and so on.
    setParameter (processor, "DELAY_MODE", (block / 4) % 2 == 0 ? 0.0f : 1.0f);
    // Cycles through note indices 0 to 11 only.
    setParameter (processor, "SYNC_NOTE", (float) (block % 12));
    // Every third block jumps back to 0; the others lie between 0 and 30.
    setParameter (processor, "SUPER_LOW", (float) (block % 3 == 0 ? 0.0 : 30.0 * wave (0.53, 3.5)));
    // Every fifth block is 0; the others lie between -30 and 0.
    setParameter (processor, "SUPER_HIGH", (float) (block % 5 == 0 ? 0.0 : -30.0 * wave (0.47, 4.5)));
}

// One parameter after another moves for a few blocks while the rest stay put,
// so that values derived from several controls see each of them move alone.
void moveOneParameterAtATime (Processor& processor, int block)
{
    // DELAY_MODE and SYNC_NOTE are absent, so they keep the case's settings throughout.
    static constexpr const char* ids[] = { "MILL", "RPM", "MIX", "GRINDER", "GRINDER_WIDENESS", "MILL_WIDENESS",
                                           "DELAY_TIME", "DELAY_FB", "MASTER_MIX", "SUPER_LOW", "SUPER_HIGH" };
    // Each parameter moves for six blocks: blocks 0 to 5 move MILL, 6 to 11 RPM, and block 66
    // wraps back to MILL.
    auto* parameter = processor.parameterState.getParameter (ids[(block / 6) % (int) std::size (ids)]);
    // Sets the normalised value directly, between 0.2 and 0.74; block 1 gives (7 % 10) / 10 = 0.7,
    // so 0.2 + 0.42 = 0.62.
    parameter->setValueNotifyingHost (0.2f + 0.6f * (float) ((block * 7) % 10) / 10.0f);
}

// still leaves every parameter at the case's settings for the whole run.
enum class Motion { still, everyParameter, oneAtATime };

struct ReferenceCase
{
    const char* what;
    double sampleRate;
    Layout layout;
    Settings settings;
    Motion motion;
    // Cycled; a 0 entry gives an empty block that advances no sample, and the last block is cut to
    // what remains.
    std::vector<int> blockSizes;
    int numSamples;
};

// Runs processor and reference side by side over the same blocks and parameter
// changes; returns the first sample (channel * numSamples + index) where they
// differ in any bit, or -1.
long firstDifference (const ReferenceCase& c)
{
    // The same seed reaches the processor's conditioners through makeProcessor and the reference
    // here, so their jitter noise matches sample for sample.
    constexpr juce::int64 seed = 777;
    auto processor = makeProcessor (c.layout, c.settings, c.sampleRate, seed);
    ReferenceChain reference (processor->parameterState, seed);
    reference.prepare (c.sampleRate);

    // Kept as is by still and oneAtATime; everyParameter overwrites its tempo each block.
    TestPlayHead playHead (133.0);
    processor->setPlayHead (&playHead);

    // The buffer has as many channels as outputs; channels past the inputs are fed silence.
    const auto numChannels = c.layout.outputs;
    std::vector<std::vector<double>> input;

    for (int channel = 0; channel < c.layout.inputs; ++channel)
    {
        input.push_back (testSignal (c.numSamples, channel, c.sampleRate));

        // Samples as a 32-bit host would hand them over.
        for (auto& sample : input.back())
            sample = (double) (float) sample;
    }

    juce::AudioBuffer<double> buffer (numChannels, c.numSamples);
    // The reference works in place: these hold a copy of each input block and then its output.
    // With one input, expectedRight stays zero, like the silent second buffer channel.
    std::vector<double> expectedLeft ((size_t) c.numSamples), expectedRight ((size_t) c.numSamples);
    juce::MidiBuffer midi;

    for (int start = 0, block = 0; start < c.numSamples; ++block)
    {
        // Sizes {512, 1, 0, 333} over 30000 samples give 512, 1, 0, 333, 512 and so on, with the
        // final block clamped to the samples left.
        const auto size = juce::jmin (c.blockSizes[(size_t) block % c.blockSizes.size()], c.numSamples - start);

        if (c.motion == Motion::everyParameter)
        {
            moveEveryParameter (*processor, block);
            // Steps through 100 to 160 BPM in tens; the reference is handed the same tempo
            // explicitly.
            playHead.bpm = 100.0 + (block % 7) * 10.0;
        }
        else if (c.motion == Motion::oneAtATime)
        {
            moveOneParameterAtATime (*processor, block);
        }

        // Reuses the allocation without keeping old contents, since every sample is written below.
        buffer.setSize (numChannels, size, false, false, true);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < size; ++i)
                buffer.setSample (channel, i, channel < c.layout.inputs ? input[(size_t) channel][(size_t) (start + i)] : 0.0);

        std::copy_n (input[0].begin() + start, size, expectedLeft.begin() + start);

        if (c.layout.inputs > 1)
            std::copy_n (input[1].begin() + start, size, expectedRight.begin() + start);

        processor->processBlock (buffer, midi);
        // A null right pointer tells the reference that there is only one output channel.
        reference.processBlock (expectedLeft.data() + start, numChannels > 1 ? expectedRight.data() + start : nullptr,
                                size, c.layout.inputs, *playHead.bpm);

        for (int i = 0; i < size; ++i)
        {
            const auto index = start + i;

            // exactlyEqual fails on any bit; a right-channel miss is offset by numSamples, so
            // right sample 5 of 20000 returns 20005.
            if (! juce::exactlyEqual (buffer.getSample (0, i), expectedLeft[(size_t) index]))
                return index;

            if (numChannels > 1 && ! juce::exactlyEqual (buffer.getSample (1, i), expectedRight[(size_t) index]))
                return c.numSamples + index;
        }

        start += size;
    }

    processor->setPlayHead (nullptr);
    return -1;
}

TEST (SignalChainReference, ProcessorMatchesThePlainChainBitForBit)
{
    // Plain values: DELAY_MODE 1 selects sync with note index 8, and both cuts are away from 0.
    const Settings grinding { { "GRINDER", 0.8f }, { "DELAY_FB", 0.9f }, { "DELAY_MODE", 1.0f }, { "SYNC_NOTE", 8.0f },
                              { "MILL", 0.7f }, { "RPM", 0.3f }, { "GRINDER_WIDENESS", 0.4f }, { "MILL_WIDENESS", 0.6f },
                              { "MIX", 0.35f }, { "MASTER_MIX", 0.8f }, { "SUPER_LOW", 9.0f }, { "SUPER_HIGH", -7.0f } };
    const Settings longestMill { { "MILL", 1.0f }, { "RPM", 0.0f }, { "MIX", 1.0f }, { "MASTER_MIX", 1.0f }, { "GRINDER", 0.3f } };

    // Rates, layouts and block patterns vary together; blocks of 1 and 0 check that state carries
    // across tiny and empty blocks.
    const ReferenceCase cases[] = {
        { "defaults", 48000.0, stereoToStereo, {}, Motion::still, { 512 }, 20000 },
        { "Grinder in sync mode", 44100.0, monoToStereo, grinding, Motion::still, { 512, 1, 0, 333 }, 30000 },
        { "every parameter moving", 96000.0, monoToMono, {}, Motion::everyParameter, { 256, 97 }, 40000 },
        { "every parameter moving, stereo", 44100.0, stereoToStereo, grinding, Motion::everyParameter, { 480 }, 30000 },
        { "one parameter at a time", 48000.0, monoToStereo, grinding, Motion::oneAtATime, { 1000, 200 }, 100000 },
        // Blocks around the master cut's redesign interval, while the cuts glide.
        { "every parameter moving, odd blocks", 48000.0, stereoToStereo, grinding, Motion::everyParameter,
          { 1, 31, 32, 33, 0, 95, 64 }, 20000 },
        // Past the all-pass ring's length, so that the clamped Mill stages are read back.
        { "longest Mill stages at 176.4 kHz", 176400.0, stereoToStereo, longestMill, Motion::still, { 1024 }, 140000 },
        { "longest Mill stages at 192 kHz", 192000.0, monoToStereo, longestMill, Motion::still, { 1024 }, 140000 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (firstDifference (c), -1) << c.what;
}

// Two processors with the default seed get identical per-block parameter moves; one renders in
// float, the other in double, over blocks of 512 and 17.
TEST (SignalChainReference, FloatAndDoublePathsAgree)
{
    // Channel 0 at 48 kHz, rounded to float so both paths start from the same values.
    std::vector<double> input = testSignal (20000, 0);

    for (auto& sample : input)
        sample = (double) (float) sample;

    auto viaFloat = makeProcessor (monoToStereo);
    auto viaDouble = makeProcessor (monoToStereo);
    const std::vector<int> blocks { 512, 17 };
    // render calls each lambda before every block with the block index.
    const auto floats = render<float> (*viaFloat, { input }, 2, blocks, [&] (int b) { moveEveryParameter (*viaFloat, b); });
    const auto doubles = render<double> (*viaDouble, { input }, 2, blocks, [&] (int b) { moveEveryParameter (*viaDouble, b); });

    // The double output is rounded to float before comparing, so the paths must agree exactly at
    // float precision, not in double.
    for (size_t channel = 0; channel < 2; ++channel)
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_EQ ((float) floats[channel][i], (float) doubles[channel][i]) << "channel " << channel << " sample " << i;
}
} // namespace
