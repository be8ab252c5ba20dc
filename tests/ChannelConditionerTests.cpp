#include "dsp/ChannelConditioner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <iterator>
#include <limits>
#include <vector>

namespace
{
constexpr auto pi = 3.14159265358979323846;
constexpr auto infinity = std::numeric_limits<double>::infinity();
constexpr auto notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr auto clipCeiling = 1.2 - 0.05 * 0.125;

// Gain of a first-order section y = b0 x + b1 x[-1] - a1 y[-1] at a frequency.
double firstOrderGain (double b0, double b1, double a1, double hz, double fs)
{
    const auto z1 = std::polar (1.0, -2.0 * pi * hz / fs);
    return std::abs ((b0 + b1 * z1) / (1.0 + a1 * z1));
}

ChannelConditioner preparedWithSeed (double sampleRate, juce::int64 seed)
{
    ChannelConditioner c;
    c.random.setSeed (seed);
    c.prepare (sampleRate);
    return c;
}

TEST (ChannelConditioner, SoftClipBendsOnlyAboveSevenTenths)
{
    const struct { double in, out; } cases[] = {
        { 0.0, 0.0 },
        { 0.3, 0.3 },
        { 0.7, 0.7 },
        { -0.7, -0.7 },
        { 0.8, 0.79995 },
        { -0.8, -0.79995 },
        { 1.0, 1.0 - 0.05 * 0.027 },
        { 1.2, clipCeiling },
        { 5.0, clipCeiling },
        { 1000.0, clipCeiling },
        { -1000.0, -clipCeiling },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (ChannelConditioner::softClip (c.in), c.out, 1.0e-15) << c.in;

    // Continuous at the knee.
    EXPECT_NEAR (ChannelConditioner::softClip (0.7 + 1.0e-9), 0.7 + 1.0e-9, 1.0e-15);
}

TEST (ChannelConditioner, UnpreparedConditionerPassesDcAndClipsPeaks)
{
    // Before prepare both filters pass their input; a steady input fills the jitter ring
    // with one value, which the interpolation then reads back unchanged.
    const struct { double in, out; } cases[] = {
        { 0.25, 0.25 },
        { -0.6, -0.6 },
        { 0.8, 0.79995 },
        { -5.0, -clipCeiling },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.in);
        ChannelConditioner conditioner;

        for (int n = 0; n < 12; ++n)
        {
            const auto out = conditioner.processInput (c.in);

            if (n >= ChannelConditioner::jitterLength)
            {
                EXPECT_DOUBLE_EQ (out, c.out) << "sample " << n;
            }
        }

        EXPECT_EQ (conditioner.dcY1, c.in);
        EXPECT_EQ (conditioner.processOutput (c.in), c.in);
        EXPECT_EQ (conditioner.processOutput (-c.in), -c.in);
    }
}

TEST (ChannelConditioner, OutputLowPassSitsAtFortyFivePercentOfTheRateUpTo35kHz)
{
    const struct { double sampleRate, cutoff; } cases[] = {
        { 44100.0, 19845.0 },
        { 48000.0, 21600.0 },
        { 77777.0, 34999.65 },
        { 96000.0, 35000.0 },
        { 192000.0, 35000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        ChannelConditioner conditioner;
        conditioner.prepare (c.sampleRate);

        EXPECT_EQ (conditioner.sampleRate, c.sampleRate);
        EXPECT_EQ (conditioner.lpB1, conditioner.lpB0);
        EXPECT_NEAR (firstOrderGain (conditioner.lpB0, conditioner.lpB1, conditioner.lpA1, 0.0, c.sampleRate), 1.0, 1.0e-12);
        EXPECT_NEAR (firstOrderGain (conditioner.lpB0, conditioner.lpB1, conditioner.lpA1, c.cutoff, c.sampleRate),
                     std::sqrt (0.5), 1.0e-9);
        EXPECT_NEAR (firstOrderGain (conditioner.lpB0, conditioner.lpB1, conditioner.lpA1, c.sampleRate / 2, c.sampleRate),
                     0.0, 1.0e-9);
    }

    ChannelConditioner at44k;
    at44k.prepare (44100.0);
    EXPECT_NEAR (at44k.lpB0, 0.86327, 5.0e-6);
    EXPECT_NEAR (at44k.lpA1, 0.72654, 5.0e-6);
}

TEST (ChannelConditioner, DcBlockerHasItsZeroAtDcAndCornerNearAQuarterHertz)
{
    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (sampleRate);
        ChannelConditioner conditioner;
        conditioner.prepare (sampleRate);

        const auto gainAt = [&] (double hz)
        {
            return firstOrderGain (conditioner.dcB0, conditioner.dcB1, conditioner.dcA1, hz, sampleRate);
        };

        EXPECT_EQ (conditioner.dcB1, -conditioner.dcB0);
        EXPECT_NEAR (gainAt (0.0), 0.0, 1.0e-12);
        EXPECT_NEAR (gainAt (0.25), std::sqrt (0.5), 1.0e-3);
        EXPECT_LT (gainAt (sampleRate / 2), 1.0);
        EXPECT_GT (gainAt (sampleRate / 2), 0.9999);
    }
}

TEST (ChannelConditioner, SteadyInputDecaysTowardsSilence)
{
    auto conditioner = preparedWithSeed (44100.0, 1);

    EXPECT_NEAR (conditioner.processInput (0.5), 0.5, 1.0e-3);

    double previous = 0.5;

    for (int second = 1; second <= 5; ++second)
    {
        double out = 0.0;

        for (int n = 0; n < 44100; ++n)
            out = conditioner.processInput (0.5);

        EXPECT_LT (std::abs (out), previous * 0.25) << "after " << second << " s";
        previous = std::abs (out);
    }

    EXPECT_LT (previous, 1.0e-3);
}

TEST (ChannelConditioner, InputIsReadAHairBehindTheNewestSample)
{
    // The read point lies about 2e-5 samples behind the newest sample, so the result is
    // the DC-blocked sample within a tiny fraction of one step of the signal.
    auto conditioner = preparedWithSeed (48000.0, 7);

    for (int n = 0; n < 4800; ++n)
    {
        const auto out = conditioner.processInput (0.5 * std::sin (2.0 * pi * 1000.0 / 48000.0 * n));
        EXPECT_NEAR (out, conditioner.dcY1, 1.0e-5) << "sample " << n;
    }
}

TEST (ChannelConditioner, StepIsReadFromBehindTheNewestSample)
{
    // Unprepared, so the DC blocker passes the step. One sample after a step from 0 to h
    // the cubic through 0, h, h and the oldest 0, read a hair before its third point,
    // overshoots by about half that hair; read ahead of the newest sample it would dip.
    ChannelConditioner conditioner;
    conditioner.random.setSeed (3);
    const auto h = 0.5;

    for (int n = 0; n < 8; ++n)
        conditioner.processInput (0.0);

    EXPECT_NEAR (conditioner.processInput (h), h, 1.0e-8);

    const auto afterStep = conditioner.processInput (h);
    EXPECT_GT (afterStep, h);
    EXPECT_LT (afterStep, h + 1.0e-4 * h);
}

TEST (ChannelConditioner, SameSeedRepeatsTheJitterAndAnotherSeedMovesIt)
{
    auto a = preparedWithSeed (44100.0, 42);
    auto b = preparedWithSeed (44100.0, 42);
    auto other = preparedWithSeed (44100.0, 43);
    int differing = 0;

    for (int n = 0; n < 1000; ++n)
    {
        const auto x = 0.4 * std::sin (0.3 * n);
        const auto fromA = a.processInput (x);
        EXPECT_EQ (fromA, b.processInput (x));

        const auto fromOther = other.processInput (x);
        EXPECT_NEAR (fromOther, fromA, 1.0e-5);
        differing += std::abs (fromOther - fromA) > 0.0 ? 1 : 0;
    }

    EXPECT_GT (differing, 900);
}

TEST (ChannelConditioner, JitterRingCyclesAndPrepareResetsItButNotTheGenerator)
{
    ChannelConditioner conditioner;
    conditioner.random.setSeed (1234);
    juce::Random reference (1234);

    const double inputs[] = { 0.1, 0.2, 0.3, 0.4, 0.5, 0.6 };
    const int expectedSlot[] = { 0, 1, 2, 3, 0, 1 };

    for (size_t n = 0; n < std::size (inputs); ++n)
    {
        EXPECT_EQ (conditioner.jitterWriteIndex, expectedSlot[n]);
        conditioner.processInput (inputs[n]);
        reference.nextDouble();

        // Unprepared, the DC blocker passes the sample, so the ring holds it as it came.
        EXPECT_EQ (conditioner.jitterBuffer[static_cast<size_t> (expectedSlot[n])], inputs[n]);
    }

    conditioner.prepare (48000.0);

    EXPECT_EQ (conditioner.jitterWriteIndex, 0);
    EXPECT_EQ (std::count (conditioner.jitterBuffer.begin(), conditioner.jitterBuffer.end(), 0.0), 4);
    EXPECT_EQ (std::count (conditioner.pinkState.begin(), conditioner.pinkState.end(), 0.0), 3);
    EXPECT_EQ (conditioner.dcX1, 0.0);
    EXPECT_EQ (conditioner.dcY1, 0.0);

    // One draw per input sample, and prepare neither reseeds nor rewinds the generator.
    EXPECT_EQ (conditioner.random.nextInt(), reference.nextInt());
}

TEST (ChannelConditioner, NonFiniteOutputFallsBackToItsInputAndTheLowPassRecovers)
{
    ChannelConditioner conditioner;
    conditioner.prepare (44100.0);
    EXPECT_NEAR (conditioner.processOutput (1.0), conditioner.lpB0, 1.0e-15);

    struct Case { double x; double expected; const char* what; };
    const Case cases[] = {
        { notANumber, 0.0, "NaN" },
        { infinity, 0.0, "infinity" },
        { -infinity, 0.0, "minus infinity" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (conditioner.processOutput (c.x), c.expected) << c.what;

        // The next samples are filtered as by a low-pass that starts from silence.
        ChannelConditioner fresh;
        fresh.prepare (44100.0);
        for (const auto x : { 0.3, -0.7, 0.0, 1.0 })
            EXPECT_EQ (conditioner.processOutput (x), fresh.processOutput (x)) << c.what;
    }

    // An overflow inside the filter gives the finite input of that call.
    const auto largest = std::numeric_limits<double>::max();
    conditioner.processOutput (largest);
    EXPECT_EQ (conditioner.processOutput (largest), largest);
    EXPECT_EQ (conditioner.lpY1, 0.0);
}

TEST (ChannelConditioner, BadInputSamplesAreForgottenAndTheChannelRecovers)
{
    const auto big = std::numeric_limits<double>::max();
    const std::vector<double> bursts[] = {
        { notANumber },
        { infinity },
        { -infinity },
        { big, -big },   // overflows inside the DC blocker
    };

    for (const auto& burst : bursts)
    {
        SCOPED_TRACE (burst.front());
        auto conditioner = preparedWithSeed (44100.0, 5);

        for (int n = 0; n < 64; ++n)
            conditioner.processInput (0.25);

        for (const auto bad : burst)
        {
            const auto out = conditioner.processInput (bad);
            EXPECT_TRUE (std::isfinite (out));
            EXPECT_LE (std::abs (out), clipCeiling + 1.0e-6);
        }

        EXPECT_EQ (conditioner.dcX1, 0.0);
        EXPECT_EQ (conditioner.dcY1, 0.0);

        // From silence again: a steady input comes through, finite, and settles within the ring.
        for (int n = 0; n < 16; ++n)
        {
            const auto out = conditioner.processInput (0.25);
            ASSERT_TRUE (std::isfinite (out)) << "sample " << n;

            if (n >= ChannelConditioner::jitterLength)
            {
                EXPECT_NEAR (out, 0.25, 1.0e-3) << "sample " << n;
            }
        }

        EXPECT_TRUE (std::isfinite (conditioner.dcY1));
    }
}
} // namespace
