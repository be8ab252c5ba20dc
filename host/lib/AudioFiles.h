#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace qdk::host
{

struct AudioClip
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

// Reads a whole WAV file into memory.
juce::Result readWavFile (const juce::File& file, AudioClip& clip);

// Writes a 32-bit float WAV file. The samples go to a temporary file beside the
// target, which takes the target's name only once it is complete, so a failed
// write never leaves a partial file under the target's name.
juce::Result writeFloatWavFile (const juce::File& file, const AudioClip& clip);

// Writes bytes to a file in the same all-or-nothing way.
juce::Result writeFileAtomically (const juce::File& file, const juce::MemoryBlock& data);

} // namespace qdk::host
