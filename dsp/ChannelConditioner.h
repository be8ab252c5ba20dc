#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>

// A channel's front and back end. The input side removes DC, bends peaks above 0.7
// with a gentle cubic clip and re-reads the result a tiny, noise-modulated fraction of
// a sample late (a small timing jitter). The output side is a first-order low-pass at
// 0.45 x the sample rate, at most 35 kHz. The two sides share no state.
struct ChannelConditioner
{
    // Clears every filter, noise and ring state and designs both filters for the rate.
    // The noise generator keeps its state, so each conditioner keeps its own sequence.
    void prepare (double newSampleRate) noexcept
    {
        dcY1 = 0.0;
        dcX1 = 0.0;
        lpY1 = 0.0;
        lpX1 = 0.0;
        sampleRate = newSampleRate;

        pinkState.fill (0.0);
        jitterBuffer.fill (0.0);
        jitterWriteIndex = 0;

        // DC blocker: zero at DC, pole just inside the unit circle (about 0.25 Hz at any rate).
        const auto dcW = juce::MathConstants<double>::pi / sampleRate;
        const auto c = std::cos (dcW);
        const auto s = std::sin (dcW);
        const auto n = 1.0 / (s * 0.5 + 1.0);
        dcA1 = -c * n;
        dcB1 = (c + 1.0) * (-0.5) * n;
        dcB0 = (c + 1.0) * 0.5 * n;

        // Bilinear one-pole low-pass with pre-warping.
        const auto fc = std::min (0.45 * sampleRate, 35000.0);
        const auto t = std::tan (fc * juce::MathConstants<double>::twoPi / sampleRate * 0.5);
        lpB0 = t / (t + 1.0);
        lpB1 = lpB0;
        lpA1 = (t - 1.0) / (t + 1.0);
    }

    double processInput (double x) noexcept
    {
        auto y = (dcB1 * dcX1 + x * dcB0) - dcA1 * dcY1;

        if (std::isfinite (y))
        {
            dcX1 = x;
            dcY1 = std::abs (y) < 1.0e-15 ? 0.0 : y;
        }
        else
        {
            // One bad host sample must not silence the channel for good: forget it and
            // carry on from silence, so the next finite sample is conditioned normally.
            dcX1 = 0.0;
            dcY1 = 0.0;
            y = 0.0;
        }

        y = softClip (y);

        const auto white = random.nextDouble() * 2.0 - 1.0;
        pinkState[0] = pinkState[0] * 0.997 + white * 0.021092;
        pinkState[1] = pinkState[1] * 0.963 + white * 0.012653;
        pinkState[2] = pinkState[2] * 0.57 + white * 0.009224;

        jitterBuffer[ringSlot (jitterWriteIndex)] = y;

        const auto offset = (((pinkState[1] + pinkState[0]) + pinkState[2]) + 0.053421 * white) * 1.0e-5 + 2.0e-5;
        auto readPosition = jitterWriteIndex - offset;

        if (readPosition < 0.0)
            readPosition += jitterLength;

        const auto i0 = static_cast<int> (readPosition) % jitterLength;
        const auto f = readPosition - i0;

        const auto y0 = jitterBuffer[ringSlot (i0)];
        const auto y1 = jitterBuffer[ringSlot (i0 + 1)];
        const auto ym1 = jitterBuffer[ringSlot (i0 + 3)];
        const auto y2 = jitterBuffer[ringSlot (i0 + 2)];

        // Catmull-Rom cubic through the four ring values around the read point.
        const auto c1 = (y1 - ym1) * 0.5;
        const auto c2 = ((ym1 - y0 * 2.5) + y1 * 2.0) - y2 * 0.5;
        const auto c3 = (y2 - ym1) * 0.5 + (y0 - y1) * 1.5;
        const auto out = ((c3 * f + c2) * f + c1) * f + y0;

        jitterWriteIndex = (jitterWriteIndex + 1) % jitterLength;

        return std::isfinite (out) ? out : y;
    }

    double processOutput (double x) noexcept
    {
        const auto y = (lpB1 * lpX1 + x * lpB0) - lpA1 * lpY1;
        lpX1 = x;
        lpY1 = std::abs (y) < 1.0e-15 ? 0.0 : y;

        if (std::isfinite (y))
            return y;

        // A non-finite or overflowing sample is passed on as it came when it can
        // be, and never reaches the host as NaN or infinity; the low-pass then
        // starts afresh, so it filters again from the next sample on.
        lpX1 = 0.0;
        lpY1 = 0.0;
        return std::isfinite (x) ? x : 0.0;
    }

    // Unchanged up to 0.7 in magnitude, then a cubic bend that holds about 1.19375 from 1.2 on.
    static double softClip (double y) noexcept
    {
        if (std::abs (y) > 0.7)
        {
            const auto m = std::min (std::abs (y), 1.2);
            const auto sign = y > 0.0 ? 1.0 : -1.0;
            return (m - std::pow (m - 0.7, 3.0) * 0.05) * sign;
        }

        return y;
    }

    static constexpr int jitterLength = 4;

    double sampleRate = 44100.0;
    double dcX1 = 0.0;
    double dcY1 = 0.0;
    double dcB0 = 1.0;
    double dcB1 = 0.0;
    double dcA1 = 0.0;
    double lpX1 = 0.0;
    double lpY1 = 0.0;
    double lpB0 = 1.0;
    double lpB1 = 0.0;
    double lpA1 = 0.0;
    std::array<double, 3> pinkState {};
    juce::Random random;
    std::array<double, jitterLength> jitterBuffer {};
    int jitterWriteIndex = 0;

private:
    static size_t ringSlot (int index) noexcept
    {
        return static_cast<size_t> (index % jitterLength);
    }
};
