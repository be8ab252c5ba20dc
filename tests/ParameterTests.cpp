/*
 * Checks the processor's thirteen parameters as a host sees them. The table expectedParameters
 * lists each parameter in host order with its id, display name, plain range, default and default
 * text, and the first test walks processor->getParameters() against it index by index. Each test
 * gets a new processor from the fixture and finds parameters by id through parameterState. setRaw
 * turns a plain value into the 0..1 form before handing it to the host-notifying setter, so
 * clamping and grid snapping happen inside the parameter itself. Later tests cover both choice
 * lists, clamping, snapping and reading typed text.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Row order must match host order, because the first test compares row `index` with parameter
// `index`.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    // Plain values in the parameter's own units; they are compared with getNormalisableRange and
    // with the default converted back from 0..1.
    float minimum, maximum, defaultValue;
    // Text shown at the default. For a choice it is the chosen entry: SYNC_NOTE's default of 11
    // shows "1/8", the twelfth entry in the note list checked below.
    const char* defaultText;
};

const ExpectedParameter expectedParameters[] = {
    { "MILL", "Mill", 0.0f, 1.0f, 0.5f, "0.50" },
    { "RPM", "RPM", 0.0f, 1.0f, 0.8f, "0.80" },
    { "MIX", "REVERB MIX", 0.0f, 1.0f, 0.5f, "0.50" },
    { "GRINDER", "Grinder", 0.0f, 1.0f, 0.0f, "0.00" },
    { "GRINDER_WIDENESS", "G ENCLOSURE", 0.0f, 1.0f, 1.0f, "1.00" },
    { "MILL_WIDENESS", "M ENCLOSURE", 0.0f, 1.0f, 1.0f, "1.00" },
    { "DELAY_TIME", "Delay Time (ms)", 0.0f, 2000.0f, 300.0f, "300.00" },
    { "DELAY_FB", "Delay Feedback", 0.0f, 0.98f, 0.4f, "0.40" },
    { "MASTER_MIX", "Master Mix", 0.0f, 1.0f, 0.5f, "0.50" },
    { "DELAY_MODE", "Delay Note", 0.0f, 1.0f, 0.0f, "ms" },
    { "SYNC_NOTE", "Sync Mode", 0.0f, 19.0f, 11.0f, "1/8" },
    { "SUPER_LOW", "Master Lo Cut", 0.0f, 300.0f, 0.0f, "0.00" },
    { "SUPER_HIGH", "Master Hi Cut", -300.0f, 0.0f, 0.0f, "0.00" },
};

class Parameters : public ::testing::Test
{
protected:
    // Looks a parameter up by id and records a non-fatal failure naming the id when the lookup
    // yields null.
    juce::RangedAudioParameter& parameter (const char* id)
    {
        auto* p = processor->parameterState.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // Reads the atomic plain value held by the state tree, in the parameter's own units rather
    // than 0..1.
    float raw (const char* id) { return processor->parameterState.getRawParameterValue (id)->load(); }

    void setRaw (const char* id, float value)
    {
        auto& p = parameter (id);
        // Going through convertTo0to1 lets the parameter clamp and snap the value. For example,
        // DELAY_TIME 123.456 becomes 123.46 on its 0.01 grid.
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    std::unique_ptr<QuorvaneDriftkilnAudioProcessor> processor = std::make_unique<QuorvaneDriftkilnAudioProcessor>();
};

TEST_F (Parameters, HostSeesThirteenInOrderWithIdsNamesRangesDefaultsAndTexts)
{
    const auto& list = processor->getParameters();
    // A fatal check, so the loop never reads past the 13 table rows.
    ASSERT_EQ (list.size(), 13);

    for (int index = 0; index < list.size(); ++index)
    {
        const auto& expected = expectedParameters[index];
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (list[index]);
        ASSERT_NE (p, nullptr) << index;
        SCOPED_TRACE (expected.id);

        EXPECT_EQ (p->getParameterID(), expected.id);
        EXPECT_EQ (p->getName (100), expected.name);
        EXPECT_EQ (p->getParameterIndex(), index);
        EXPECT_EQ (p->getLabel(), juce::String());
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_EQ (p->getVersionHint(), 0);

        const auto& range = p->getNormalisableRange();
        EXPECT_EQ (range.start, expected.minimum);
        EXPECT_EQ (range.end, expected.maximum);
        EXPECT_EQ (range.skew, 1.0f);
        // getDefaultValue is normalised, so it is mapped back to plain units first. DELAY_TIME's
        // 0.15 of 0..2000 gives 300.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), expected.defaultValue);
        // A new processor's live value must already equal the default.
        EXPECT_FLOAT_EQ (raw (expected.id), expected.defaultValue);
        EXPECT_EQ (p->getCurrentValueAsText(), expected.defaultText);

        const bool isChoice = dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr;
        // Choices step by whole indices, and every other parameter steps by 0.01.
        EXPECT_EQ (range.interval, isChoice ? 1.0f : 0.01f);
        // Only rows 9 and 10, DELAY_MODE and SYNC_NOTE, may be choice parameters.
        EXPECT_EQ (isChoice, index == 9 || index == 10);
    }
}

TEST_F (Parameters, ChoiceTextsAreTheDelayModesAndNoteValues)
{
    auto* mode = dynamic_cast<juce::AudioParameterChoice*> (&parameter ("DELAY_MODE"));
    auto* note = dynamic_cast<juce::AudioParameterChoice*> (&parameter ("SYNC_NOTE"));
    ASSERT_NE (mode, nullptr);
    ASSERT_NE (note, nullptr);

    EXPECT_EQ (mode->choices, juce::StringArray ({ "ms", "Sync" }));
    EXPECT_EQ (note->choices, juce::StringArray ({ "1/128", "1/64T", "1/64", "1/64D", "1/32T", "1/32", "1/32D",
                                                   "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/8D", "1/4T",
                                                   "1/4", "1/4D", "1/2T", "1/2", "1/2D", "1 Bar" }));
}

TEST_F (Parameters, ValuesAreClampedAndSnappedToTheirGrid)
{
    struct Case { const char* id; float set; float expected; const char* text; };
    // Each case sets a plain value, then checks the stored value and its text. DELAY_FB 5 clamps
    // to its 0.98 ceiling, MILL -1 clamps to 0, and SUPER_HIGH -0.004 snaps to 0.00.
    const Case cases[] = {
        { "DELAY_TIME", 123.456f, 123.46f, "123.46" },
        { "SUPER_HIGH", -0.004f, 0.0f, "0.00" },
        { "SUPER_HIGH", -300.0f, -300.0f, "-300.00" },
        { "SUPER_LOW", 300.0f, 300.0f, "300.00" },
        { "DELAY_FB", 5.0f, 0.98f, "0.98" },
        { "MILL", -1.0f, 0.0f, "0.00" },
        { "SYNC_NOTE", 19.0f, 19.0f, "1 Bar" },
        { "DELAY_MODE", 1.0f, 1.0f, "Sync" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        setRaw (c.id, c.set);
        EXPECT_NEAR (raw (c.id), c.expected, 1.0e-4f);
        EXPECT_EQ (parameter (c.id).getCurrentValueAsText(), c.text);
    }

    // The host's highest value gives the feedback ceiling.
    parameter ("DELAY_FB").setValueNotifyingHost (1.0f);
    // A normalised 1.0 maps to the end of the range, 0.98.
    EXPECT_FLOAT_EQ (raw ("DELAY_FB"), 0.98f);
}

TEST_F (Parameters, TypedTextIsReadBackAndNormalisedValuesLandOnWholeIndices)
{
    auto& note = parameter ("SYNC_NOTE");
    // "1/4" is entry 14 of the note list, counting from 0.
    EXPECT_EQ (note.convertFrom0to1 (note.getValueForText ("1/4")), 14.0f);
    EXPECT_EQ (note.convertFrom0to1 (note.getValueForText ("1 Bar")), 19.0f);
    EXPECT_EQ (parameter ("DELAY_MODE").convertFrom0to1 (parameter ("DELAY_MODE").getValueForText ("Sync")), 1.0f);
    EXPECT_NEAR (parameter ("DELAY_TIME").convertFrom0to1 (parameter ("DELAY_TIME").getValueForText ("450.5")), 450.5f, 1.0e-3f);

    // Sweeps the normalised value over 0..1 in 1001 steps. Every step must land on a whole index
    // from 0 to 19, and the fatal checks stop at the first bad step and report it.
    for (int step = 0; step <= 1000; ++step)
    {
        note.setValueNotifyingHost ((float) step / 1000.0f);
        const auto value = raw ("SYNC_NOTE");
        ASSERT_EQ (value, std::round (value)) << step;
        ASSERT_GE (value, 0.0f);
        ASSERT_LE (value, 19.0f);
    }
}
} // namespace
