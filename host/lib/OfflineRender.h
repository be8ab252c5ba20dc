#pragma once

#include "lib/PluginHost.h"

namespace qdk::host
{

// A play head that gives a fixed tempo, with the transport running from the
// first rendered sample.
class FixedTempoPlayHead final : public juce::AudioPlayHead
{
public:
    explicit FixedTempoPlayHead (double bpm);

    void setPosition (juce::int64 sampleIndex, double sampleRate);
    juce::Optional<PositionInfo> getPosition() const override;

private:
    double bpm;
    juce::int64 timeInSamples = 0;
    double timeInSeconds = 0.0;
};

struct RenderOptions
{
    int numOutputChannels = 0;              // 0: as many as the input has
    juce::StringArray parameterSettings;    // "ID=VALUE", applied in order
    std::optional<juce::MemoryBlock> state; // a saved state to restore before the settings
    std::optional<double> bpm;              // no play head without one
    int blockSize = 512;
    double tailSeconds = 0.0;
    bool bypass = false;
    std::function<void (double proportionDone)> progress;
};

// Runs the input through the plug-in, block by block at the input's rate, and
// lets the tail ring out after it. The instance must be freshly loaded (not
// prepared). Settings and state are in place before the plug-in is prepared,
// so they hold from the first sample. On failure the result holds one line.
juce::Result renderOffline (LoadedPlugin& plugin, const juce::AudioBuffer<float>& input, double sampleRate,
                            const RenderOptions& options, juce::AudioBuffer<float>& output);

} // namespace qdk::host
