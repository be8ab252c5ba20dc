/*
 * Builds the processor's parameter layout. Small helpers wrap each parameter type under a
 * version-0 ID, createParameterLayout pushes every parameter into one vector in the order hosts
 * list them, and that vector becomes the layout the processor's value-tree state is built from.
 */
#include "processor/PluginProcessor.h"

namespace
{
std::unique_ptr<juce::AudioParameterChoice> makeDelayModeParameter (const juce::StringArray& choices, int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "DELAY_MODE", 0 }, "Delay Note", choices, defaultIndex);
}

std::unique_ptr<juce::AudioParameterChoice> makeSyncNoteParameter (const juce::StringArray& choices, int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "SYNC_NOTE", 0 }, "Sync Mode", choices, defaultIndex);
}

// The float range is linear with no step, so the default must lie between minimum and maximum.
std::unique_ptr<juce::AudioParameterFloat> makeFloatParameter (const char* id, const char* name, float minimum, float maximum, float defaultValue)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, name, minimum, maximum, defaultValue);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout QuorvaneDriftkilnAudioProcessor::createParameterLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;

    // The creation order is the order hosts list the parameters in.
    parameters.push_back (makeFloatParameter ("MILL", "Mill", 0.0f, 1.0f, 0.5f));
    parameters.push_back (makeFloatParameter ("RPM", "RPM", 0.0f, 1.0f, 0.8f));
    parameters.push_back (makeFloatParameter ("MIX", "REVERB MIX", 0.0f, 1.0f, 0.5f));
    parameters.push_back (makeFloatParameter ("GRINDER", "Grinder", 0.0f, 1.0f, 0.0f));
    parameters.push_back (makeFloatParameter ("GRINDER_WIDENESS", "G ENCLOSURE", 0.0f, 1.0f, 1.0f));
    parameters.push_back (makeFloatParameter ("MILL_WIDENESS", "M ENCLOSURE", 0.0f, 1.0f, 1.0f));
    // Delay time is in milliseconds, up to two seconds.
    parameters.push_back (makeFloatParameter ("DELAY_TIME", "Delay Time (ms)", 0.0f, 2000.0f, 300.0f));
    // The upper bound 0.98 keeps the feedback amount below unity.
    parameters.push_back (makeFloatParameter ("DELAY_FB", "Delay Feedback", 0.0f, 0.98f, 0.4f));
    parameters.push_back (makeFloatParameter ("MASTER_MIX", "Master Mix", 0.0f, 1.0f, 0.5f));

    // Index 0, "ms", is the default delay mode.
    const juce::StringArray delayModeNames { "ms", "Sync" };
    parameters.push_back (makeDelayModeParameter (delayModeNames, 0));

    // Twenty note values, shortest first. The default index 11 picks "1/8": 0 is "1/128" and 10 is
    // "1/8T".
    const juce::StringArray syncNoteNames { "1/128", "1/64T", "1/64", "1/64D", "1/32T", "1/32", "1/32D",
                                            "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/8D", "1/4T",
                                            "1/4", "1/4D", "1/2T", "1/2", "1/2D", "1 Bar" };
    parameters.push_back (makeSyncNoteParameter (syncNoteNames, 11));

    parameters.push_back (makeFloatParameter ("SUPER_LOW", "Master Lo Cut", 0.0f, 300.0f, 0.0f));
    // SUPER_HIGH runs from -300 to 0, the mirror of SUPER_LOW's 0 to 300, and both start at 0.
    parameters.push_back (makeFloatParameter ("SUPER_HIGH", "Master Hi Cut", -300.0f, 0.0f, 0.0f));

    // The layout takes each unique_ptr over from the iterator range.
    return { parameters.begin(), parameters.end() };
}
