#include "lib/OfflineRender.h"
#include "lib/ParameterSetting.h"
#include "lib/PluginSurvey.h"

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

juce::Result applySettings (LoadedPlugin& plugin, const RenderOptions& options)
{
    auto& instance = *plugin.instance;

    if (options.state.has_value())
        instance.setStateInformation (options.state->getData(), (int) options.state->getSize());

    if (! options.parameterSettings.isEmpty())
    {
        const auto ids = pluginParameterIds (plugin);

        for (const auto& setting : options.parameterSettings)
            if (const auto result = setParameterFromText (instance, ids, setting); result.failed())
                return result;
    }

    if (options.bypass && instance.getBypassParameter() == nullptr)
        return juce::Result::fail ("the plug-in's format offers no bypass");

    return juce::Result::ok();
}
} // namespace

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

    if (const auto result = chooseLayout (instance, numInputChannels, numOutputChannels); result.failed())
        return result;

    if (const auto result = applySettings (plugin, options); result.failed())
        return result;

    deliverParameterChanges (instance, sampleRate, options.blockSize);

    std::optional<FixedTempoPlayHead> playHead;

    if (options.bpm.has_value())
        playHead.emplace (*options.bpm);

    instance.setPlayHead (playHead.has_value() ? &*playHead : nullptr);
    instance.setNonRealtime (true);
    instance.prepareToPlay (sampleRate, options.blockSize);

    // The bypass switch is set once the plug-in is prepared: LV2 carries it in a
    // control port, which preparation sets back to its default. A switch needs
    // no glide, and the formats apply it from the first block.
    if (options.bypass)
        instance.getBypassParameter()->setValue (1.0f);

    const auto numInputSamples = input.getNumSamples();
    const auto totalSamples = numInputSamples + (int) std::ceil (options.tailSeconds * sampleRate);

    output.setSize (numOutputChannels, totalSamples);
    juce::AudioBuffer<float> block (juce::jmax (numInputChannels, numOutputChannels), options.blockSize);
    juce::MidiBuffer midi;

    for (auto start = 0; start < totalSamples; start += options.blockSize)
    {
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
