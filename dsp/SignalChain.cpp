#include "processor/PluginProcessor.h"

void QuorvaneDriftkilnAudioProcessor::prepareToPlay (double, int)
{
}

template <typename SampleType>
void QuorvaneDriftkilnAudioProcessor::processAudio (juce::AudioBuffer<SampleType>&)
{
}

void QuorvaneDriftkilnAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processAudio (buffer);
}

void QuorvaneDriftkilnAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    processAudio (buffer);
}
