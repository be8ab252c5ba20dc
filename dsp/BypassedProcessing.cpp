#include "processor/PluginProcessor.h"

// While the host bypasses the plug-in the input stays in place; with a single
// input channel it is spread to every further channel, so a mono input reaches
// both outputs of the mono-to-stereo layout. No signal-chain state is touched.
template <typename SampleType>
void QuorvaneDriftkilnAudioProcessor::passInputToOutputs (juce::AudioBuffer<SampleType>& buffer)
{
    const auto numSamples = buffer.getNumSamples();

    // A host that hands over fewer channels than the layout promises must not
    // make us write outside the buffer.
    const auto numOutputChannels = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());

    for (auto channel = getMainBusNumInputChannels(); channel < numOutputChannels; ++channel)
        buffer.clear (channel, 0, numSamples);

    if (getTotalNumInputChannels() == 1)
        for (auto channel = 1; channel < buffer.getNumChannels(); ++channel)
            buffer.copyFrom (channel, 0, buffer.getReadPointer (0), numSamples);
}

void QuorvaneDriftkilnAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    passInputToOutputs (buffer);
}

void QuorvaneDriftkilnAudioProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    passInputToOutputs (buffer);
}
