/*
 * Checks how the editor follows DELAY_MODE and when it repaints. updateDelayModeVisibility picks
 * between the sync-note knob and the delay-time knob. parameterChanged only posts that update to
 * the message thread, and deliverPostedMessages runs whatever is queued. Values are set from a
 * std::thread to check that nothing changes before delivery, that updates apply in the order they
 * were posted, and that an update queued for a closed window is dropped. The last test counts
 * whole-editor repaints caused by the master cut knobs.
 */
#include "EditorTestSupport.h"

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace
{
using namespace editor_test;

// Values of 0.5 and above show the note knob; NaN fails that comparison and shows the time knob,
// while infinity shows the note knob. Each call repaints once, even when the shown knob does not
// change.
TEST (EditorDelayMode, OneDelayKnobIsShownForAnyModeValueAndEveryUpdateRepaints)
{
    struct Row { float value; bool showsNote; const char* what; };
    const Row rows[] = {
        { 0.0f, false, "ms" },
        { 1.0f, true, "Sync" },
        { 0.5f, true, "exactly one half" },
        { std::nextafter (0.5f, 0.0f), false, "largest float below one half" },
        { std::numeric_limits<float>::quiet_NaN(), false, "NaN" },
        { -1.0f, false, "negative" },
        { 7.0f, true, "above the range" },
        { std::numeric_limits<float>::infinity(), true, "infinity" },
    };

    OpenEditor open;
    auto& repaints = open.countRepaints();

    // From either knob shown, including the one the value already asks for.
    for (const auto startsWithNote : { false, true, false })
    {
        for (const auto& row : rows)
        {
            // A known starting knob is set first, so only the call under test is counted.
            open.editor->updateDelayModeVisibility (startsWithNote ? 1.0f : 0.0f);
            const auto repaintsBefore = repaints.wholeRepaints;

            open.editor->updateDelayModeVisibility (row.value);

            EXPECT_EQ (open.showsNoteKnob(), row.showsNote) << row.what;
            EXPECT_EQ (open.showsTimeKnob(), ! row.showsNote) << row.what;
            EXPECT_EQ (repaints.wholeRepaints, repaintsBefore + 1) << row.what;
        }
    }
}

// Only the exact ID posts an update: a different case, a trailing space or an empty ID do not, and
// nothing shows or repaints until delivery.
TEST (EditorDelayMode, OnlyTheExactDelayModeIdPostsAnUpdate)
{
    struct Row { const char* parameterID; bool posts; };
    const Row rows[] = {
        { "DELAY_MODE", true },
        { "SYNC_NOTE", false },
        { "delay_mode", false },
        { "DELAY_MODE ", false },
        { "", false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string ("\"") + row.parameterID + "\"");
        OpenEditor open;
        auto& repaints = open.countRepaints();

        open.editor->parameterChanged (row.parameterID, 1.0f);
        EXPECT_TRUE (open.showsTimeKnob()) << "nothing happens before delivery";
        EXPECT_EQ (repaints.wholeRepaints, 0);

        deliverPostedMessages();
        EXPECT_EQ (open.showsNoteKnob(), row.posts);
        EXPECT_EQ (repaints.wholeRepaints, row.posts ? 1 : 0);
    }
}

// All four changes happen before delivery; the probe posted after each change runs right after
// that change's own update, so it records the knob for that mode.
TEST (EditorDelayMode, ChangesFromAHostThreadApplyOnlyWhenDeliveredAndInOrder)
{
    OpenEditor open;
    auto& repaints = open.countRepaints();
    auto shownWhenDelivered = std::make_shared<std::vector<bool>>();
    auto* editor = open.editor.get();

    // After each change the host thread also posts a probe, which runs right after
    // that change's own update and records the knob then shown.
    std::thread host ([&]
    {
        for (const auto mode : { 1.0f, 0.0f, 1.0f, 0.0f })
        {
            setRawValue (open.state, "DELAY_MODE", mode);
            juce::MessageManager::callAsync ([shownWhenDelivered, editor]
            {
                shownWhenDelivered->push_back (editor->getChildComponent (syncNoteKnob)->isVisible());
            });
        }
    });
    host.join();

    EXPECT_EQ (rawValue (open.state, "DELAY_MODE"), 0.0f);
    EXPECT_TRUE (open.showsTimeKnob());
    EXPECT_EQ (repaints.wholeRepaints, 0);
    EXPECT_TRUE (shownWhenDelivered->empty());

    deliverPostedMessages();
    EXPECT_EQ (*shownWhenDelivered, (std::vector<bool> { true, false, true, false }));
    EXPECT_TRUE (open.showsTimeKnob());
    // The toggle ends off, as the last mode was 0.
    EXPECT_FALSE (open.toggle().getToggleState());
    EXPECT_EQ (repaints.wholeRepaints, 4);
}

// Two editors share one processor; the update queued for the closed one must not reach it, while
// the open one still switches.
TEST (EditorDelayMode, AnUpdateStillQueuedWhenTheWindowClosesIsDropped)
{
    OpenEditor open;
    auto otherWindow = createEditorFor (*open.processor);

    std::thread host ([&] { setRawValue (open.state, "DELAY_MODE", 1.0f); });
    host.join();

    open.editor.reset();
    deliverPostedMessages();

    // The window still open got its own update.
    EXPECT_TRUE (otherWindow->getChildComponent (syncNoteKnob)->isVisible());
    EXPECT_FALSE (otherWindow->getChildComponent (delayTimeKnob)->isVisible());

    // With every window closed, changes reach no editor at all.
    otherWindow.reset();
    std::thread laterHost ([&] { setRawValue (open.state, "DELAY_MODE", 0.0f); });
    laterHost.join();
    setRawValue (open.state, "DELAY_MODE", 1.0f);
    deliverPostedMessages();
    EXPECT_EQ (rawValue (open.state, "DELAY_MODE"), 1.0f);
}

// A hidden editor still applies delivered updates; setVisible (true) reapplies the stored mode of
// 1 over the manual 0, while hiding applies nothing.
TEST (EditorDelayMode, HiddenWindowStillSwitchesAndShowingItReappliesTheMode)
{
    OpenEditor open;
    auto& editor = *open.editor;

    editor.setVisible (false);
    setRawValue (open.state, "DELAY_MODE", 1.0f);
    deliverPostedMessages();
    EXPECT_TRUE (open.showsNoteKnob()) << "an update delivered while hidden";

    editor.updateDelayModeVisibility (0.0f);
    editor.setVisible (true);
    EXPECT_TRUE (open.showsNoteKnob()) << "showing applies the current mode";

    editor.updateDelayModeVisibility (0.0f);
    editor.setVisible (false);
    EXPECT_TRUE (open.showsTimeKnob()) << "hiding applies nothing";
}

// SUPER_LOW and SUPER_HIGH repaint the whole editor on automation, on typed text and on a return
// to the default, once each.
TEST (EditorDelayMode, MovingAMasterCutKnobRepaintsTheWholeEditor)
{
    struct Row { Child knob; const char* parameterID; float automated; const char* typed; float typedValue; };
    const Row rows[] = {
        { superLowKnob, "SUPER_LOW", 180.0f, "30", 30.0f },
        { superHighKnob, "SUPER_HIGH", -270.0f, "-90", -90.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.parameterID);
        OpenEditor open;
        auto& repaints = open.countRepaints();
        auto& knob = open.knob (row.knob);

        std::thread host ([&] { setRawValue (open.state, row.parameterID, row.automated); });
        host.join();
        deliverPostedMessages();
        EXPECT_FLOAT_EQ ((float) knob.getValue(), row.automated);
        EXPECT_EQ (repaints.wholeRepaints, 1) << "automation";

        // Setting the value the knob already holds causes no repaint.
        knob.setValue (knob.getValue(), juce::sendNotificationSync);
        EXPECT_EQ (repaints.wholeRepaints, 1) << "an unchanged value";

        auto* textBox = textBoxOf (knob);
        ASSERT_NE (textBox, nullptr);
        textBox->setText (row.typed, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (rawValue (open.state, row.parameterID), row.typedValue);
        EXPECT_EQ (repaints.wholeRepaints, 2) << "a typed value";

        // The double-click value is the default, 0 here, which gives the third repaint.
        knob.setValue (knob.getDoubleClickReturnValue(), juce::sendNotificationSync);
        EXPECT_EQ (rawValue (open.state, row.parameterID), 0.0f);
        EXPECT_EQ (repaints.wholeRepaints, 3) << "back to the default";
    }

    // Other knobs repaint only themselves.
    OpenEditor open;
    auto& repaints = open.countRepaints();
    open.knob (millKnob).setValue (0.9, juce::sendNotificationSync);
    setRawValue (open.state, "MASTER_MIX", 0.1f);
    EXPECT_EQ (repaints.wholeRepaints, 0);
}
} // namespace
