#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");
} // namespace

// The saved state is the parameter tree as one-line XML inside the framework's
// binary frame ("VC2!", length, text, zero byte).
void QuorvaneDriftkilnAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameterState.copyState();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

// A block that does not yield an XML element is ignored: the current values stay.
void QuorvaneDriftkilnAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (const auto xml = getXmlFromBinary (data, sizeInBytes))
        parameterState.replaceState (withEveryParameterPresent (juce::ValueTree::fromXml (*xml)));
}

// Makes a restored tree say something readable about every parameter. A value
// that is not a finite number (a damaged block can carry "nan" or "inf") counts
// as absent, and a parameter the block does not mention keeps its current
// value: without this the framework would hand it its default. The child added
// for such a parameter carries that value, so the next save writes it.
juce::ValueTree QuorvaneDriftkilnAudioProcessor::withEveryParameterPresent (juce::ValueTree restored) const
{
    juce::StringArray ids;
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ids.add (ranged->getParameterID());
    ids.sort (false);

    auto currentValue = [this] (const juce::String& id) { return parameterState.getRawParameterValue (id)->load(); };

    for (auto child : restored)
    {
        const auto id = child.getProperty (idProperty).toString();
        if (! ids.contains (id) || ! child.hasProperty (valueProperty))
            continue;

        if (! std::isfinite (static_cast<double> (child.getProperty (valueProperty))))
            child.setProperty (valueProperty, currentValue (id), nullptr);
    }

    for (const auto& id : ids)
    {
        if (restored.getChildWithProperty (idProperty, id).isValid())
            continue;

        juce::ValueTree child ("PARAM");
        child.setProperty (idProperty, id, nullptr);
        child.setProperty (valueProperty, currentValue (id), nullptr);
        restored.appendChild (child, nullptr);
    }

    return restored;
}
