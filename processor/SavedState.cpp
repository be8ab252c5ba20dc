#include "processor/PluginProcessor.h"
#include "processor/SavedStateText.h"

#include <cmath>
#include <set>

namespace
{
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");

// The text of a framed block, as the framework's reader would take it, must be
// in the form the framework's writer produces (see SavedStateText.h).
bool holdsReadableText (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return false;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    return length > 0
        && SavedStateText::isSafeToRead (static_cast<const char*> (data) + 8, (size_t) juce::jmin (sizeInBytes - 8, length));
}

// XML allows an attribute once per element. The framework's tree keeps a
// repeated one (also one repeated in its "base64:" form), reads the first and
// saves the last, so such a block would restore one value and save another:
// it counts as unreadable.
bool namesEveryPropertyOnce (const juce::ValueTree& tree)
{
    std::set<juce::String> names;

    for (int i = 0; i < tree.getNumProperties(); ++i)
        if (! names.insert (tree.getPropertyName (i).toString()).second)
            return false;

    for (const auto& child : tree)
        if (! namesEveryPropertyOnce (child))
            return false;

    return true;
}

// The framework's number reader overflows an int while it reads an exponent
// of ten or more digits. No double needs more than three, so a value written
// with more than four counts as not a finite number.
bool hasOverlongExponent (const juce::var& value)
{
    if (! value.isString())
        return false;

    const auto text = value.toString();
    auto p = text.getCharPointer();
    p.incrementToEndOfWhitespace();

    if (*p == '+' || *p == '-')
        ++p;

    auto mantissaDigits = 0;
    auto pointSeen = false;

    for (;; ++p)
    {
        if (p.isDigit())
            ++mantissaDigits;
        else if (*p == '.' && ! pointSeen)
            pointSeen = true;
        else
            break;
    }

    if (mantissaDigits == 0 || (*p != 'e' && *p != 'E'))
        return false;

    ++p;
    if (*p == '+' || *p == '-')
        ++p;

    while (*p == '0')
        ++p;

    auto exponentDigits = 0;
    for (; p.isDigit(); ++p)
        ++exponentDigits;

    return exponentDigits > 4;
}
} // namespace

// The saved state is the parameter tree as one-line XML inside the framework's
// binary frame ("VC2!", length, text, zero byte).
void QuorvaneDriftkilnAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameterState.copyState();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

// A block that does not yield XML in the form a save writes is ignored: the
// current values stay.
void QuorvaneDriftkilnAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! holdsReadableText (data, sizeInBytes))
        return;

    if (const auto xml = getXmlFromBinary (data, sizeInBytes))
        if (const auto restored = juce::ValueTree::fromXml (*xml); namesEveryPropertyOnce (restored))
            parameterState.replaceState (withEveryParameterPresent (restored));
}

// Makes a restored tree say something readable about every parameter. A value
// that is not a finite number (a damaged block can carry "nan", "inf" or an
// exponent no double has) counts as absent, and a parameter the block does
// not mention keeps its current value: without this the framework would hand
// it its default. The child added for such a parameter carries that value, so
// the next save writes it.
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

        const auto& value = child.getProperty (valueProperty);
        if (hasOverlongExponent (value) || ! std::isfinite (static_cast<double> (value)))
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
