#pragma once

#include "lib/PluginHost.h"

namespace qdk::host
{

// A parameter as the host lists it.
struct ParameterEntry
{
    int index = 0;
    juce::String id;            // the plug-in's own ID, where the format lets it be found
    juce::String formatId;      // the format's identifier (a number for VST3, a URI for LV2)
    juce::String name;
    juce::String minimumText;   // the plug-in's text for normalised 0
    juce::String maximumText;   // the plug-in's text for normalised 1
    juce::String defaultText;
    float defaultValue = 0.0f;  // normalised
    juce::StringArray choices;  // the text of every step, for a parameter with a few steps
    bool isBypass = false;
};

struct LayoutPair
{
    juce::AudioChannelSet input, output;
};

// Everything a host learns when it scans the plug-in.
struct PluginSurvey
{
    juce::String format, name, maker, version, categories;
    juce::File bundle;
    std::vector<LayoutPair> layouts;
    juce::String layoutNote;    // what the format lets a host observe about layouts
    std::vector<ParameterEntry> parameters;
    juce::String parameterNote; // how the format orders, names and shows them

    const ParameterEntry* findParameter (const juce::String& id) const;
};

// The plug-in's own ID of each of the instance's parameters, index for index;
// empty where the format does not let it be found.
juce::StringArray pluginParameterIds (LoadedPlugin& plugin);

// The text of every step of a parameter with a few steps (a choice or a
// switch); empty for a continuous parameter.
juce::StringArray parameterStepTexts (const juce::AudioProcessorParameter& parameter);

// Asks the loaded plug-in everything a scan would. The instance must not be
// prepared: layouts can only be tried on an inactive instance.
PluginSurvey surveyPlugin (LoadedPlugin& plugin);

// A readable, multi-line account of the survey.
juce::String formatSurvey (const PluginSurvey& survey);

} // namespace qdk::host
