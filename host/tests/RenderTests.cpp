#include "BuiltBundles.h"
#include "lib/OfflineRender.h"

namespace qdk::host::testing
{
namespace
{
juce::AudioBuffer<float> renderThrough (const juce::File& bundle, const juce::AudioBuffer<float>& input, double sampleRate,
                                        const RenderOptions& options)
{
    PluginHost host;
    auto loaded = loadBundle (host, bundle, sampleRate, options.blockSize);
    juce::AudioBuffer<float> output;

    if (loaded.instance != nullptr)
    {
        const auto result = renderOffline (loaded, input, sampleRate, options, output);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    }

    return output;
}

juce::String describeLayout (int numInputs, int numOutputs)
{
    return juce::String (numInputs) + " in, " + juce::String (numOutputs) + " out";
}

struct EchoCase
{
    double sampleRate;
    int blockSize, numInputs, numOutputs;
    juce::StringArray settings;
    std::optional<double> bpm;
    int echoAt;
};

// With the Grinder, the Mill and the feedback out of the way and the output all
// wet, an impulse comes back once, one delay time later: set by DELAY_TIME, or
// by the note value at the host's tempo (120 BPM without one). The settings are
// in place before the plug-in is prepared, so the delay does not glide there.
TEST (RenderedThroughVst3, AnImpulseEchoesOnceAtTheDelayTime)
{
    const juce::StringArray echoOnly { "GRINDER=0", "MIX=0", "MASTER_MIX=1", "DELAY_FB=0" };

    const EchoCase cases[] {
        { 48000.0, 512, 1, 1, { "DELAY_TIME=100" }, std::nullopt, 4800 },
        { 48000.0, 64, 1, 2, { "DELAY_TIME=100" }, std::nullopt, 4800 },
        { 44100.0, 1000, 2, 2, { "DELAY_TIME=100" }, std::nullopt, 4410 },
        { 96000.0, 480, 1, 2, { "DELAY_TIME=20" }, std::nullopt, 1920 },
        { 48000.0, 512, 1, 1, { "DELAY_MODE=Sync", "SYNC_NOTE=1/8" }, std::nullopt, 12000 },
        { 48000.0, 256, 2, 2, { "DELAY_MODE=1", "SYNC_NOTE=1/4" }, 150.0, 19200 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, block " + juce::String (c.blockSize) + ", "
                      + describeLayout (c.numInputs, c.numOutputs) + ", " + c.settings.joinIntoString (" "));

        juce::AudioBuffer<float> impulse (c.numInputs, c.echoAt + 4000);
        impulse.clear();

        for (auto channel = 0; channel < c.numInputs; ++channel)
            impulse.setSample (channel, 0, 0.5f);

        RenderOptions options;
        options.numOutputChannels = c.numOutputs;
        options.parameterSettings = echoOnly;
        options.parameterSettings.addArray (c.settings);
        options.bpm = c.bpm;
        options.blockSize = c.blockSize;

        const auto output = renderThrough (vst3Bundle(), impulse, c.sampleRate, options);
        ASSERT_EQ (output.getNumChannels(), c.numOutputs);

        for (auto channel = 0; channel < c.numOutputs; ++channel)
        {
            const auto* samples = output.getReadPointer (channel);
            const auto numSamples = output.getNumSamples();
            const auto peakAt = (int) std::distance (samples, std::max_element (samples, samples + numSamples,
                                                                                 [] (float a, float b) { return std::abs (a) < std::abs (b); }));

            // The input's jitter and the output low-pass smear the echo by a sample or so.
            EXPECT_NEAR (peakAt, c.echoAt, 3) << "channel " << channel;

            const auto peak = std::abs (samples[peakAt]);
            const auto window = 24;
            auto loudestElsewhere = 0.0f;

            for (auto i = 0; i < numSamples; ++i)
                if (std::abs (i - c.echoAt) > window)
                    loudestElsewhere = juce::jmax (loudestElsewhere, std::abs (samples[i]));

            EXPECT_GT (peak, 0.1f) << "channel " << channel;
            EXPECT_LT (loudestElsewhere, 0.1f * peak) << "channel " << channel;
        }
    }
}

// Bypassed through the format's own bypass parameter, the plug-in hands the
// input back untouched, a mono input on both outputs of mono to stereo.
TEST (RenderedThroughEachFormat, BypassReturnsTheInput)
{
    struct Case
    {
        juce::File bundle;
        int numInputs, numOutputs, blockSize;
    };

    const Case cases[] {
        { vst3Bundle(), 1, 1, 512 },
        { vst3Bundle(), 1, 2, 100 },
        { vst3Bundle(), 2, 2, 4096 },
        { lv2Bundle(), 1, 1, 256 }, // the one layout the LV2 bundle declares
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bundle.getFileName() + ", " + describeLayout (c.numInputs, c.numOutputs) + ", block " + juce::String (c.blockSize));

        juce::AudioBuffer<float> noise (c.numInputs, 10000);
        juce::Random random (42);

        for (auto channel = 0; channel < c.numInputs; ++channel)
            for (auto i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (channel, i, random.nextFloat() - 0.5f);

        RenderOptions options;
        options.numOutputChannels = c.numOutputs;
        options.parameterSettings = { "DELAY_FB=0.98", "MASTER_MIX=1", "GRINDER=1" };
        options.blockSize = c.blockSize;
        options.bypass = true;

        const auto output = renderThrough (c.bundle, noise, 48000.0, options);
        ASSERT_EQ (output.getNumChannels(), c.numOutputs);
        ASSERT_EQ (output.getNumSamples(), noise.getNumSamples());

        for (auto channel = 0; channel < c.numOutputs; ++channel)
        {
            const auto source = juce::jmin (channel, c.numInputs - 1);
            EXPECT_TRUE (std::equal (output.getReadPointer (channel), output.getReadPointer (channel) + output.getNumSamples(),
                                     noise.getReadPointer (source)))
                << "channel " << channel;
        }
    }
}

juce::AudioBuffer<float> monoImpulses (int numSamples, int spacing)
{
    juce::AudioBuffer<float> impulses (1, numSamples);
    impulses.clear();

    for (auto i = 0; i < numSamples; i += spacing)
        impulses.setSample (0, i, 0.5f);

    return impulses;
}

// The LV2 host makes a new plug-in instance whenever it prepares one, and the
// instance only then gets its state. Rendered through either format, one input
// with the same settings, restored state, tempo and automation comes out the
// same from the first sample on: the two instances differ only in the noise
// that times each conditioner's sub-sample jitter, which moves an impulse's
// samples by a few millionths, far less than the tolerance.
TEST (RenderedThroughEachFormat, Lv2AndVst3AgreeFromTheFirstSample)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        int blockSize;
        juce::StringArray settings;
        bool throughSavedState;
        std::optional<double> bpm;
        std::vector<AutomationPoint> automation;
    };

    const juce::StringArray millOnly { "MILL=1", "RPM=0", "MIX=1", "MASTER_MIX=1" };
    const juce::StringArray syncedGrinder { "DELAY_MODE=Sync", "SYNC_NOTE=1/16", "GRINDER=0.7", "DELAY_FB=0.6",
                                            "MASTER_MIX=0.8", "SUPER_LOW=100", "SUPER_HIGH=-40" };

    const Case cases[] {
        { "the Mill alone", 96000.0, 256, millOnly, false, std::nullopt, {} },
        { "the Mill alone, restored", 96000.0, 256, millOnly, true, std::nullopt, {} },
        { "synced echo at 150 BPM", 48000.0, 100, syncedGrinder, false, 150.0, {} },
        { "synced echo at 150 BPM, restored", 44100.0, 512, syncedGrinder, true, 150.0, {} },
        { "automated", 48000.0, 256, { "MASTER_MIX=0" },
          false, std::nullopt, { { 0.1, "MASTER_MIX=1" }, { 0.05, "MIX=1" }, { 0.2, "DELAY_TIME=40" }, { 0.0, "GRINDER=1" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = monoImpulses ((int) (0.5 * c.sampleRate), (int) (0.07 * c.sampleRate));

        const auto renderThroughFormat = [&] (const juce::File& bundle)
        {
            RenderOptions options;
            options.blockSize = c.blockSize;
            options.bpm = c.bpm;
            options.automation = c.automation;

            if (c.throughSavedState)
                options.state = stateSavedWith (bundle, c.settings);
            else
                options.parameterSettings = c.settings;

            return renderThrough (bundle, input, c.sampleRate, options);
        };

        const auto vst3 = renderThroughFormat (vst3Bundle());
        const auto lv2 = renderThroughFormat (lv2Bundle());
        ASSERT_EQ (vst3.getNumSamples(), input.getNumSamples());
        ASSERT_EQ (lv2.getNumSamples(), input.getNumSamples());
        EXPECT_GT (vst3.getMagnitude (0, 0, vst3.getNumSamples()), 0.01f);

        auto largest = 0.0f;
        auto largestAt = 0;

        for (auto i = 0; i < input.getNumSamples(); ++i)
        {
            if (const auto difference = std::abs (lv2.getSample (0, i) - vst3.getSample (0, i)); difference > largest)
            {
                largest = difference;
                largestAt = i;
            }
        }

        EXPECT_LT (largest, 1.0e-5f) << "at sample " << largestAt;
    }
}

} // namespace
} // namespace qdk::host::testing
