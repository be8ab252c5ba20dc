/*
 * Checks BiquadSection's designs and filtering against an independent reference. cookbook()
 * recomputes the normalised coefficients, so each design from setParameters can be compared term
 * by term. magnitudeAt() evaluates the transfer function from the stored coefficients to check
 * gains at chosen frequencies. designed() runs prepare before setParameters, so every design
 * starts from a known sample rate. Further tests pin down the per-sample difference equation, the
 * flushing of tiny states, the handling of NaN designs and non-finite results, and that prepare
 * resets the state but keeps the coefficients.
 */
#include "dsp/BiquadSection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <iterator>
#include <limits>

namespace
{
// Both cookbook and magnitudeAt use this value, so the reference angles and the evaluated angles
// agree to the last bit.
constexpr auto pi = 3.14159265358979323846;
constexpr auto infinity = std::numeric_limits<double>::infinity();
constexpr auto notANumber = std::numeric_limits<double>::quiet_NaN();

// The five coefficients with a0 already divided out, so a plain copy of a section's fields
// compares directly with the reference.
struct Coefficients
{
    double b0, b1, b2, a1, a2;
};

Coefficients coefficientsOf (const BiquadSection& s)
{
    return { s.b0, s.b1, s.b2, s.a1, s.a2 };
}

// Robert Bristow-Johnson's cookbook formulas as published, normalised by a0; the
// band-pass is the constant 0 dB peak form with its numerator scaled by A.
Coefficients cookbook (BiquadSection::Type type, double fs, double f0, double Q, double dBgain)
{
    // A is the square root of the linear gain, 10^(dB/40): 6 dB gives about 1.413, whose square,
    // about 1.995, is the peak's gain at its centre.
    const auto A = std::pow (10.0, dBgain / 40.0);
    // Normalised angular frequency: 1 kHz at 44.1 kHz gives about 0.1425 rad.
    const auto w0 = 2.0 * pi * f0 / fs;
    const auto cosw0 = std::cos (w0);
    // Alpha grows as Q shrinks, which widens the response, so the Q floor and the Q narrowing
    // tested below both show up here.
    const auto alpha = std::sin (w0) / (2.0 * Q);
    const auto twoSqrtAAlpha = 2.0 * std::sqrt (A) * alpha;

    double b0, b1, b2, a0, a1, a2;

    // highShelf, passThrough and any unknown value share the last branch, matching the expectation
    // that an unknown type designs as a high shelf; no test asks this for passThrough.
    switch (type)
    {
        case BiquadSection::peak:
            b0 = 1 + alpha * A;  b1 = -2 * cosw0;  b2 = 1 - alpha * A;
            a0 = 1 + alpha / A;  a1 = -2 * cosw0;  a2 = 1 - alpha / A;
            break;
        case BiquadSection::bandPass:
            // Scaling the numerator by A makes the centre gain A, which is half the requested dB:
            // 6 dB comes out as dbToGain (3.0).
            b0 = A * alpha;  b1 = 0;  b2 = -A * alpha;
            a0 = 1 + alpha;  a1 = -2 * cosw0;  a2 = 1 - alpha;
            break;
        case BiquadSection::lowShelf:
            b0 = A * ((A + 1) - (A - 1) * cosw0 + twoSqrtAAlpha);
            b1 = 2 * A * ((A - 1) - (A + 1) * cosw0);
            b2 = A * ((A + 1) - (A - 1) * cosw0 - twoSqrtAAlpha);
            a0 = (A + 1) + (A - 1) * cosw0 + twoSqrtAAlpha;
            a1 = -2 * ((A - 1) + (A + 1) * cosw0);
            a2 = (A + 1) + (A - 1) * cosw0 - twoSqrtAAlpha;
            break;
        case BiquadSection::highShelf:
        case BiquadSection::passThrough:
        default:
            b0 = A * ((A + 1) + (A - 1) * cosw0 + twoSqrtAAlpha);
            b1 = -2 * A * ((A - 1) + (A + 1) * cosw0);
            b2 = A * ((A + 1) + (A - 1) * cosw0 - twoSqrtAAlpha);
            a0 = (A + 1) - (A - 1) * cosw0 + twoSqrtAAlpha;
            a1 = 2 * ((A - 1) - (A + 1) * cosw0);
            a2 = (A + 1) - (A - 1) * cosw0 - twoSqrtAAlpha;
            break;
    }

    // Dividing by a0 gives the normalised form the section stores, in which a0 is an implied 1.
    return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}

// An absolute 1e-12 per term; these coefficients are of order one, so this is close to rounding
// error.
void expectCoefficientsNear (const Coefficients& actual, const Coefficients& expected)
{
    EXPECT_NEAR (actual.b0, expected.b0, 1.0e-12);
    EXPECT_NEAR (actual.b1, expected.b1, 1.0e-12);
    EXPECT_NEAR (actual.b2, expected.b2, 1.0e-12);
    EXPECT_NEAR (actual.a1, expected.a1, 1.0e-12);
    EXPECT_NEAR (actual.a2, expected.a2, 1.0e-12);
}

// Exact comparison: pass-through means b0 is exactly 1 and the other four are exactly 0, not
// merely close to those values.
bool isPassThrough (const BiquadSection& s)
{
    const std::equal_to<double> same;
    return same (s.b0, 1.0) && same (s.b1, 0.0) && same (s.b2, 0.0) && same (s.a1, 0.0) && same (s.a2, 0.0);
}

// Evaluates H at z = e^(-jw). At 0 Hz, z1 is 1, so the gain is (b0 + b1 + b2) / (1 + a1 + a2); at
// half the rate, z1 is -1.
double magnitudeAt (const BiquadSection& s, double hz)
{
    // Uses the section's own sampleRate, so the result follows whatever prepare set.
    const auto z1 = std::polar (1.0, -2.0 * pi * hz / s.sampleRate);
    const auto z2 = z1 * z1;
    return std::abs ((s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2));
}

double dbToGain (double db) { return std::pow (10.0, db / 20.0); }

// prepare comes first because the design depends on the rate, for example through the frequency
// limit of 0.499 times the rate.
BiquadSection designed (BiquadSection::Type type, double fs, double hz, double q, double gainDb)
{
    BiquadSection s;
    s.prepare (fs);
    s.setParameters (type, hz, q, gainDb);
    return s;
}

// The default rate is 44.1 kHz with unit coefficients, so outputs equal inputs exactly, even at
// 1e-20.
TEST (BiquadSection, FreshSectionPassesItsInputThrough)
{
    BiquadSection s;
    EXPECT_EQ (s.sampleRate, 44100.0);
    EXPECT_TRUE (isPassThrough (s));

    for (const auto x : { 1.0, -0.5, 0.25, 1.0e-20, 3.0 })
        EXPECT_EQ (s.processSample (x), x);
}

// For peak and shelves the cut-off lies between 0.0005 and 0.001 dB in either direction;
// passThrough collapses at any gain, and the band-pass never does, even at 0 dB.
TEST (BiquadSection, TinyGainsPassThroughExceptForTheBandPass)
{
    struct Case { BiquadSection::Type type; double gainDb; bool passesThrough; };
    const Case cases[] = {
        { BiquadSection::peak, 0.0005, true },
        { BiquadSection::peak, -0.0005, true },
        { BiquadSection::lowShelf, 0.0005, true },
        { BiquadSection::highShelf, -0.0005, true },
        { BiquadSection::passThrough, 12.0, true },
        { BiquadSection::peak, 0.001, false },
        { BiquadSection::lowShelf, -0.001, false },
        { BiquadSection::bandPass, 0.0005, false },
        { BiquadSection::bandPass, 0.0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "type " << c.type << ", " << c.gainDb << " dB");

        // Starts from a real design with non-zero states, so a redesign that left the old
        // coefficients or touched the state would show.
        auto s = designed (BiquadSection::peak, 44100.0, 3000.0, 1.0, 6.0);
        s.s1 = 0.125;
        s.s2 = -0.0625;

        // Q 2 is passed, but the low shelf is checked against 0.707 because shelves ignore Q; the
        // only high-shelf case here passes through, so it is not compared.
        s.setParameters (c.type, 1000.0, 2.0, c.gainDb);

        EXPECT_EQ (isPassThrough (s), c.passesThrough);
        EXPECT_EQ (s.s1, 0.125);
        EXPECT_EQ (s.s2, -0.0625);

        if (! c.passesThrough)
            expectCoefficientsNear (coefficientsOf (s), cookbook (c.type, 44100.0, 1000.0,
                                                                 c.type == BiquadSection::lowShelf ? 0.707 : 2.0,
                                                                 c.gainDb));
    }

    // The band-pass peaks at A, half its gain in dB: about unity at a tiny gain.
    EXPECT_NEAR (magnitudeAt (designed (BiquadSection::bandPass, 44100.0, 1000.0, 2.0, 0.0005), 1000.0),
                 1.0, 1.0e-4);
}

// peak and bandPass raise Q to at least 0.1, while every other value, unknown ones included, uses
// 0.707.
TEST (BiquadSection, QFloorsAtOneTenthForResonantTypesAndShelvesIgnoreIt)
{
    struct Case { int type; double q; BiquadSection::Type expectedType; double expectedQ; };
    const Case cases[] = {
        { BiquadSection::peak, 0.05, BiquadSection::peak, 0.1 },
        { BiquadSection::peak, 4.0, BiquadSection::peak, 4.0 },
        { BiquadSection::bandPass, 0.0, BiquadSection::bandPass, 0.1 },
        { BiquadSection::bandPass, 3.0, BiquadSection::bandPass, 3.0 },
        { BiquadSection::lowShelf, 5.0, BiquadSection::lowShelf, 0.707 },
        { BiquadSection::highShelf, 0.2, BiquadSection::highShelf, 0.707 },
        { 7, 3.0, BiquadSection::highShelf, 0.707 },     // an unknown type is a high shelf
        { -1, 0.5, BiquadSection::highShelf, 0.707 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "type " << c.type << ", q " << c.q);
        // At -7.5 dB no type collapses to pass-through, so every case is compared with the
        // reference.
        const auto s = designed (static_cast<BiquadSection::Type> (c.type), 48000.0, 2500.0, c.q, -7.5);
        expectCoefficientsNear (coefficientsOf (s), cookbook (c.expectedType, 48000.0, 2500.0, c.expectedQ, -7.5));
    }
}

TEST (BiquadSection, FrequencyAboveTheLimitIsClampedAndNarrowsTheQ)
{
    // 0.499 x 32 kHz = 15,968 Hz; the request scales Q by 15,968 / 20,000 = 0.7984.
    expectCoefficientsNear (coefficientsOf (designed (BiquadSection::highShelf, 32000.0, 20000.0, 0.707, 6.0)),
                            cookbook (BiquadSection::highShelf, 32000.0, 15968.0, 0.707 * 0.7984, 6.0));

    // The same rule holds for a peak asked for at 40 kHz: Q 2 × 15,968 / 40,000 = 0.7984.
    expectCoefficientsNear (coefficientsOf (designed (BiquadSection::peak, 32000.0, 40000.0, 2.0, 6.0)),
                            cookbook (BiquadSection::peak, 32000.0, 15968.0, 2.0 * 15968.0 / 40000.0, 6.0));

    // At 44.1 kHz the limit is 22,005.9 Hz and 20 kHz is used as asked.
    expectCoefficientsNear (coefficientsOf (designed (BiquadSection::highShelf, 44100.0, 20000.0, 0.707, 6.0)),
                            cookbook (BiquadSection::highShelf, 44100.0, 20000.0, 0.707, 6.0));
}

// Low shelf: its gain at DC and unity at Nyquist; high shelf: the reverse; peak: its gain at the
// centre and unity at DC; band-pass: half its dB gain at the centre.
TEST (BiquadSection, DesignsReachTheirGainsAtDcNyquistAndCentre)
{
    // Relative tolerance; at -300 dB the shelf's DC gain comes out of heavy cancellation.
    struct Case { BiquadSection::Type type; double fs, hz, q, gainDb, atHz, expectedGain, tolerance; };
    const Case cases[] = {
        { BiquadSection::lowShelf, 44100.0, 20.0, 0.707, -12.0, 0.0, dbToGain (-12.0), 1.0e-8 },
        { BiquadSection::lowShelf, 44100.0, 20.0, 0.707, -12.0, 22050.0, 1.0, 1.0e-8 },
        { BiquadSection::lowShelf, 96000.0, 20.0, 0.707, -300.0, 0.0, dbToGain (-300.0), 2.0e-3 },
        { BiquadSection::highShelf, 48000.0, 1000.0, 0.707, 9.0, 0.0, 1.0, 1.0e-8 },
        { BiquadSection::highShelf, 48000.0, 1000.0, 0.707, 9.0, 24000.0, dbToGain (9.0), 1.0e-8 },
        { BiquadSection::peak, 44100.0, 1000.0, 2.0, 6.0, 1000.0, dbToGain (6.0), 1.0e-8 },
        { BiquadSection::peak, 44100.0, 1000.0, 2.0, 6.0, 0.0, 1.0, 1.0e-8 },
        { BiquadSection::bandPass, 44100.0, 1000.0, 2.0, 6.0, 1000.0, dbToGain (3.0), 1.0e-8 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "type " << c.type << " at " << c.fs << " Hz, gain at " << c.atHz);
        const auto s = designed (c.type, c.fs, c.hz, c.q, c.gainDb);
        // Dividing by the expected gain makes the tolerance relative, which the -300 dB case needs
        // because its gain is 1e-15.
        EXPECT_NEAR (magnitudeAt (s, c.atHz) / c.expectedGain, 1.0, c.tolerance);
    }

    // With b1 = 0 and b2 = -b0 the numerator sums to zero at z = 1, so the band-pass has an exact
    // zero at DC.
    EXPECT_NEAR (magnitudeAt (designed (BiquadSection::bandPass, 44100.0, 1000.0, 2.0, 6.0), 0.0), 0.0, 1.0e-12);
}

// A direct-form reference tracks its own x and y history; the section's s1/s2 form must agree
// within 1e-12 for 2000 samples of a sine with an impulse added at sample 10.
TEST (BiquadSection, FiltersAsTheDifferenceEquationOfItsCoefficients)
{
    auto s = designed (BiquadSection::lowShelf, 44100.0, 200.0, 0.707, -9.0);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    for (int n = 0; n < 2000; ++n)
    {
        const auto x = std::sin (0.05 * n) + (n == 10 ? 1.0 : 0.0);
        const auto y = s.b0 * x + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2;
        EXPECT_NEAR (s.processSample (x), y, 1.0e-12) << "sample " << n;
        x2 = x1; x1 = x;
        y2 = y1; y1 = y;
    }
}

// A fresh section has zero a1 and a2, so one sample leaves the input in both states unless it is
// flushed: 9.9e-16 becomes 0 and 1e-15 stays.
TEST (BiquadSection, StatesBelowOneFemtoAreFlushedAndOneFemtoIsKept)
{
    // b1 = b2 = 1 and nothing else, so both states take the input as they are stored.
    const struct { double x, expectedState; } cases[] = {
        { 9.9e-16, 0.0 },
        { -9.9e-16, 0.0 },
        { 1.0e-15, 1.0e-15 },
        { -1.0e-15, -1.0e-15 },
        { 3.0e-15, 3.0e-15 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        BiquadSection s;
        s.b0 = 0.0;
        s.b1 = 1.0;
        s.b2 = 1.0;

        s.processSample (c.x);
        EXPECT_EQ (s.s1, c.expectedState);
        EXPECT_EQ (s.s2, c.expectedState);
    }
}

// A NaN frequency or gain leaves the earlier low-shelf design in place, whichever type is asked
// for.
TEST (BiquadSection, DesignsThatAreNotNumbersKeepTheCoefficientsItHad)
{
    auto s = designed (BiquadSection::lowShelf, 44100.0, 20.0, 0.707, -12.0);
    const auto before = coefficientsOf (s);

    s.setParameters (BiquadSection::peak, notANumber, 1.0, 6.0);
    expectCoefficientsNear (coefficientsOf (s), before);

    s.setParameters (BiquadSection::highShelf, 1000.0, 0.707, notANumber);
    expectCoefficientsNear (coefficientsOf (s), before);

    s.setParameters (BiquadSection::bandPass, notANumber, 1.0, 0.0);
    expectCoefficientsNear (coefficientsOf (s), before);
}

// A non-finite result returns 0 and zeroes both states, after which the section matches a fresh
// one exactly.
TEST (BiquadSection, NonFiniteResultGivesZeroAndTheSectionRecoversFromSilence)
{
    for (const auto bad : { infinity, -infinity, notANumber })
    {
        SCOPED_TRACE (bad);
        auto s = designed (BiquadSection::lowShelf, 44100.0, 20.0, 0.707, -12.0);
        auto fresh = designed (BiquadSection::lowShelf, 44100.0, 20.0, 0.707, -12.0);

        // The first sample leaves non-zero state behind, so the reset that follows is visible.
        EXPECT_NE (s.processSample (0.5), 0.0);
        EXPECT_EQ (s.processSample (bad), 0.0);
        EXPECT_EQ (s.s1, 0.0);
        EXPECT_EQ (s.s2, 0.0);

        // From then on it filters exactly like a section that starts from silence.
        for (int n = 0; n < 16; ++n)
            EXPECT_EQ (s.processSample (0.5), fresh.processSample (0.5)) << n;
    }

    // A state that has run away to infinity is cleared in the same way.
    auto s = designed (BiquadSection::lowShelf, 44100.0, 20.0, 0.707, -12.0);
    s.s1 = infinity;
    // An infinite s1 makes the result non-finite, so this call gives 0 and clears the state, and
    // the next result is finite again.
    EXPECT_EQ (s.processSample (0.5), 0.0);
    EXPECT_TRUE (std::isfinite (s.processSample (0.5)));
}

// prepare sets the rate and zeroes s1 and s2 but does not redesign for the new rate.
TEST (BiquadSection, PrepareClearsTheStateAndKeepsTheDesign)
{
    auto s = designed (BiquadSection::peak, 44100.0, 1000.0, 1.0, 6.0);
    const auto design = coefficientsOf (s);

    for (int n = 0; n < 100; ++n)
        s.processSample (std::sin (0.1 * n));

    s.prepare (96000.0);

    EXPECT_EQ (s.sampleRate, 96000.0);
    EXPECT_EQ (s.s1, 0.0);
    EXPECT_EQ (s.s2, 0.0);
    expectCoefficientsNear (coefficientsOf (s), design);

    // The same design from a cleared state gives the same response as a new section's.
    auto fresh = designed (BiquadSection::peak, 44100.0, 1000.0, 1.0, 6.0);
    // Only the field is set, without prepare, so both sections hold the 44.1 kHz design at a 96
    // kHz rate; identical impulse responses show that prepare left nothing else behind.
    fresh.sampleRate = 96000.0;

    for (int n = 0; n < 32; ++n)
        EXPECT_EQ (s.processSample (n == 0 ? 1.0 : 0.0), fresh.processSample (n == 0 ? 1.0 : 0.0));
}
} // namespace
