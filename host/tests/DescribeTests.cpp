/*
 * Loads the built plug-in through each format and checks what the host can learn from it:
 * identity, accepted channel layouts, parameter list, ranges, defaults and choices, and whether
 * saved state carries over to a second instance. Each FormatCase holds the expected facts for one
 * format, and INSTANTIATE_TEST_SUITE_P runs every TEST_P once per case. SetUp loads a fresh
 * instance and surveys it before each test, so most tests only read the survey and just the state
 * test works on the instance itself.
 */
#include "BuiltBundles.h"
#include "lib/PluginSurvey.h"

namespace qdk::host::testing
{
namespace
{
using Set = juce::AudioChannelSet;

// Paired by index with parameterNames: the listing test zips the two into (ID, name) pairs, so
// both arrays must keep the same length and order.
const juce::StringArray parameterIds { "MILL", "RPM", "MIX", "GRINDER", "GRINDER_WIDENESS", "MILL_WIDENESS", "DELAY_TIME",
                                       "DELAY_FB", "MASTER_MIX", "DELAY_MODE", "SYNC_NOTE", "SUPER_LOW", "SUPER_HIGH" };
const juce::StringArray parameterNames { "Mill", "RPM", "REVERB MIX", "Grinder", "G ENCLOSURE", "M ENCLOSURE", "Delay Time (ms)",
                                         "Delay Feedback", "Master Mix", "Delay Note", "Sync Mode", "Master Lo Cut", "Master Hi Cut" };
// The SYNC_NOTE choices in the order the plug-in must list them; the expected default, 1/8, is
// entry 11.
const juce::StringArray syncNoteNames { "1/128", "1/64T", "1/64", "1/64D", "1/32T", "1/32", "1/32D", "1/16T", "1/16", "1/16D",
                                        "1/8T", "1/8", "1/8D", "1/4T", "1/4", "1/4D", "1/2T", "1/2", "1/2D", "1 Bar" };

// What each format can say about the plug-in.
struct FormatCase
{
    const char* format;
    juce::File (*bundle)();
    const char* categories;
    // Compared as an ordered list of (input, output) pairs, so an extra, missing or reordered
    // layout fails.
    std::vector<std::pair<Set, Set>> layouts;
    // When false, the expected and listed parameters are both sorted before comparing, so only the
    // set of (ID, name) pairs must match.
    bool keepsParameterOrder;
};

std::ostream& operator<< (std::ostream& os, const FormatCase& c) { return os << c.format; }

class DescribedBundle : public ::testing::TestWithParam<FormatCase>
{
protected:
    void SetUp() override
    {
        loaded = loadBundle (host, GetParam().bundle());
        // A failed load ends SetUp here, and GoogleTest then skips the test body, so no test reads
        // an empty survey.
        ASSERT_NE (loaded.instance, nullptr);
        survey = surveyPlugin (loaded);
    }

    // Members are destroyed in reverse order of declaration, so loaded goes before the host that
    // made it.
    PluginHost host;
    LoadedPlugin loaded;
    PluginSurvey survey;
};

TEST_P (DescribedBundle, ShowsTheProductsIdentity)
{
    EXPECT_EQ (survey.format, GetParam().format);
    EXPECT_EQ (survey.name, "QuorvaneDriftkiln");
    EXPECT_EQ (survey.maker, "QuorvaneFX");
    EXPECT_EQ (survey.version, "1.0.1");
    EXPECT_EQ (survey.categories, GetParam().categories);
}

TEST_P (DescribedBundle, AcceptsExactlyTheLayoutsTheFormatCanExpress)
{
    std::vector<std::pair<Set, Set>> accepted;

    for (const auto& layout : survey.layouts)
        accepted.emplace_back (layout.input, layout.output);

    EXPECT_EQ (accepted, GetParam().layouts);
}

TEST_P (DescribedBundle, ListsTheThirteenParametersAndTheFormatsBypass)
{
    std::vector<std::pair<juce::String, juce::String>> expected, listed;

    for (auto i = 0; i < parameterIds.size(); ++i)
        expected.emplace_back (parameterIds[i], parameterNames[i]);

    // The bypass is picked out by its flag, not its position; every other entry goes into listed
    // in survey order.
    const ParameterEntry* bypass = nullptr;

    for (const auto& parameter : survey.parameters)
    {
        if (parameter.isBypass)
            bypass = &parameter;
        else
            listed.emplace_back (parameter.id, parameter.name);
    }

    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->choices, juce::StringArray ({ "Off", "On" }));
    // Thirteen expected entries plus the bypass makes 14, so any extra entry fails here even if it
    // carries the bypass flag.
    EXPECT_EQ (survey.parameters.size(), expected.size() + 1);

    if (! GetParam().keepsParameterOrder)
    {
        std::sort (expected.begin(), expected.end());
        std::sort (listed.begin(), listed.end());
    }

    EXPECT_EQ (listed, expected);
}

TEST_P (DescribedBundle, ShowsRangesDefaultsAndChoices)
{
    struct FloatCase
    {
        const char* id;
        float minimum, maximum, defaultValue;
    };

    // VST3 shows the plug-in's own texts and LV2 the host's, so they are read as numbers.
    const FloatCase floats[] {
        { "MILL", 0.0f, 1.0f, 0.5f },
        { "RPM", 0.0f, 1.0f, 0.8f },
        { "MIX", 0.0f, 1.0f, 0.5f },
        { "GRINDER", 0.0f, 1.0f, 0.0f },
        { "GRINDER_WIDENESS", 0.0f, 1.0f, 1.0f },
        { "MILL_WIDENESS", 0.0f, 1.0f, 1.0f },
        { "DELAY_TIME", 0.0f, 2000.0f, 300.0f },
        { "DELAY_FB", 0.0f, 0.98f, 0.4f },
        { "MASTER_MIX", 0.0f, 1.0f, 0.5f },
        { "SUPER_LOW", 0.0f, 300.0f, 0.0f },
        { "SUPER_HIGH", -300.0f, 0.0f, 0.0f },
    };

    for (const auto& expected : floats)
    {
        SCOPED_TRACE (expected.id);
        const auto* parameter = survey.findParameter (expected.id);
        ASSERT_NE (parameter, nullptr);
        EXPECT_NEAR (parameter->minimumText.getFloatValue(), expected.minimum, 1.0e-4f);
        EXPECT_NEAR (parameter->maximumText.getFloatValue(), expected.maximum, 1.0e-4f);
        EXPECT_NEAR (parameter->defaultText.getFloatValue(), expected.defaultValue, 1.0e-4f);
        EXPECT_TRUE (parameter->choices.isEmpty());
    }

    const auto* delayMode = survey.findParameter ("DELAY_MODE");
    ASSERT_NE (delayMode, nullptr);
    EXPECT_EQ (delayMode->choices, juce::StringArray ({ "ms", "Sync" }));
    EXPECT_EQ (delayMode->defaultText, "ms");

    const auto* syncNote = survey.findParameter ("SYNC_NOTE");
    ASSERT_NE (syncNote, nullptr);
    EXPECT_EQ (syncNote->choices, syncNoteNames);
    EXPECT_EQ (syncNote->defaultText, "1/8");
}

TEST_P (DescribedBundle, StateSavedThroughTheFormatRestoresASecondInstance)
{
    auto& first = *loaded.instance;
    const auto& parameters = first.getParameters();

    // Every parameter but the bypass goes off its default, each to a different
    // place: the choices to their last entry, the others across their ranges.
    const auto targetOf = [&] (int index)
    {
        // Normalised targets: a discrete parameter goes to 1.0, its last choice; any other goes to
        // 0.1 + 0.06 × index, so index 3 gets 0.28 and index 12 gets 0.82, each distinct and below
        // 1.
        return parameters[index]->isDiscrete() ? 1.0f : 0.1f + 0.06f * (float) index;
    };

    for (auto i = 0; i < parameters.size(); ++i)
        if (parameters[i] != first.getBypassParameter())
            parameters[i]->setValue (targetOf (i));

    // Called before the state is read, so that the values just set reach the plug-in and end up in
    // the saved state.
    deliverParameterChanges (first, 48000.0, 512);

    juce::MemoryBlock state;
    first.getStateInformation (state);

    auto second = loadBundle (host, GetParam().bundle());
    ASSERT_NE (second.instance, nullptr);
    second.instance->setStateInformation (state.getData(), (int) state.getSize());

    // LV2 reports the restored values back to the host from the plug-in's next run.
    deliverParameterChanges (*second.instance, 48000.0, 512);

    for (auto i = 0; i < parameters.size(); ++i)
    {
        if (parameters[i] == first.getBypassParameter())
            continue;

        // Parameters are matched by index, which relies on the second instance listing them in the
        // same order as the first.
        const auto* restored = second.instance->getParameters()[i];
        SCOPED_TRACE (restored->getName (64));

        // The plug-in snaps values to its 0.01 grid: within half a step of the range.
        EXPECT_NEAR (restored->getValue(), targetOf (i), 0.0052f);
        // Besides being near the target, the restored value must not display as the default's
        // text, so a restore that fell back to defaults fails even where a target sits close to
        // the default.
        EXPECT_NE (restored->getCurrentValueAsText(), restored->getText (restored->getDefaultValue(), 64));
    }
}

const auto mono = Set::mono();
const auto stereo = Set::stereo();

// The generator names each instantiation after its format, so results read as
// Formats/DescribedBundle.<test>/VST3 or /LV2.
INSTANTIATE_TEST_SUITE_P (Formats, DescribedBundle,
                          ::testing::Values (FormatCase { "VST3", vst3Bundle, "Fx|Reverb|Delay",
                                                          { { mono, mono }, { mono, stereo }, { stereo, stereo } }, true },
                                             // LV2 ports are fixed in the bundle: the default mono layout is all it declares.
                                             FormatCase { "LV2", lv2Bundle, "Plugin", { { mono, mono } }, false }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.format); });

} // namespace
} // namespace qdk::host::testing
