#pragma once

#include "dsp/AllpassDelayLine.h"
#include "dsp/BiquadSection.h"
#include "dsp/ChannelConditioner.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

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
    using Smoother = juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>;
    static constexpr int echoRingLength = 1 << 19;

    // Signal-chain state, all held by value (32 MiB of delay memory included) so
    // that nothing is allocated after construction. Index 0 is left, 1 is right.
    std::array<AllpassDelayLine, 16> millLines;        // element 8 * channel + stage
    std::array<double, 2> millFeedback {};
    std::array<AllpassDelayLine, 8> grinderLines;      // element 4 * channel + stage
    std::array<double, 2> grinderFeedback {};
    Smoother millSmoother;
    Smoother rpmSmoother;
    Smoother delayTimeSmoother;
    Smoother delayFeedbackSmoother;
    Smoother masterMixSmoother;
    Smoother grinderSmoother;
    Smoother grinderWidenessSmoother;
    Smoother millWidenessSmoother;
    std::array<std::array<double, echoRingLength>, 2> delayBuffers {};
    int delayWriteIndex = 0;
    double dspSampleRate = 44100.0;
    std::array<BiquadSection, 4> masterCutFilters;     // left low, left high, right low, right high
    std::array<ChannelConditioner, 2> conditioners;

    // The master low and high cut in dB glide like the smoothed controls: a
    // deep shelf redesigned in one jump turns its old state into a burst far
    // louder than the signal it cuts.
    Smoother superLowSmoother;
    Smoother superHighSmoother;

    // Lets the tests seed the conditioners' noise and look at the chain's state.
    friend struct SignalChainProbe;

    juce::ValueTree withEveryParameterPresent (juce::ValueTree restored) const;

    template <typename SampleType>
    void processAudio (juce::AudioBuffer<SampleType>& buffer);

    template <typename SampleType>
    void passInputToOutputs (juce::AudioBuffer<SampleType>& buffer);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaneDriftkilnAudioProcessor)
};
