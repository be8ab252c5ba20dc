#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

// One second-order IIR section in transposed direct form II, in double precision.
// Coefficients are stored already divided by a0; the feedback ones are subtracted.
// A fresh section passes its input through unchanged at 44.1 kHz.
struct BiquadSection
{
    enum Type : int
    {
        peak = 0,
        lowShelf = 1,
        highShelf = 2,
        passThrough = 3,
        bandPass = 4
    };

    // Stores the rate and clears the state; the coefficients stay until the next design.
    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        s1 = 0.0;
        s2 = 0.0;
    }

    // Designs the section for the stored rate. The state is kept, so a section that was
    // passing through resumes where it stood. Any type value not listed is a high shelf.
    void setParameters (Type type, double frequencyHz, double q, double gainDb) noexcept
    {
        if (type == passThrough || (std::abs (gainDb) < 0.001 && type != bandPass))
        {
            b0 = 1.0;
            b1 = b2 = a1 = a2 = 0.0;
            return;
        }

        // Written so that a frequency that is not a number stays one and the design is rejected.
        const auto frequencyLimit = 0.499 * sampleRate;
        const auto fc = frequencyHz > frequencyLimit ? frequencyLimit : frequencyHz;

        // A clamped frequency also lowers the effective Q by the same factor.
        const auto limitScale = frequencyHz > fc ? fc / frequencyHz : 1.0;

        const auto A = std::pow (10.0, gainDb / 40.0);
        const auto w = fc * juce::MathConstants<double>::twoPi / sampleRate;
        const auto sn = std::sin (w);
        const auto cs = std::cos (w);
        const auto qEffective = (type == peak || type == bandPass) ? std::max (q, 0.1) : 0.707;
        const auto alpha = sn / (2.0 * qEffective * limitScale);

        const auto design = designFor (type, A, cs, alpha);

        // A degenerate or non-numeric design is ignored and the previous one stays.
        if (std::abs (design.a0) > 1.0e-12)
        {
            b0 = design.b0 / design.a0;
            b1 = design.b1 / design.a0;
            b2 = design.b2 / design.a0;
            a1 = design.a1 / design.a0;
            a2 = design.a2 / design.a0;
        }
    }

    double processSample (double x) noexcept
    {
        const auto y = x * b0 + s1;
        s1 = (x * b1 - y * a1) + s2;
        s2 = x * b2 - y * a2;

        if (std::abs (s1) < 1.0e-15)
            s1 = 0.0;

        if (std::abs (s2) < 1.0e-15)
            s2 = 0.0;

        if (std::isfinite (y))
            return y;

        // A non-finite sample or a state that ran away must not silence the
        // section until the host prepares it again: start afresh from silence.
        s1 = 0.0;
        s2 = 0.0;
        return 0.0;
    }

    double sampleRate = 44100.0;
    double s1 = 0.0;
    double s2 = 0.0;
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;

private:
    struct Unnormalised
    {
        double b0, b1, b2, a0, a1, a2;
    };

    // The Audio EQ Cookbook's formulas, with the Q form of alpha for the shelves too.
    // The band-pass is the constant 0 dB peak form scaled by A.
    static Unnormalised designFor (Type type, double A, double cs, double alpha) noexcept
    {
        if (type == peak)
            return { 1.0 + alpha * A, -2.0 * cs, 1.0 - alpha * A,
                     1.0 + alpha / A, -2.0 * cs, 1.0 - alpha / A };

        if (type == bandPass)
            return { alpha * A, 0.0, -alpha * A,
                     1.0 + alpha, -2.0 * cs, 1.0 - alpha };

        const auto S = 2.0 * std::sqrt (A) * alpha;

        if (type == lowShelf)
            return { A * (((A + 1.0) - (A - 1.0) * cs) + S),
                     2.0 * A * ((A - 1.0) - (A + 1.0) * cs),
                     A * (((A + 1.0) - (A - 1.0) * cs) - S),
                     ((A + 1.0) + (A - 1.0) * cs) + S,
                     -2.0 * ((A - 1.0) + (A + 1.0) * cs),
                     ((A + 1.0) + (A - 1.0) * cs) - S };

        return { A * (((A + 1.0) + (A - 1.0) * cs) + S),
                 -2.0 * A * ((A - 1.0) + (A + 1.0) * cs),
                 A * (((A + 1.0) + (A - 1.0) * cs) - S),
                 ((A + 1.0) - (A - 1.0) * cs) + S,
                 2.0 * ((A - 1.0) - (A + 1.0) * cs),
                 ((A + 1.0) - (A - 1.0) * cs) - S };
    }
};
