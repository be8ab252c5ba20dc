/*
 * Tests the editor as a host opens it, mostly through the OpenEditor helper: it checks the fixed
 * child layout at several sizes, each knob's style and its two-way binding to a parameter, the
 * sync switch choosing which delay knob shows, note-name entry, and the colours written to the
 * shared look-and-feel. Each test builds its own processor and editor and sets raw parameter
 * values through the state. Children are found by their Child index, so the tests depend on the
 * order in which the editor adds them.
 */
#include "EditorTestSupport.h"

namespace
{
using namespace editor_test;

// The editor reports a fixed 720 by 700 and no resizing, yet a host may still call setSize; every
// child must then stay exactly where it was placed.
TEST (EditorLayout, ChildrenKeepTheirFixedBoundsWhateverTheEditorSize)
{
    OpenEditor open;
    auto& editor = *open.editor;

    EXPECT_EQ (editor.getWidth(), 720);
    EXPECT_EQ (editor.getHeight(), 700);
    EXPECT_FALSE (editor.isResizable());
    // Asserting the count first stops the loops below from indexing a child that does not exist.
    ASSERT_EQ (editor.getNumChildComponents(), numChildren);

    struct Row { Child child; juce::Rectangle<int> bounds; };
    // delayTimeKnob and syncNoteKnob share one rectangle; the sync test shows that only one of
    // them is visible at a time.
    const Row rows[] = {
        { syncToggle,          { 50, 80, 100, 20 } },
        { delayTimeKnob,       { 50, 105, 100, 115 } },
        { syncNoteKnob,        { 50, 105, 100, 115 } },
        { delayFeedbackKnob,   { 180, 105, 100, 115 } },
        { grinderKnob,         { 310, 105, 100, 115 } },
        { grinderWidenessKnob, { 440, 105, 100, 115 } },
        { millKnob,            { 180, 300, 100, 115 } },
        { rpmKnob,             { 310, 300, 100, 115 } },
        { millWidenessKnob,    { 440, 300, 100, 115 } },
        { mixKnob,             { 570, 300, 100, 115 } },
        { superLowKnob,        { 50, 495, 100, 115 } },
        { superHighKnob,       { 180, 495, 100, 115 } },
        { masterMixKnob,       { 570, 495, 100, 115 } },
    };

    // The first size is the opening size; the other two are smaller and larger, so no bound may be
    // derived from the editor's width or height.
    for (const auto size : { juce::Point<int> (720, 700), { 300, 200 }, { 1000, 900 } })
    {
        editor.setSize (size.x, size.y);

        for (const auto& row : rows)
            EXPECT_EQ (open.child (row.child).getBounds(), row.bounds) << "child " << row.child << " at editor size " << size.toString();
    }

    // The switch ends above the shared delay-knob place.
    EXPECT_FALSE (open.child (syncToggle).getBounds().intersects (open.child (delayTimeKnob).getBounds()));
}

TEST (EditorLayout, EveryKnobIsAnEditableRotaryAttachedToItsParameter)
{
    // Each parameter gets three distinct values, so a check can only pass if the value from its
    // own step arrived.
    struct Row { Child child; const char* parameterID; float valueBeforeOpening, valueFromHost, valueFromKnob; };
    const Row rows[] = {
        { syncNoteKnob,        "SYNC_NOTE",        3.0f,   17.0f,   5.0f },
        { delayTimeKnob,       "DELAY_TIME",       123.45f, 1500.0f, 42.0f },
        { delayFeedbackKnob,   "DELAY_FB",         0.7f,   0.2f,    0.98f },
        { grinderKnob,         "GRINDER",          0.25f,  0.9f,    0.4f },
        { grinderWidenessKnob, "GRINDER_WIDENESS", 0.3f,   0.6f,    0.0f },
        { millKnob,            "MILL",             0.61f,  0.12f,   0.9f },
        { rpmKnob,             "RPM",              0.33f,  0.77f,   0.1f },
        { millWidenessKnob,    "MILL_WIDENESS",    0.44f,  0.55f,   0.2f },
        { mixKnob,             "MIX",              0.81f,  0.18f,   0.6f },
        { superLowKnob,        "SUPER_LOW",        150.0f, 30.0f,   270.0f },
        { superHighKnob,       "SUPER_HIGH",       -90.0f, -270.0f, -30.0f },
        { masterMixKnob,       "MASTER_MIX",       0.05f,  0.95f,   0.5f },
    };

    OpenEditor open;
    for (const auto& row : rows)
        setRawValue (open.state, row.parameterID, row.valueBeforeOpening);

    // A second window opened on the same processor starts from the current values.
    open.editor.reset();
    // Destroying the first editor and building a new one means the new knobs can only show
    // valueBeforeOpening by reading the state at construction.
    open.editor = createEditorFor (*open.processor);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.parameterID);
        auto& knob = open.knob (row.child);
        const auto& range = open.state.getParameter (row.parameterID)->getNormalisableRange();

        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_TRUE (knob.isTextBoxEditable());
        EXPECT_EQ (knob.getTextBoxWidth(), 80);
        EXPECT_EQ (knob.getTextBoxHeight(), 20);
        // The knob limits equal the raw range ends, so knob values are raw parameter values rather
        // than 0 to 1.
        EXPECT_EQ (knob.getMinimum(), range.start);
        EXPECT_EQ (knob.getMaximum(), range.end);

        EXPECT_FLOAT_EQ ((float) knob.getValue(), row.valueBeforeOpening);

        setRawValue (open.state, row.parameterID, row.valueFromHost);
        // No message delivery happens between the host's change and the check, so the knob must
        // follow the parameter synchronously.
        EXPECT_FLOAT_EQ ((float) knob.getValue(), row.valueFromHost);

        // Synchronous notification makes the knob's change reach the state before the next line
        // reads it.
        knob.setValue (row.valueFromKnob, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (rawValue (open.state, row.parameterID), row.valueFromKnob);

        // A double-click returns the knob to the parameter's default.
        EXPECT_FLOAT_EQ ((float) knob.getDoubleClickReturnValue(),
                         range.convertFrom0to1 (open.state.getParameter (row.parameterID)->getDefaultValue()));
    }
}

TEST (EditorLayout, SyncSwitchFollowsDelayModeAndItsClickSwitchesTheKnobsLater)
{
    struct Row { float modeAtOpening; bool toggleOn; };
    for (const auto row : { Row { 0.0f, false }, Row { 1.0f, true } })
    {
        SCOPED_TRACE (row.modeAtOpening);
        // DELAY_MODE takes 0 or 1 before the window opens; 1 turns the switch on and shows the
        // note knob.
        OpenEditor open { { "DELAY_MODE", row.modeAtOpening } };
        auto& toggle = open.toggle();

        EXPECT_EQ (toggle.getButtonText(), "Sync");
        EXPECT_EQ (toggle.findColour (juce::ToggleButton::textColourId), juce::Colours::white);
        EXPECT_EQ (toggle.findColour (juce::ToggleButton::tickColourId), juce::Colours::white);
        EXPECT_EQ (toggle.getToggleState(), row.toggleOn);
        EXPECT_EQ (open.showsNoteKnob(), row.toggleOn);
        EXPECT_EQ (open.showsTimeKnob(), ! row.toggleOn);

        // The constructor itself applies the mode, before any window shows it.
        const auto unshown = createEditorFor (*open.processor);
        // This editor is never made visible, so its children's visibility can only come from the
        // constructor.
        EXPECT_EQ (unshown->getChildComponent (syncNoteKnob)->isVisible(), row.toggleOn);
        EXPECT_EQ (unshown->getChildComponent (delayTimeKnob)->isVisible(), ! row.toggleOn);

        // A click sets the parameter at once; the knobs switch when the posted
        // update is delivered.
        toggle.setToggleState (! row.toggleOn, juce::sendNotificationSync);
        // For example, with toggleOn true the click turns the switch off and DELAY_MODE reads 0.
        EXPECT_EQ (rawValue (open.state, "DELAY_MODE"), row.toggleOn ? 0.0f : 1.0f);
        EXPECT_EQ (open.showsNoteKnob(), row.toggleOn);

        // This runs the message queue until a marker posted now has run, which delivers the
        // editor's queued update.
        deliverPostedMessages();
        EXPECT_EQ (open.showsNoteKnob(), ! row.toggleOn);
        EXPECT_EQ (open.showsTimeKnob(), row.toggleOn);
    }
}

TEST (EditorLayout, NoteKnobShowsAndAcceptsTheNoteNames)
{
    OpenEditor open;
    auto& noteKnob = open.knob (syncNoteKnob);
    auto* textBox = textBoxOf (noteKnob);
    ASSERT_NE (textBox, nullptr);

    // At opening, before any value is set, the note knob's text box shows "1/8".
    EXPECT_EQ (textBox->getText(), "1/8");

    // Raw value 14 appears as "1/4". Typing "1 Bar" below stores 19, and typing "1/64T" stores 1,
    // so the text box both formats and parses note names.
    setRawValue (open.state, "SYNC_NOTE", 14.0f);
    EXPECT_EQ (noteKnob.getValue(), 14.0);
    EXPECT_EQ (textBox->getText(), "1/4");

    textBox->setText ("1 Bar", juce::sendNotificationSync);
    EXPECT_EQ (noteKnob.getValue(), 19.0);
    EXPECT_EQ (rawValue (open.state, "SYNC_NOTE"), 19.0f);
    EXPECT_EQ (textBox->getText(), "1 Bar");

    textBox->setText ("1/64T", juce::sendNotificationSync);
    EXPECT_EQ (rawValue (open.state, "SYNC_NOTE"), 1.0f);
}

TEST (EditorLayout, EveryWindowSetsTheKnobColoursOnTheSharedLookAndFeel)
{
    auto& shared = juce::LookAndFeel::getDefaultLookAndFeel();

    struct Row { int colourID; juce::uint32 argb; };
    const Row rows[] = {
        { juce::Slider::rotarySliderFillColourId,  0x80ffffff },
        { juce::Slider::thumbColourId,             0xffffffff },
        { juce::Slider::textBoxTextColourId,       0xffffffff },
        { juce::Slider::textBoxBackgroundColourId, 0x4c000000 },
        { juce::Slider::textBoxOutlineColourId,    0x66ffffff },
    };

    // Painting each colour red first means the test passes only if opening an editor writes the
    // expected colours.
    for (const auto& row : rows)
        shared.setColour (row.colourID, juce::Colours::red);

    auto expectColoursSet = [&] (const char* when)
    {
        for (const auto& row : rows)
            EXPECT_EQ (shared.findColour (row.colourID).getARGB(), row.argb) << "colour " << std::hex << row.colourID << ' ' << when;
    };

    {
        OpenEditor open;
        // The editor has no look-and-feel of its own, so it draws with the default one shared by
        // every component.
        EXPECT_EQ (&open.editor->getLookAndFeel(), &shared);
        expectColoursSet ("while the window is open");
    }

    // Closing the window leaves the colours as the editor set them.
    expectColoursSet ("after the window closed");

    // Resetting one colour and opening again shows that each construction writes the colours, not
    // only the first one.
    shared.setColour (juce::Slider::thumbColourId, juce::Colours::red);
    OpenEditor reopened;
    expectColoursSet ("after reopening");
}
} // namespace
