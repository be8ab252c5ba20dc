#include "dsp/AllpassDelayLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>

namespace
{
constexpr int ringLength = 131072;
constexpr auto infinity = std::numeric_limits<double>::infinity();
constexpr auto notANumber = std::numeric_limits<double>::quiet_NaN();

class AllpassDelayLineTest : public ::testing::Test
{
protected:
    // The internal value the line wrote `callsAgo` calls before the next one.
    double writtenAgo (int callsAgo) const
    {
        const auto slot = ((line->writeIndex - callsAgo) % ringLength + ringLength) % ringLength;
        return line->buffer[static_cast<size_t> (slot)];
    }

    // Fills the whole ring, and past its end, with distinct values.
    void fillRing()
    {
        for (int n = 0; n < ringLength + 17; ++n)
            line->process (std::sin (0.37 * n) + 0.001 * (n % 101), 3.0);
    }

    // A megabyte of ring: kept off the stack.
    std::unique_ptr<AllpassDelayLine> line = std::make_unique<AllpassDelayLine>();
};

TEST_F (AllpassDelayLineTest, FreshLineIsEmptyWithGainOneHalf)
{
    EXPECT_EQ (line->writeIndex, 0);
    EXPECT_EQ (line->gain, 0.5);
    EXPECT_EQ (std::count (line->buffer.begin(), line->buffer.end(), 0.0), ringLength);
}

TEST_F (AllpassDelayLineTest, ImpulseResponseIsTheAllpassSeries)
{
    // H(z) = (z^-1 - g) / (1 - g z^-1): h[0] = -g, h[n] = (1 - g^2) g^(n - 1).
    const double expected[] = { -0.5, 0.75, 0.375, 0.1875, 0.09375, 0.046875 };

    for (size_t n = 0; n < std::size (expected); ++n)
        EXPECT_DOUBLE_EQ (line->process (n == 0 ? 1.0 : 0.0, 1.0), expected[n]) << "sample " << n;
}

TEST_F (AllpassDelayLineTest, ImpulseResponseFollowsGainAndDelay)
{
    line->gain = -0.7;
    const int delay = 5;

    for (int n = 0; n < 4 * delay + 1; ++n)
    {
        const auto y = line->process (n == 0 ? 1.0 : 0.0, delay);

        if (n == 0)
            EXPECT_DOUBLE_EQ (y, 0.7);
        else if (n % delay == 0)
            EXPECT_NEAR (y, (1.0 - 0.49) * std::pow (-0.7, n / delay - 1), 1.0e-15) << "sample " << n;
        else
            EXPECT_EQ (y, 0.0) << "sample " << n;
    }
}

TEST_F (AllpassDelayLineTest, DelayReadsTheInternalValuesWrittenThatManyCallsEarlier)
{
    // delay, then the weights of the values written k and k + 1 calls earlier.
    struct Case { double delay; int callsAgo; double weightNear, weightFar; };
    const Case cases[] = {
        { 0.3, 1, 1.0, 0.0 },                         // below one sample: raised to one
        { -4.0, 1, 1.0, 0.0 },
        { notANumber, 1, 1.0, 0.0 },                  // not a number: one sample
        { 1.0, 1, 1.0, 0.0 },
        { 2.5, 2, 0.5, 0.5 },
        { 7.25, 7, 0.75, 0.25 },
        { 131071.5, 131071, 0.5, 0.5 },
        { 131072.0, 131072, 1.0, 0.0 },               // the whole ring: the oldest slot
        { 3.0 * ringLength + 5.0, 5, 1.0, 0.0 },      // longer than the ring: read modulo
        { 0x1p40 + 6.0, 6, 1.0, 0.0 },                // far longer: wrapped in one step
        { infinity, 131072, 1.0, 0.0 },               // infinite: the whole ring
    };

    fillRing();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.delay);
        const auto x = 0.125;
        const auto expected = c.weightNear * writtenAgo (c.callsAgo) + c.weightFar * writtenAgo (c.callsAgo + 1)
                              - line->gain * x;
        EXPECT_NEAR (line->process (x, c.delay), expected, 1.0e-12);
    }
}

TEST_F (AllpassDelayLineTest, WriteIndexWrapsAndReadsInterpolateAcrossTheRingEnd)
{
    line->gain = 0.0; // a plain delay, so the slots hold the inputs
    line->writeIndex = ringLength - 1;

    EXPECT_EQ (line->process (2.0, 1.0), 0.0);
    EXPECT_EQ (line->buffer[ringLength - 1], 2.0);
    EXPECT_EQ (line->writeIndex, 0);

    EXPECT_EQ (line->process (6.0, 1.0), 2.0);
    EXPECT_EQ (line->writeIndex, 1);

    // Reads halfway between the last slot and slot 0.
    EXPECT_DOUBLE_EQ (line->process (0.0, 1.5), 4.0);
}

TEST_F (AllpassDelayLineTest, ReadJustBeforeTheRingEndTakesNoFractionBeyondIt)
{
    // A delay a hair above the write index puts the read a hair below the ring's end,
    // which rounds to the end itself: that is slot 0, not slot 0 plus a whole ring.
    line->gain = 0.0;

    for (const auto x : { 1.0, 2.0, 3.0, 4.0, 5.0 })
        line->process (x, 1.0);

    EXPECT_NEAR (line->process (0.0, 5.0 + 1.0e-12), 1.0, 1.0e-9);
}

TEST_F (AllpassDelayLineTest, NonFiniteInputGivesZeroAndIsStoredAsItCame)
{
    for (const auto bad : { infinity, -infinity, notANumber })
    {
        SCOPED_TRACE (bad);
        line->clear();
        line->process (0.5, 1.0);

        const auto slot = static_cast<size_t> (line->writeIndex);
        EXPECT_EQ (line->process (bad, 1.0), 0.0);

        const auto stored = line->buffer[slot];

        if (std::isnan (bad))
            EXPECT_TRUE (std::isnan (stored));
        else
            EXPECT_EQ (stored, bad);

        // Reading that slot back is not finite either: it comes out as 0 too, and the
        // line is itself again once the slot has passed.
        EXPECT_EQ (line->process (0.25, 1.0), 0.0);
        EXPECT_EQ (line->process (0.25, 1.0), 0.125);
    }
}

TEST_F (AllpassDelayLineTest, EveryDelayReturnsPromptlyWithAFiniteValue)
{
    // Delays so long that adding a ring length no longer moves them, and ones that are
    // not finite, must neither hold up the audio thread nor read outside the ring.
    fillRing();

    for (const auto delay : { 0x1p80, 1.0e300, std::numeric_limits<double>::max(), infinity, -infinity, notANumber })
    {
        SCOPED_TRACE (delay);
        const auto before = line->writeIndex;
        EXPECT_TRUE (std::isfinite (line->process (0.5, delay)));
        EXPECT_EQ (line->writeIndex, (before + 1) % ringLength);
    }
}

TEST_F (AllpassDelayLineTest, ClearEmptiesTheRingButKeepsTheGain)
{
    line->gain = 0.3;
    fillRing();

    line->clear();

    EXPECT_EQ (line->writeIndex, 0);
    EXPECT_EQ (line->gain, 0.3);
    EXPECT_EQ (std::count (line->buffer.begin(), line->buffer.end(), 0.0), ringLength);

    // Silence in gives exact silence out.
    for (int n = 0; n < 64; ++n)
        EXPECT_EQ (line->process (0.0, 1.0 + n % 7), 0.0);
}
} // namespace
