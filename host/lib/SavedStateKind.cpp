/*
 * Tells which format's host side wrote a saved plug-in state: binary-wrapped XML tagged
 * VST3PluginState, or UTF-8 Turtle text that carries both preset markers. checkStateFitsFormat
 * compares that answer with the format the plug-in is loaded through and explains any mismatch in
 * one line.
 */
#include "lib/SavedStateKind.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace qdk::host
{

juce::String formatOfSavedState (const juce::MemoryBlock& state)
{
    // Any XML state is judged by its tag alone, so XML with another tag is never tested as LV2.
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
        return xml->hasTagName ("VST3PluginState") ? "VST3" : juce::String();

    const auto* bytes = static_cast<const char*> (state.getData());

    // Bytes that are not valid UTF-8 cannot be a Turtle preset.
    if (! juce::CharPointer_UTF8::isValidString (bytes, (int) state.getSize()))
        return {};

    const auto text = juce::String::fromUTF8 (bytes, (int) state.getSize());
    // Both markers must appear for the state to count as LV2.
    return text.contains ("a pset:Preset") && text.contains ("lv2:appliesTo") ? "LV2" : juce::String();
}

juce::Result checkStateFitsFormat (const juce::MemoryBlock& state, const juce::String& formatName)
{
    const auto savedThrough = formatOfSavedState (state);

    if (savedThrough == formatName)
        return juce::Result::ok();

    if (savedThrough.isEmpty())
        return juce::Result::fail ("the state file is not a state saved through the VST3 or the LV2");

    return juce::Result::fail ("the state file was saved through the " + savedThrough + "; this plug-in is loaded through the " + formatName);
}

} // namespace qdk::host
