/*
 * Turns one "ID=VALUE" text into a normalised value for one of a plug-in instance's parameters,
 * and can hand that value over. parseParameterChange splits the text at its first '=' and finds
 * the ID in a list that runs index for index with the instance's parameters. A parameter with
 * listed step texts takes a choice by its text or its index. Any other parameter takes a number in
 * the range the plug-in shows, which the plug-in then converts itself. setParameterFromText parses
 * and applies in one call, but applies only when parsing succeeds.
 */
#include "lib/ParameterSetting.h"
#include "lib/PluginSurvey.h"

namespace qdk::host
{

// strtod must consume the whole trimmed text, so "12ms" fails at the 'm'. Text such as "inf" or
// "nan" parses, but the isfinite check turns it away.
std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return std::nullopt;

    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    const auto value = std::strtod (utf8.c_str(), &end);

    if (end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

bool isWholeNumber (double value)
{
    // For example, 2.0 equals its floor and counts as whole; 2.5 has floor 2 and does not; -1.5
    // has floor -2 and does not.
    return juce::exactlyEqual (value, std::floor (value));
}

namespace
{
juce::Result readChoice (const juce::String& id, const juce::StringArray& choices, const juce::String& valueText, float& value)
{
    // Text is tried before any index, so a choice whose text is itself a number matches as text
    // first.
    auto index = choices.indexOf (valueText.trim());

    if (index < 0)
    {
        const auto number = parseNumber (valueText);

        // With three choices, this accepts 0, 1 and 2; "2.0" also works, because only the parsed
        // value must be whole.
        if (number.has_value() && isWholeNumber (*number) && *number >= 0.0 && *number < (double) choices.size())
            index = (int) *number;
    }

    if (index < 0)
        return juce::Result::fail ("no choice " + valueText + " for " + id + " (" + choices.joinIntoString (", ")
                                   + ", or an index from 0 to " + juce::String (choices.size() - 1) + ")");

    // Steps are spread evenly, so with three choices index 1 gives 1/2 = 0.5. parameterStepTexts
    // uses the same spacing, so each text and its value agree.
    value = (float) index / (float) (choices.size() - 1);
    return juce::Result::ok();
}

juce::Result readNumber (juce::AudioProcessorParameter& parameter, const juce::String& id, const juce::String& valueText, float& normalised)
{
    const auto value = parseNumber (valueText);

    if (! value.has_value())
        return juce::Result::fail ("not a number: " + id + "=" + valueText);

    // The ends of the range as the plug-in shows them.
    const auto minimumText = parameter.getText (0.0f, 256);
    const auto maximumText = parameter.getText (1.0f, 256);
    const auto minimum = parseNumber (minimumText);
    const auto maximum = parseNumber (maximumText);

    if (! minimum.has_value() || ! maximum.has_value())
        return juce::Result::fail ("cannot tell the range of " + id);

    // A range can run downward, with the text for 0 above the text for 1, so the bounds are
    // ordered here first.
    const auto low = juce::jmin (*minimum, *maximum);
    const auto high = juce::jmax (*minimum, *maximum);
    // This allows for rounding in the shown range texts. For a range of 0 to 2000, the tolerance
    // is 0.002, so 2000.001 still passes.
    const auto tolerance = (high - low) * 1.0e-6;

    if (*value < low - tolerance || *value > high + tolerance)
        return juce::Result::fail ("value out of range: " + id + "=" + valueText + " (" + minimumText + " to " + maximumText + ")");

    // The plug-in's own conversion from its range to the host's 0 to 1.
    normalised = juce::jlimit (0.0f, 1.0f, parameter.getValueForText (valueText.trim()));
    return juce::Result::ok();
}
} // namespace

void ParameterChange::apply() const
{
    // The parameter pointer must already be set; it is set by parseParameterChange.
    parameter->setValue (value);
}

juce::Result parseParameterChange (juce::AudioPluginInstance& instance, const juce::StringArray& ids,
                                   const juce::String& assignment, ParameterChange& change)
{
    if (! assignment.containsChar ('='))
        return juce::Result::fail ("expected ID=VALUE, not " + assignment);

    // Only the first '=' splits the text, so the value may contain more '=' signs. The value is
    // not trimmed here; the readers trim it.
    const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto valueText = assignment.fromFirstOccurrenceOf ("=", false, false);
    const auto index = ids.indexOf (id);

    // ids holds an empty string where a parameter's own ID could not be found. Without the isEmpty
    // test, "=5" would pick the first such parameter.
    if (id.isEmpty() || index < 0)
        return juce::Result::fail ("unknown parameter: " + id);

    auto& parameter = *instance.getParameters()[index];
    const auto choices = parameterStepTexts (parameter);
    // The pointer is set even when the value fails to read, so a caller must check the result
    // before applying.
    change.parameter = &parameter;

    // Only a parameter with a short list of steps counts as a choice; all others are read as
    // numbers.
    return choices.isEmpty() ? readNumber (parameter, id, valueText, change.value)
                             : readChoice (id, choices, valueText, change.value);
}

juce::Result setParameterFromText (juce::AudioPluginInstance& instance, const juce::StringArray& ids, const juce::String& assignment)
{
    ParameterChange change;
    const auto result = parseParameterChange (instance, ids, assignment, change);

    if (result.wasOk())
        change.apply();

    return result;
}

} // namespace qdk::host
