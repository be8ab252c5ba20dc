#include "SignalChainTestSupport.h"

#include <map>

namespace
{
using namespace chaintest;

// 0.5-peak white noise, different on each channel.
std::vector<std::vector<double>> noise (int numSamples)
{
    juce::Random random (99);
    std::vector<std::vector<double>> channels (2, std::vector<double> ((size_t) numSamples));

    for (auto& channel : channels)
        for (auto& sample : channel)
            sample = (double) (float) (0.5 * (2.0 * random.nextDouble() - 1.0));

    return channels;
}

double peak (const std::vector<std::vector<double>>& channels, int from, int to)
{
    double result = 0.0;

    for (const auto& channel : channels)
        for (auto i = from; i < to; ++i)
            result = std::max (result, std::abs (channel[(size_t) i]));

    return result;
}

double rms (const std::vector<std::vector<double>>& channels, int from, int to)
{
    double sum = 0.0;

    for (const auto& channel : channels)
        for (auto i = from; i < to; ++i)
            sum += channel[(size_t) i] * channel[(size_t) i];

    return std::sqrt (sum / (double) (channels.size() * (size_t) (to - from)));
}

struct CutStep
{
    const char* id;
    float from, to;
};

struct HostSetting
{
    double sampleRate;
    int blockSize;
};

// A jump of a cut while noise plays fully wet: the glide across the deep
// shelves must not ring louder than the signal it cuts, and must land where a
// run that had the new value from the start stands.
TEST (MasterCutGlide, AJumpOfACutNeverBlastsAndSettlesOnTheNewValue)
{
    const CutStep steps[] = {
        { "SUPER_HIGH", -30.0f, -300.0f }, { "SUPER_HIGH", -300.0f, -30.0f },
        { "SUPER_HIGH", -60.0f, -300.0f }, { "SUPER_HIGH", -300.0f, -60.0f },
        { "SUPER_HIGH", -150.0f, -300.0f }, { "SUPER_HIGH", -300.0f, -150.0f },
        { "SUPER_HIGH", 0.0f, -300.0f },
        { "SUPER_LOW", 60.0f, 300.0f }, { "SUPER_LOW", 300.0f, 0.0f }, { "SUPER_LOW", 0.0f, 300.0f },
    };
    const HostSetting hosts[] = { { 48000.0, 512 }, { 96000.0, 64 }, { 44100.0, 4096 }, { 44100.0, 1 } };
    // Two instances serve every run: each run starts them afresh.
    auto jumping = makeProcessor (stereoToStereo);
    auto settledProcessor = makeProcessor (stereoToStereo);

    for (const auto& host : hosts)
    {
        const auto at = [&host] (double seconds) { return (int) std::lround (seconds * host.sampleRate); };
        // The jump lands on the first block boundary from 0.4 s on.
        const auto stepBlock = (at (0.4) + host.blockSize - 1) / host.blockSize;
        const auto stepAt = stepBlock * host.blockSize;
        const auto input = noise (stepAt + at (1.1));

        // Runs that hold one cut value throughout, shared by the steps that end on it.
        std::map<std::pair<juce::String, float>, std::vector<std::vector<double>>> settledRuns;

        const auto settledOn = [&] (const char* id, float value) -> const std::vector<std::vector<double>>&
        {
            auto& run = settledRuns[{ id, value }];

            if (run.empty())
            {
                startAfresh (*settledProcessor, { { "SUPER_LOW", 0.0f }, { "SUPER_HIGH", 0.0f }, { "MASTER_MIX", 1.0f }, { id, value } },
                             host.sampleRate);
                run = render<float> (*settledProcessor, input, 2, { host.blockSize });
            }

            return run;
        };

        for (const auto& step : steps)
        {
            const auto what = juce::String (step.id) + " " + juce::String (step.from) + " to " + juce::String (step.to)
                              + " at " + juce::String (host.sampleRate) + " Hz, blocks of " + juce::String (host.blockSize);

            startAfresh (*jumping, { { "SUPER_LOW", 0.0f }, { "SUPER_HIGH", 0.0f }, { "MASTER_MIX", 1.0f }, { step.id, step.from } },
                         host.sampleRate);
            const auto jumped = render<float> (*jumping, input, 2, { host.blockSize }, [&] (int block)
            {
                if (block == stepBlock)
                    setParameter (*jumping, step.id, step.to);
            });
            const auto& settled = settledOn (step.id, step.to);

            const auto steadyBefore = peak (jumped, at (0.2), stepAt);
            const auto steadyAfter = peak (settled, stepAt, stepAt + at (0.8));
            EXPECT_LE (peak (jumped, stepAt, stepAt + at (0.8)), 2.0 * std::max (steadyBefore, steadyAfter))
                << what << ": steady peaks " << steadyBefore << " and " << steadyAfter;

            const auto levelLater = rms (jumped, stepAt + at (1.0), stepAt + at (1.1));
            const auto levelSettled = rms (settled, stepAt + at (1.0), stepAt + at (1.1));
            EXPECT_NEAR (levelLater, levelSettled, 0.1 * levelSettled) << what;
        }
    }
}

// The four sections hold exactly one design from these cut values.
void expectMasterCutDesignedFrom (const Processor& processor, float superLow, float superHigh, const char* when)
{
    BiquadSection low, high;
    low.prepare (48000.0);
    high.prepare (48000.0);
    low.setParameters (std::abs (superLow) < 0.001f ? BiquadSection::passThrough : BiquadSection::lowShelf, 20.0, 0.707, -superLow);
    high.setParameters (std::abs (superHigh) < 0.001f ? BiquadSection::passThrough : BiquadSection::highShelf,
                        20000.0, 0.707, superHigh);

    for (const auto& [index, expected] : { std::pair (0, low), std::pair (2, low), std::pair (1, high), std::pair (3, high) })
    {
        const auto& actual = SignalChainProbe::masterCut (processor, index);
        EXPECT_TRUE (juce::exactlyEqual (actual.b0, expected.b0) && juce::exactlyEqual (actual.b1, expected.b1)
                     && juce::exactlyEqual (actual.b2, expected.b2) && juce::exactlyEqual (actual.a1, expected.a1)
                     && juce::exactlyEqual (actual.a2, expected.a2))
            << "section " << index << " " << when << ", cuts " << superLow << " and " << superHigh;
    }
}

// At rest the shelves are exactly what one design from the values read gives:
// from preparation on, and where a glide has just come to its end.
TEST (MasterCutGlide, AtRestTheShelvesAreDesignedFromTheValuesRead)
{
    const std::pair<float, float> cuts[] = { { 9.0f, -7.0f }, { 300.0f, -300.0f }, { 0.0f, -0.0005f }, { 0.01f, 0.0f } };
    const std::vector<std::vector<double>> glideLong (2, std::vector<double> (2400)); // 0.05 s at 48 kHz

    for (const auto& [superLow, superHigh] : cuts)
    {
        auto resting = makeProcessor (stereoToStereo, { { "SUPER_LOW", superLow }, { "SUPER_HIGH", superHigh } });
        processEmptyBlock (*resting);
        expectMasterCutDesignedFrom (*resting, superLow, superHigh, "from the start");

        auto jumping = makeProcessor (stereoToStereo, { { "SUPER_LOW", 40.0f }, { "SUPER_HIGH", -90.0f } });
        setParameter (*jumping, "SUPER_LOW", superLow);
        setParameter (*jumping, "SUPER_HIGH", superHigh);
        render<float> (*jumping, glideLong, 2, { 100 });
        processEmptyBlock (*jumping);
        expectMasterCutDesignedFrom (*jumping, superLow, superHigh, "after a glide");
    }
}
} // namespace
