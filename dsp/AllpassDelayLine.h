#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>

// One all-pass stage, H(z) = (z^-D - g) / (1 - g z^-D), over a fixed ring read with
// linear interpolation. The delay is given on every call, so it may move from sample
// to sample; the networks set `gain` before each call and clear() leaves it alone.
struct AllpassDelayLine
{
    static constexpr int ringLength = 131072;

    void clear() noexcept
    {
        buffer.fill (0.0);
        writeIndex = 0;
    }

    double process (double x, double delaySamples) noexcept
    {
        // max in this order keeps the 1 for a delay that is not a number.
        const auto delay = std::max (1.0, delaySamples);

        auto position = writeIndex - delay;

        if (position < 0.0)
            position += ringLength;

        if (position < 0.0)
            position = wrapLongDelay (position);

        // The fraction comes from the position itself: a position that rounds up to the
        // ring's length reads slot 0 with no fraction rather than extrapolating from it.
        const auto whole = static_cast<int> (position);
        const auto fraction = position - whole;
        const auto i = whole % ringLength;
        const auto j = (i + 1) % ringLength;

        const auto delayed = (slot (j) - slot (i)) * fraction + slot (i);
        auto v = delayed - x * gain;

        if (! std::isfinite (v))
            v = 0.0;

        slot (writeIndex) = v * gain + x;
        writeIndex = (writeIndex + 1) % ringLength;
        return v;
    }

    std::array<double, ringLength> buffer {};
    int writeIndex = 0;
    double gain = 0.5;

private:
    double& slot (int index) noexcept  { return buffer[static_cast<size_t> (index)]; }

    // Delays longer than the ring read it modulo its length, in one exact step so that no
    // delay can hold up the audio thread; an infinite one reads the whole ring back.
    double wrapLongDelay (double position) const noexcept
    {
        const auto wrapped = std::fmod (position, static_cast<double> (ringLength)) + ringLength;
        return std::isfinite (wrapped) ? wrapped : static_cast<double> (writeIndex);
    }
};
