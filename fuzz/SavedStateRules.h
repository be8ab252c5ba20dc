#pragma once

#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// What a host relies on after it has handed the processor any block at all:
// the processor still saves a block the framework can read back, that block
// restores the same values, and every parameter holds a value a host could
// have given it (inside its range, on its grid). Shared by the saved-state
// fuzzer and the regression tests made from its findings.
namespace savedStateRules
{
inline juce::MemoryBlock saveState (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// The framework's XML frame: "VC2!", the text's length (size - 9), one line of
// XML text and a zero byte.
inline juce::String findBrokenFrame (const juce::MemoryBlock& block)
{
    const auto size = block.getSize();
    if (size < 10)
        return "the saved block has only " + juce::String ((int) size) + " bytes";

    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    if (juce::ByteOrder::littleEndianInt (bytes) != 0x21324356)
        return "the saved block does not start with VC2!";
    if (juce::ByteOrder::littleEndianInt (bytes + 4) != (juce::uint32) (size - 9))
        return "the saved block's length field is not its size - 9";
    if (bytes[size - 1] != 0)
        return "the saved block does not end with a zero byte";
    if (std::memchr (bytes + 8, 0, size - 9) != nullptr)
        return "the saved text holds a zero byte";

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), (int) size - 9);
    if (text.containsAnyOf ("\r\n"))
        return "the saved text is not one line";
    if (juce::parseXML (text) == nullptr)
        return "the saved text does not parse as XML";

    return {};
}

inline bool isWholeNumber (float value) { return std::isfinite (value) && juce::exactlyEqual (value, std::floor (value)); }

// Float parameters move on a 0.01 grid counted from their minimum; a choice
// holds a whole index. The framework works its grid points out in float from
// the minimum, so a point lies within a rounding step of the range's largest
// magnitude, not of its own: SUPER_HIGH's -0.12 is held as -0.119995117.
inline juce::String findValueOffItsGrid (QuorvaneDriftkilnAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        const auto& id = ranged->getParameterID();
        const auto& range = ranged->getNormalisableRange();
        const auto value = processor.parameterState.getRawParameterValue (id)->load();
        const auto where = [&] { return id + " holds " + juce::String (value, 9); };

        if (! std::isfinite (value) || value < range.start || value > range.end)
            return where() + ", outside " + juce::String (range.start) + " to " + juce::String (range.end);

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged))
        {
            if (! isWholeNumber (value) || value >= (float) choice->choices.size())
                return where() + ", not a choice index";
            continue;
        }

        const auto steps = std::round (((double) value - range.start) / 0.01);
        const auto onGrid = (float) (range.start + steps * 0.01);
        const auto magnitude = std::max ({ std::abs (range.start), std::abs (range.end), std::abs (onGrid) });
        const auto tolerance = 2.0f * (std::nextafter (magnitude, HUGE_VALF) - magnitude);
        if (std::abs (value - onGrid) > tolerance)
            return where() + ", off its 0.01 grid";
    }

    return {};
}

inline std::vector<float> rawValues (QuorvaneDriftkilnAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values.push_back (processor.parameterState.getRawParameterValue (ranged->getParameterID())->load());
    return values;
}

// Checks the processor after a restore. `mirror` is a second processor, set
// back to `baseline` here, that the saved block is restored into: it must end
// up with the same values. (The blocks themselves may differ: a parameter
// child without a value takes the default, and whether the framework writes
// that value back depends on the parameter's earlier history.)
inline juce::String findBrokenRule (QuorvaneDriftkilnAudioProcessor& processor,
                                    QuorvaneDriftkilnAudioProcessor& mirror,
                                    const juce::MemoryBlock& baseline)
{
    const auto saved = saveState (processor);

    if (auto broken = findBrokenFrame (saved); broken.isNotEmpty())
        return broken;
    if (auto broken = findValueOffItsGrid (processor); broken.isNotEmpty())
        return broken;

    mirror.setStateInformation (baseline.getData(), (int) baseline.getSize());
    mirror.setStateInformation (saved.getData(), (int) saved.getSize());

    if (rawValues (mirror) != rawValues (processor))
        return "restoring the saved block gives other values";

    return {};
}
} // namespace savedStateRules
