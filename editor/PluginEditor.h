#pragma once

#include "processor/PluginProcessor.h"

// The plug-in's window: twelve rotary knobs and the "Sync" switch, each attached
// to one parameter of the processor's parameterState, at fixed places in a
// 720 by 700 window. The delay-time knob and the note-value knob share one
// place; DELAY_MODE decides which of them is shown.
class QuorvaneDriftkilnAudioProcessorEditor : public juce::AudioProcessorEditor,
                                              public juce::AudioProcessorValueTreeState::Listener
{
public:
    explicit QuorvaneDriftkilnAudioProcessorEditor (QuorvaneDriftkilnAudioProcessor&);
    ~QuorvaneDriftkilnAudioProcessorEditor() override;

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Called on whichever thread changed DELAY_MODE: it only posts the new value
    // to the message thread.
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Shows the note-value knob for a delay mode of 0.5 or more and the
    // delay-time knob otherwise (a NaN counts as free time), then repaints.
    // Message thread only.
    void updateDelayModeVisibility (float delayModeValue);

    // The caption painted under the shared delay-knob place.
    static juce::String delayCaption (float delayModeValue);

    // A master cut knob's value as the frequency its read-out shows: an octave
    // per 30 units of travel away from baseHz, upwards or (divide) downwards,
    // held within 20 Hz to 20 kHz.
    static float knobValueToCutoffHz (float knobValue, float baseHz, bool divide);

    // "640Hz" below 1 kHz (truncated), "1.3k" from 1 kHz on.
    static juce::String formatFrequency (float hz);

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    QuorvaneDriftkilnAudioProcessor& audioProcessor;

    // Controls in the host's parameter order; the attachments follow them all,
    // so each attachment is destroyed before the control it drives.
    juce::Slider millSlider;
    juce::Slider rpmSlider;
    juce::Slider mixSlider;
    juce::Slider grinderSlider;
    juce::Slider grinderWidenessSlider;
    juce::Slider millWidenessSlider;
    juce::Slider delayTimeSlider;
    juce::Slider delayFeedbackSlider;
    juce::Slider masterMixSlider;
    juce::ToggleButton syncToggle;
    juce::Slider syncNoteSlider;
    juce::Slider superLowSlider;
    juce::Slider superHighSlider;

    std::unique_ptr<SliderAttachment> millAttachment;
    std::unique_ptr<SliderAttachment> rpmAttachment;
    std::unique_ptr<SliderAttachment> mixAttachment;
    std::unique_ptr<SliderAttachment> grinderAttachment;
    std::unique_ptr<SliderAttachment> grinderWidenessAttachment;
    std::unique_ptr<SliderAttachment> millWidenessAttachment;
    std::unique_ptr<SliderAttachment> delayTimeAttachment;
    std::unique_ptr<SliderAttachment> delayFeedbackAttachment;
    std::unique_ptr<SliderAttachment> masterMixAttachment;
    std::unique_ptr<ButtonAttachment> delayModeAttachment;
    std::unique_ptr<SliderAttachment> syncNoteAttachment;
    std::unique_ptr<SliderAttachment> superLowAttachment;
    std::unique_ptr<SliderAttachment> superHighAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaneDriftkilnAudioProcessorEditor)
};
