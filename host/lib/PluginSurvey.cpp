/*
 * Scans a loaded plug-in for what a host would list: details from its description, the main-bus
 * layout pairs it accepts among the AAX stem formats, and each parameter with its ranges, default,
 * choices and the plug-in's own string ID. The way each ID is recovered depends on the format. For
 * VST3, each numeric ID is matched against candidate strings taken from the id attributes in the
 * instance's saved state. For LV2, a known prefix is stripped from the property URI. surveyPlugin
 * gathers all of this into a PluginSurvey, and formatSurvey renders it as text. parameterStepTexts
 * is also what the parameter-setting code uses to decide between a choice and a number.
 */
#include "lib/PluginSurvey.h"
#include "lib/StemFormats.h"

namespace qdk::host
{
namespace
{
// Walks the tree depth first and gathers every id attribute at any depth, each string once.
// Non-parameter IDs are filtered out later, because they never convert to a parameter's number.
void collectIdAttributes (const juce::XmlElement& element, juce::StringArray& ids)
{
    if (element.hasAttribute ("id"))
        ids.addIfNotAlreadyThere (element.getStringAttribute ("id"));

    for (auto* child : element.getChildIterator())
        collectIdAttributes (*child, ids);
}

// VST3 names parameters by number. A JUCE plug-in derives that number from its
// own string ID, and its saved state names the parameters by those strings, so
// the state supplies the candidates and the numbers confirm them.
juce::StringArray idsInSavedState (juce::AudioPluginInstance& instance)
{
    juce::StringArray ids;
    juce::MemoryBlock state;
    instance.getStateInformation (state);

    // The outer state is binary-wrapped XML. Its IComponent child holds the component's own state
    // as base64, which is XML in the same wrapping. If any step fails, the result is empty and
    // every VST3 ID stays unknown.
    const auto wrapper = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());

    if (wrapper == nullptr)
        return ids;

    if (auto* component = wrapper->getChildByName ("IComponent"))
    {
        juce::MemoryBlock componentState;

        if (componentState.fromBase64Encoding (component->getAllSubText()))
            if (const auto xml = juce::AudioProcessor::getXmlFromBinary (componentState.getData(), (int) componentState.getSize()))
                collectIdAttributes (*xml, ids);
    }

    return ids;
}

juce::String vst3StringId (const juce::String& numericId, const juce::StringArray& candidates)
{
    // Each candidate is tried with both settings of the conversion flag, and the first that yields
    // the numeric ID wins. No match gives an empty ID, which the listing shows as "(id unknown)".
    for (const auto& candidate : candidates)
        for (const auto studioOneCompatible : { true, false })
            if (juce::String (juce::VST3ClientExtensions::convertJuceParameterId (candidate, studioOneCompatible)) == numericId)
                return candidate;

    return {};
}

// JUCE's LV2 hosting names a plug-in's parameter "des:" followed by the
// property's URI, which a JUCE plug-in makes from its own URI, a colon and its ID.
juce::String lv2StringId (const juce::String& uri, const juce::String& pluginUri)
{
    // Anything under another prefix gives an empty ID. The remainder has its URL escapes decoded.
    const auto prefix = "des:" + pluginUri + ":";
    return uri.startsWith (prefix) ? juce::URL::removeEscapeChars (uri.substring (prefix.length())) : juce::String();
}

// JUCE's LV2 hosting leaves the version out of the description; the bundle's
// own description carries it as the release's revision.
juce::String lv2Revision (const juce::File& bundle)
{
    // Only .ttl files at the bundle's top level are searched. The first file that contains the
    // word supplies the text between the next pair of double quotes after it.
    for (const auto& ttl : bundle.findChildFiles (juce::File::findFiles, false, "*.ttl"))
    {
        const auto text = ttl.loadFileAsString();
        const auto at = text.indexOf ("doap:revision");

        if (at >= 0)
            return text.substring (at).fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    }

    return {};
}

std::vector<LayoutPair> acceptedLayouts (juce::AudioPluginInstance& instance)
{
    std::vector<LayoutPair> accepted;

    // Both an input and an output bus are needed, because bus 0 of each is changed below. An
    // instance lacking either gets no layouts.
    if (instance.getBusCount (true) == 0 || instance.getBusCount (false) == 0)
        return accepted;

    for (const auto& input : aaxStemFormats())
    {
        for (const auto& output : aaxStemFormats())
        {
            // Each trial starts from the current layout, so other buses keep their sets. The
            // layout is only checked, never applied. There are 34 stem formats, so 34 × 34 = 1156
            // pairs are tried, ordered by input first and output second.
            auto layout = instance.getBusesLayout();
            layout.inputBuses.getReference (0) = input.channels;
            layout.outputBuses.getReference (0) = output.channels;

            if (instance.checkBusesLayoutSupported (layout))
                accepted.push_back ({ input.channels, output.channels });
        }
    }

    return accepted;
}

} // namespace

juce::StringArray pluginParameterIds (LoadedPlugin& plugin)
{
    auto& instance = *plugin.instance;
    const auto format = plugin.description.pluginFormatName;
    // Only VST3 needs candidates from the saved state.
    const auto stateIds = format == "VST3" ? idsInSavedState (instance) : juce::StringArray();

    juce::StringArray ids;

    for (auto* parameter : instance.getParameters())
    {
        juce::String formatId;

        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            formatId = hosted->getParameterID();

        // One entry is added per parameter in every case, including an empty one, so the list
        // stays index for index with the instance's parameters.
        if (format == "VST3")
            ids.add (vst3StringId (formatId, stateIds));
        else if (format == "LV2")
            ids.add (lv2StringId (formatId, plugin.description.fileOrIdentifier));
        else
            ids.add ({});
    }

    return ids;
}

juce::StringArray parameterStepTexts (const juce::AudioProcessorParameter& parameter)
{
    // A discrete parameter with more than 64 steps gets no list and is read and shown as a range
    // instead.
    constexpr auto mostStepsListed = 64;
    const auto numSteps = parameter.getNumSteps();

    juce::StringArray texts;

    if (! parameter.isDiscrete() || numSteps < 2 || numSteps > mostStepsListed)
        return texts;

    for (auto step = 0; step < numSteps; ++step)
        texts.add (parameter.getText ((float) step / (float) (numSteps - 1), 256));

    return texts;
}
const ParameterEntry* PluginSurvey::findParameter (const juce::String& id) const
{
    // This is a linear search that returns the first entry with an equal ID.
    for (const auto& parameter : parameters)
        if (parameter.id == id)
            return &parameter;

    return nullptr;
}

PluginSurvey surveyPlugin (LoadedPlugin& plugin)
{
    auto& instance = *plugin.instance;
    const auto& description = plugin.description;

    PluginSurvey survey;
    survey.format = description.pluginFormatName;
    survey.name = description.name;
    survey.maker = description.manufacturerName;
    survey.version = description.version;
    survey.categories = description.category;
    survey.bundle = plugin.bundle;
    // Layouts are tried first; this relies on the instance not having been prepared.
    survey.layouts = acceptedLayouts (instance);

    const auto isVst3 = survey.format == "VST3";
    const auto isLv2 = survey.format == "LV2";

    // The bundle files are read only when the LV2 description gave no version.
    if (isLv2 && survey.version.isEmpty())
        survey.version = lv2Revision (plugin.bundle);

    if (isVst3)
    {
        survey.layoutNote = "each pair was put to the plug-in as VST3 speaker arrangements and answered by its own layout check";
        survey.parameterNote = "in the plug-in's order; texts are the plug-in's own; IDs matched to the VST3 numbers through the plug-in's saved state";
    }
    else if (isLv2)
    {
        survey.layoutNote = "LV2 fixes a plug-in's ports in its bundle, so only the declared layout can be observed";
        survey.parameterNote = "LV2 properties carry no order, so the host lists them by URI; texts are the host's, from the declared ranges";
    }

    const auto ids = pluginParameterIds (plugin);
    const auto* bypass = instance.getBypassParameter();

    for (auto* parameter : instance.getParameters())
    {
        ParameterEntry entry;
        // The parameter's own index picks its ID. StringArray returns an empty string for an index
        // out of range.
        entry.index = parameter->getParameterIndex();
        entry.name = parameter->getName (256);
        entry.minimumText = parameter->getText (0.0f, 256);
        entry.maximumText = parameter->getText (1.0f, 256);
        entry.defaultValue = parameter->getDefaultValue();
        entry.defaultText = parameter->getText (entry.defaultValue, 256);
        entry.choices = parameterStepTexts (*parameter);
        // The bypass parameter is recognised by pointer identity with the one the instance
        // reports.
        entry.isBypass = parameter == bypass;

        entry.id = ids[entry.index];

        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            entry.formatId = hosted->getParameterID();

        survey.parameters.push_back (entry);
    }

    return survey;
}

juce::String formatSurvey (const PluginSurvey& survey)
{
    juce::String text;
    // An empty version prints as "(not given)" rather than leaving a gap.
    text << survey.name << " by " << survey.maker << ", version "
         << (survey.version.isNotEmpty() ? survey.version : juce::String ("(not given)"))
         << " (" << survey.format << ")\n"
         << "Bundle: " << survey.bundle.getFullPathName() << "\n"
         << "Categories: " << survey.categories << "\n\n"
         << "Accepted layouts (input -> output), from the AAX stem formats:\n";

    for (const auto& layout : survey.layouts)
        text << "  " << stemFormatName (layout.input) << " -> " << stemFormatName (layout.output) << "\n";

    if (survey.layouts.empty())
        text << "  (none)\n";

    if (survey.layoutNote.isNotEmpty())
        text << "  (" << survey.layoutNote << ")\n";

    text << "\nParameters (" << (int) survey.parameters.size() << "):\n";

    if (survey.parameterNote.isNotEmpty())
        text << "  (" << survey.parameterNote << ")\n";

    for (const auto& parameter : survey.parameters)
    {
        // The bypass label takes precedence over any ID found for that parameter.
        const auto id = parameter.isBypass ? juce::String ("(bypass)")
                                           : (parameter.id.isNotEmpty() ? parameter.id : juce::String ("(id unknown)"));

        // The index is padded to 3 columns and the ID to 17. A longer ID pushes the rest of the
        // line to the right.
        text << juce::String (parameter.index).paddedLeft (' ', 3) << "  " << id.paddedRight (' ', 17)
             << " \"" << parameter.name << "\"";

        if (! parameter.choices.isEmpty())
            text << "  choices: " << parameter.choices.joinIntoString (" | ");
        else
            text << "  range " << parameter.minimumText << " to " << parameter.maximumText;

        text << "  default " << parameter.defaultText;

        // The format's own identifier is shown only when it differs from the plug-in's ID, for
        // example a VST3 number beside its string ID.
        if (parameter.formatId.isNotEmpty() && parameter.formatId != parameter.id)
            text << "  [" << survey.format << " id " << parameter.formatId << "]";

        text << "\n";
    }

    return text;
}

} // namespace qdk::host
