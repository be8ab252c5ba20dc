#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace qdk::host
{

// A few seconds of plucked strings, made in code: a short melodic pattern with
// rests, so echoes and reverb tails are easy to hear. Mono, the same at every call.
juce::AudioBuffer<float> makeDemoSignal (double sampleRate);

} // namespace qdk::host
