#pragma once

#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

// The plug-in clients run the message queue this way; the modal dispatch loop is
// compiled out of this build.
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace editor_test
{
// The editor's children, in the order it adds them.
enum Child
{
    syncToggle,
    syncNoteKnob,
    delayTimeKnob,
    delayFeedbackKnob,
    grinderKnob,
    grinderWidenessKnob,
    millKnob,
    rpmKnob,
    millWidenessKnob,
    mixKnob,
    superLowKnob,
    superHighKnob,
    masterMixKnob,
    numChildren
};

// Runs posted messages until `done` holds; the cap only stops a broken test from
// hanging.
inline bool runMessagesUntil (const std::function<bool()>& done)
{
    const auto start = juce::Time::getMillisecondCounter();

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() - start > 20000)
            return false;

        juce::detail::dispatchNextMessageOnSystemQueue (true);
    }

    return true;
}

// Messages are delivered in the order they were posted, so once a marker posted
// now has run, everything posted before it has run too.
inline void deliverPostedMessages()
{
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    ASSERT_TRUE (juce::MessageManager::callAsync ([delivered] { *delivered = true; }));
    ASSERT_TRUE (runMessagesUntil ([&] { return delivered->load(); }));
}

inline void setRawValue (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, float rawValue)
{
    auto* parameter = state.getParameter (parameterID);
    ASSERT_NE (parameter, nullptr) << parameterID;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (rawValue));
}

inline float rawValue (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID)
{
    return state.getRawParameterValue (parameterID)->load();
}

// The knob's editable text box, or null.
inline juce::Label* textBoxOf (juce::Slider& knob)
{
    for (auto* child : knob.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;

    return nullptr;
}

// Counts the editor's whole-area repaints (a child repainting itself only marks
// its own part of the editor).
class RepaintCounter : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++wholeRepaints; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { return true; }
    void releaseResources() override {}

    int wholeRepaints = 0;
};

inline std::unique_ptr<QuorvaneDriftkilnAudioProcessorEditor> createEditorFor (QuorvaneDriftkilnAudioProcessor& processor)
{
    return std::unique_ptr<QuorvaneDriftkilnAudioProcessorEditor> (
        dynamic_cast<QuorvaneDriftkilnAudioProcessorEditor*> (processor.createEditor()));
}

// A processor with its editor open, as a host shows it.
struct OpenEditor
{
    // Parameters given here take their raw values before the window opens.
    explicit OpenEditor (std::initializer_list<std::pair<const char*, float>> rawValuesBeforeOpening = {})
    {
        for (const auto& [parameterID, value] : rawValuesBeforeOpening)
            setRawValue (state, parameterID, value);

        editor = createEditorFor (*processor);
        editor->setVisible (true);
    }

    juce::Component& child (Child index) const { return *editor->getChildComponent (index); }
    juce::Slider& knob (Child index) const { return dynamic_cast<juce::Slider&> (child (index)); }
    juce::ToggleButton& toggle() const { return dynamic_cast<juce::ToggleButton&> (child (syncToggle)); }

    bool showsNoteKnob() const { return child (syncNoteKnob).isVisible() && ! child (delayTimeKnob).isVisible(); }
    bool showsTimeKnob() const { return child (delayTimeKnob).isVisible() && ! child (syncNoteKnob).isVisible(); }

    RepaintCounter& countRepaints() const
    {
        auto* counter = new RepaintCounter();
        editor->setCachedComponentImage (counter); // the editor owns it
        counter->wholeRepaints = 0;                // installing it repaints once
        return *counter;
    }

    // On the heap: the processor holds all its delay memory by value.
    std::unique_ptr<QuorvaneDriftkilnAudioProcessor> processor = std::make_unique<QuorvaneDriftkilnAudioProcessor>();
    juce::AudioProcessorValueTreeState& state = processor->parameterState;
    std::unique_ptr<QuorvaneDriftkilnAudioProcessorEditor> editor;
};
} // namespace editor_test
