#include "editor/PluginEditor.h"

#include <cmath>

namespace
{
// The window's fonts keep the legacy metrics, so a height means what it meant
// before portable metrics and the texts keep their sizes.
juce::Font legacyFont (const juce::FontOptions& options)
{
    return juce::Font (options.withMetricsKind (juce::TypefaceMetricsKind::legacy));
}

void drawTextIn (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Justification justification)
{
    g.drawText (text, area.toFloat(), justification, true);
}

void setUpKnob (juce::Slider& knob)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 20);
}

bool isNoteMode (float delayModeValue)
{
    return delayModeValue >= 0.5f; // false for NaN
}

const juce::Colour backgroundColour { 0xff212121 };
} // namespace

QuorvaneDriftkilnAudioProcessorEditor::QuorvaneDriftkilnAudioProcessorEditor (QuorvaneDriftkilnAudioProcessor& processorToEdit)
    : AudioProcessorEditor (processorToEdit),
      audioProcessor (processorToEdit)
{
    // With no parent and no look-and-feel of its own, this is the shared default
    // look-and-feel: every window of the plug-in in the host process gets these.
    auto& defaultLookAndFeel = getLookAndFeel();
    defaultLookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::white.withAlpha (0.5f));
    defaultLookAndFeel.setColour (juce::Slider::thumbColourId, juce::Colours::white);
    defaultLookAndFeel.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    defaultLookAndFeel.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::black.withAlpha (0.3f));
    defaultLookAndFeel.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::white.withAlpha (0.4f));

    syncToggle.setButtonText ("Sync");
    syncToggle.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    syncToggle.setColour (juce::ToggleButton::tickColourId, juce::Colours::white);
    addAndMakeVisible (syncToggle);

    // The two delay knobs start hidden; the delay mode shows one of them.
    for (auto* knob : { &syncNoteSlider, &delayTimeSlider })
    {
        setUpKnob (*knob);
        addChildComponent (*knob);
    }

    for (auto* knob : { &delayFeedbackSlider, &grinderSlider, &grinderWidenessSlider,
                        &millSlider, &rpmSlider, &millWidenessSlider, &mixSlider })
    {
        setUpKnob (*knob);
        addAndMakeVisible (*knob);
    }

    // The cut-off read-outs are painted by the editor, so moving a cut knob
    // repaints it.
    for (auto* cutKnob : { &superLowSlider, &superHighSlider })
    {
        setUpKnob (*cutKnob);
        cutKnob->onValueChange = [this] { repaint(); };
        addAndMakeVisible (*cutKnob);
    }

    setUpKnob (masterMixSlider);
    addAndMakeVisible (masterMixSlider);

    auto& state = audioProcessor.parameterState;
    delayModeAttachment = std::make_unique<ButtonAttachment> (state, "DELAY_MODE", syncToggle);
    delayTimeAttachment = std::make_unique<SliderAttachment> (state, "DELAY_TIME", delayTimeSlider);
    syncNoteAttachment = std::make_unique<SliderAttachment> (state, "SYNC_NOTE", syncNoteSlider);
    delayFeedbackAttachment = std::make_unique<SliderAttachment> (state, "DELAY_FB", delayFeedbackSlider);
    grinderAttachment = std::make_unique<SliderAttachment> (state, "GRINDER", grinderSlider);
    grinderWidenessAttachment = std::make_unique<SliderAttachment> (state, "GRINDER_WIDENESS", grinderWidenessSlider);
    millAttachment = std::make_unique<SliderAttachment> (state, "MILL", millSlider);
    rpmAttachment = std::make_unique<SliderAttachment> (state, "RPM", rpmSlider);
    millWidenessAttachment = std::make_unique<SliderAttachment> (state, "MILL_WIDENESS", millWidenessSlider);
    mixAttachment = std::make_unique<SliderAttachment> (state, "MIX", mixSlider);
    superLowAttachment = std::make_unique<SliderAttachment> (state, "SUPER_LOW", superLowSlider);
    superHighAttachment = std::make_unique<SliderAttachment> (state, "SUPER_HIGH", superHighSlider);
    masterMixAttachment = std::make_unique<SliderAttachment> (state, "MASTER_MIX", masterMixSlider);

    // parameterChanged makes a SafePointer to this editor on host threads. The
    // framework creates a component's weak-reference holder lazily, which is not
    // thread-safe; creating it here, on the message thread and before the listener
    // is registered, leaves those threads only sharing the existing holder.
    [[maybe_unused]] const SafePointer<QuorvaneDriftkilnAudioProcessorEditor> weakReferenceHolder (this);

    state.addParameterListener ("DELAY_MODE", this);

    setSize (720, 700);

    if (const auto* delayMode = state.getRawParameterValue ("DELAY_MODE"))
        updateDelayModeVisibility (delayMode->load());
}

QuorvaneDriftkilnAudioProcessorEditor::~QuorvaneDriftkilnAudioProcessorEditor()
{
    // Once this returns, parameterChanged is neither running nor called again
    // for this editor; updates already posted find it gone (see parameterChanged).
    audioProcessor.parameterState.removeParameterListener ("DELAY_MODE", this);
}

void QuorvaneDriftkilnAudioProcessorEditor::visibilityChanged()
{
    if (! isVisible())
        return;

    if (const auto* delayMode = audioProcessor.parameterState.getRawParameterValue ("DELAY_MODE"))
        updateDelayModeVisibility (delayMode->load());
}

void QuorvaneDriftkilnAudioProcessorEditor::resized()
{
    syncToggle.setBounds (50, 80, 100, 20);
    delayTimeSlider.setBounds (50, 105, 100, 115);
    syncNoteSlider.setBounds (50, 105, 100, 115);
    delayFeedbackSlider.setBounds (180, 105, 100, 115);
    grinderSlider.setBounds (310, 105, 100, 115);
    grinderWidenessSlider.setBounds (440, 105, 100, 115);
    millSlider.setBounds (180, 300, 100, 115);
    rpmSlider.setBounds (310, 300, 100, 115);
    millWidenessSlider.setBounds (440, 300, 100, 115);
    mixSlider.setBounds (570, 300, 100, 115);
    superLowSlider.setBounds (50, 495, 100, 115);
    superHighSlider.setBounds (180, 495, 100, 115);
    masterMixSlider.setBounds (570, 495, 100, 115);
}

void QuorvaneDriftkilnAudioProcessorEditor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID != "DELAY_MODE")
        return;

    // This may run on a host thread: touch no component here. The message carries
    // the value it was posted with, and a weak pointer, so an update still queued
    // when the window closes finds the editor gone and does nothing.
    juce::MessageManager::callAsync ([editor = SafePointer<QuorvaneDriftkilnAudioProcessorEditor> (this), newValue]
                                     {
                                         if (auto* target = editor.getComponent())
                                             target->updateDelayModeVisibility (newValue);
                                     });
}

void QuorvaneDriftkilnAudioProcessorEditor::updateDelayModeVisibility (float delayModeValue)
{
    const auto noteMode = isNoteMode (delayModeValue);
    delayTimeSlider.setVisible (! noteMode);
    syncNoteSlider.setVisible (noteMode);

    // Also when nothing switched: the delay caption follows the mode.
    repaint();
}

juce::String QuorvaneDriftkilnAudioProcessorEditor::delayCaption (float delayModeValue)
{
    return isNoteMode (delayModeValue) ? "DELAY NOTE" : "DELAY TIME";
}

float QuorvaneDriftkilnAudioProcessorEditor::knobValueToCutoffHz (float knobValue, float baseHz, bool divide)
{
    const auto travel = std::abs (knobValue);

    // Written so that a NaN knob value also gives the base, never a NaN frequency.
    if (! (travel >= 0.1f))
        return baseHz;

    const auto factor = std::pow (2.0f, travel / 30.0f);
    const auto hz = divide ? baseHz / factor : factor * baseHz;
    return juce::jlimit (20.0f, 20000.0f, hz);
}

juce::String QuorvaneDriftkilnAudioProcessorEditor::formatFrequency (float hz)
{
    if (hz >= 1000.0f)
        return juce::String (static_cast<double> (hz / 1000.0f), 1) + "k";

    return juce::String (static_cast<int> (hz)) + "Hz";
}

void QuorvaneDriftkilnAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto titleFont = legacyFont ({ "Arial", 20.0f, juce::Font::bold });
    const auto sectionFont = legacyFont ({ 15.0f, juce::Font::bold });
    const auto descriptionFont = legacyFont ({ 15.0f, juce::Font::plain });
    const auto captionFont = legacyFont ({ 13.0f, juce::Font::plain });
    const auto labelFont = legacyFont ({ 14.0f, juce::Font::plain });

    const auto& state = audioProcessor.parameterState;
    const auto rawValueOrZero = [&state] (const char* parameterID)
    {
        const auto* value = state.getRawParameterValue (parameterID);
        return value != nullptr ? value->load() : 0.0f;
    };

    g.fillAll (backgroundColour);

    g.setColour (juce::Colours::white);
    g.setFont (titleFont);
    drawTextIn (g, "Quorvane Drift Kiln", { 25, 12, getWidth() - 50, 30 }, juce::Justification::left);

    g.setColour (juce::Colours::white.withAlpha (0.3f));
    for (const auto y : { 50, 245, 440 })
        g.drawHorizontalLine (y, 20.0f, (float) getWidth() - 20.0f);

    g.setColour (juce::Colours::white);

    // A bold caption, then its plain description running on right after it.
    const auto drawSection = [&] (const juce::String& caption, const juce::String& description, int y)
    {
        g.setFont (sectionFont);
        drawTextIn (g, caption, { 25, y, 200, 20 }, juce::Justification::left);

        const auto captionWidth = juce::GlyphArrangement::getStringWidthInt (sectionFont, caption);
        g.setFont (descriptionFont);
        drawTextIn (g, description, { 25 + captionWidth, y, 600, 20 }, juce::Justification::left);
    };

    drawSection ("DELAY", " (Transforming echoes into reverb across time via Grinder)", 53);
    drawSection ("REVERB", " (Grinding-mill reverb: Adjusting density via MILL and time-expansion with RPM)", 248);

    g.setFont (sectionFont);
    drawTextIn (g, "FREQUENCY POLISHER & MASTER MIX", { 25, 443, 670, 20 }, juce::Justification::left);

    // Captions sit just under their knob, labels and read-outs just above it.
    const auto caption = [&] (const juce::String& text, int x, int y)
    {
        g.setFont (captionFont);
        drawTextIn (g, text, { x, y, 100, 20 }, juce::Justification::centred);
    };

    const auto label = [&] (const juce::String& text, int x, int y)
    {
        g.setFont (labelFont);
        drawTextIn (g, text, { x, y, 100, 15 }, juce::Justification::centred);
    };

    caption (delayCaption (rawValueOrZero ("DELAY_MODE")), 50, 222);
    caption ("FEEDBACK", 180, 222);
    caption ("GRINDER", 310, 222);
    caption ("G ENCLOSURE", 440, 222);
    label ("Narrow to Wide", 440, 87);

    caption ("MILL", 180, 417);
    caption ("RPM", 310, 417);
    caption ("M ENCLOSURE", 440, 417);
    caption ("REVERB MIX", 570, 417);
    label ("Narrow to Wide", 440, 282);
    label ("DlyWet/Rev", 570, 282);

    caption ("Lo CUT", 50, 612);
    caption ("Hi CUT", 180, 612);
    caption ("MASTER MIX", 570, 612);
    label ("DRY / WET", 570, 475);

    label (formatFrequency (knobValueToCutoffHz (rawValueOrZero ("SUPER_LOW"), 20.0f, false)), 50, 475);
    label (formatFrequency (knobValueToCutoffHz (rawValueOrZero ("SUPER_HIGH"), 20000.0f, true)), 180, 475);
}
