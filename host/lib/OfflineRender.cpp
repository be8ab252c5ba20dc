#include "lib/OfflineRender.h"
#include "lib/ParameterSetting.h"
#include "lib/PluginSurvey.h"
#include "lib/SavedStateKind.h"

namespace qdk::host
{

FixedTempoPlayHead::FixedTempoPlayHead (double beatsPerMinute) : bpm (beatsPerMinute) {}

void FixedTempoPlayHead::setPosition (juce::int64 sampleIndex, double sampleRate)
{
    timeInSamples = sampleIndex;
    timeInSeconds = (double) sampleIndex / sampleRate;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> FixedTempoPlayHead::getPosition() const
{
    PositionInfo position;
    position.setBpm (bpm);
    position.setTimeSignature (TimeSignature {});
    position.setTimeInSamples (timeInSamples);
    position.setTimeInSeconds (timeInSeconds);
    position.setPpqPosition (timeInSeconds * bpm / 60.0);
    position.setIsPlaying (true);
    return position;
}

namespace
{
juce::Result chooseLayout (juce::AudioPluginInstance& instance, int numInputChannels, int numOutputChannels)
{
    const auto setFor = [] (int numChannels) { return juce::AudioChannelSet::canonicalChannelSet (numChannels); };

    if (numInputChannels < 1 || numInputChannels > 2)
        return juce::Result::fail ("unsupported channel count: the input has " + juce::String (numInputChannels)
                                   + " channels (mono or stereo only)");

    if (numOutputChannels < numInputChannels || numOutputChannels > 2)
        return juce::Result::fail ("unsupported channel count: " + juce::String (numInputChannels) + " in, "
                                   + juce::String (numOutputChannels) + " out (mono to mono, mono to stereo or stereo to stereo)");

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (setFor (numInputChannels));
    layout.outputBuses.add (setFor (numOutputChannels));

    if (! instance.setBusesLayout (layout))
        return juce::Result::fail ("the plug-in does not accept " + juce::String (numInputChannels) + " in, "
                                   + juce::String (numOutputChannels) + " out");

    return juce::Result::ok();
}

// A parameter change due before the block that starts at or after its sample.
struct TimedChange
{
    juce::int64 sample = 0;
    ParameterChange change;
};

// Restores the state and applies the settings, and reads every automation
// point into the change it makes, in time order.
juce::Result applySettings (LoadedPlugin& plugin, const RenderOptions& options, double sampleRate,
                            std::vector<TimedChange>& timedChanges)
{
    auto& instance = *plugin.instance;

    if (options.state.has_value())
    {
        if (const auto result = checkStateFitsFormat (*options.state, plugin.description.pluginFormatName); result.failed())
            return result;

        instance.setStateInformation (options.state->getData(), (int) options.state->getSize());
    }

    const auto ids = pluginParameterIds (plugin);

    for (const auto& setting : options.parameterSettings)
        if (const auto result = setParameterFromText (instance, ids, setting); result.failed())
            return result;

    for (const auto& point : options.automation)
    {
        TimedChange timed { automationSample (point, sampleRate), {} };

        if (const auto result = parseParameterChange (instance, ids, point.assignment, timed.change); result.failed())
            return result;

        timedChanges.push_back (timed);
    }

    std::stable_sort (timedChanges.begin(), timedChanges.end(),
                      [] (const TimedChange& a, const TimedChange& b) { return a.sample < b.sample; });

    if (options.bypass && instance.getBypassParameter() == nullptr)
        return juce::Result::fail ("the plug-in's format offers no bypass");

    return juce::Result::ok();
}

// How long the plug-in runs on silence before the first rendered sample: twice
// the 50 ms over which it glides to a changed parameter.
constexpr auto preRollSeconds = 0.1;

// A host's pre-roll. The LV2 host starts every preparation from a new plug-in
// instance, which prepares itself with its defaults and is only then given its
// state, so it would glide from the defaults towards its settings in the first
// rendered samples; a synced delay starts from 120 BPM in either format. On
// silence the chain stays at rest while it glides, so the render then starts
// with the settings reached and nothing else changed.
void preRoll (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& block, FixedTempoPlayHead* playHead, double sampleRate)
{
    const auto numSamples = (juce::int64) std::ceil (preRollSeconds * sampleRate);
    juce::MidiBuffer midi;

    for (juce::int64 done = 0; done < numSamples; done += block.getNumSamples())
    {
        block.clear();

        if (playHead != nullptr)
            playHead->setPosition (done - numSamples, sampleRate);

        midi.clear();
        instance.processBlock (block, midi);
    }
}
} // namespace

juce::Result parseAutomationPoint (const juce::String& text, AutomationPoint& point)
{
    const auto secondsText = text.upToFirstOccurrenceOf (":", false, false);
    point.assignment = text.fromFirstOccurrenceOf (":", false, false);

    if (! text.containsChar (':') || ! point.assignment.containsChar ('='))
        return juce::Result::fail ("expected SECONDS:ID=VALUE, not " + text);

    const auto seconds = parseNumber (secondsText);

    if (! seconds.has_value())
        return juce::Result::fail ("not a time in seconds: " + text);

    point.seconds = *seconds;
    return juce::Result::ok();
}

juce::int64 automationSample (const AutomationPoint& point, double sampleRate)
{
    return (juce::int64) std::llround (point.seconds * sampleRate);
}

juce::Result checkAutomationTime (const AutomationPoint& point, double sampleRate, juce::int64 totalSamples)
{
    const auto described = juce::String (point.seconds) + ":" + point.assignment;

    if (point.seconds < 0.0)
        return juce::Result::fail ("a time before the render's start: " + described);

    // Compared before rounding to a whole sample, so that no time is too large to count.
    if (std::round (point.seconds * sampleRate) >= (double) totalSamples)
        return juce::Result::fail ("a time at or past the render's end (" + juce::String ((double) totalSamples / sampleRate, 3)
                                   + " s): " + described);

    return juce::Result::ok();
}

juce::int64 renderLength (int numInputSamples, double sampleRate, double tailSeconds)
{
    return numInputSamples + (juce::int64) std::ceil (tailSeconds * sampleRate);
}

juce::Result renderOffline (LoadedPlugin& plugin, const juce::AudioBuffer<float>& input, double sampleRate,
                            const RenderOptions& options, juce::AudioBuffer<float>& output)
{
    auto& instance = *plugin.instance;
    const auto numInputChannels = input.getNumChannels();
    const auto numOutputChannels = options.numOutputChannels > 0 ? options.numOutputChannels : numInputChannels;

    if (options.blockSize < 1)
        return juce::Result::fail ("the block size must be at least 1");

    if (options.tailSeconds < 0.0 || sampleRate <= 0.0)
        return juce::Result::fail ("the tail and the sample rate cannot be negative");

    const auto numInputSamples = input.getNumSamples();
    const auto totalSamples = (int) renderLength (numInputSamples, sampleRate, options.tailSeconds);

    for (const auto& point : options.automation)
        if (const auto result = checkAutomationTime (point, sampleRate, totalSamples); result.failed())
            return result;

    if (const auto result = chooseLayout (instance, numInputChannels, numOutputChannels); result.failed())
        return result;

    std::vector<TimedChange> timedChanges;

    if (const auto result = applySettings (plugin, options, sampleRate, timedChanges); result.failed())
        return result;

    deliverParameterChanges (instance, sampleRate, options.blockSize);

    std::optional<FixedTempoPlayHead> playHead;

    if (options.bpm.has_value())
        playHead.emplace (*options.bpm);

    instance.setPlayHead (playHead.has_value() ? &*playHead : nullptr);
    instance.setNonRealtime (true);
    instance.prepareToPlay (sampleRate, options.blockSize);

    // The bypass switch is set once the plug-in is prepared: LV2 carries it in a
    // control port, which preparation sets back to its default.
    if (options.bypass)
        instance.getBypassParameter()->setValue (1.0f);

    output.setSize (numOutputChannels, totalSamples);
    juce::AudioBuffer<float> block (juce::jmax (numInputChannels, numOutputChannels), options.blockSize);
    juce::MidiBuffer midi;

    preRoll (instance, block, playHead.has_value() ? &*playHead : nullptr, sampleRate);

    auto nextChange = timedChanges.cbegin();

    for (auto start = 0; start < totalSamples; start += options.blockSize)
    {
        // Automation lands on the block boundary at or after its moment, as in a
        // host that hands over parameter changes once per block.
        for (; nextChange != timedChanges.cend() && nextChange->sample <= start; ++nextChange)
            nextChange->change.apply();

        const auto length = juce::jmin (options.blockSize, totalSamples - start);
        block.setSize (block.getNumChannels(), length, false, false, true);
        block.clear();

        for (auto channel = 0; channel < numInputChannels; ++channel)
            if (start < numInputSamples)
                block.copyFrom (channel, 0, input, channel, start, juce::jmin (length, numInputSamples - start));

        if (playHead.has_value())
            playHead->setPosition (start, sampleRate);

        midi.clear();
        instance.processBlock (block, midi);

        for (auto channel = 0; channel < numOutputChannels; ++channel)
            output.copyFrom (channel, start, block, channel, 0, length);

        if (options.progress)
            options.progress ((double) (start + length) / (double) totalSamples);
    }

    instance.releaseResources();
    instance.setPlayHead (nullptr);
    return juce::Result::ok();
}

} // namespace qdk::host
