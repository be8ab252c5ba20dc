#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in's audio processor: one per plug-in instance, created on the heap
// by the plug-in factory. Every piece of signal-chain state is held by value,
// so nothing is allocated after construction.
class QuorvaneDriftkilnAudioProcessor : public juce::AudioProcessor
{
public:
    QuorvaneDriftkilnAudioProcessor();
    ~QuorvaneDriftkilnAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    juce::AudioProcessorValueTreeState parameterState;

private:
    juce::ValueTree withEveryParameterPresent (juce::ValueTree restored) const;

    template <typename SampleType>
    void processAudio (juce::AudioBuffer<SampleType>& buffer);

    template <typename SampleType>
    void passInputToOutputs (juce::AudioBuffer<SampleType>& buffer);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaneDriftkilnAudioProcessor)
};
