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

// A parameter change at a moment of the render, as a host's automation makes
// it: it reaches the plug-in before the first block that starts at or after
// sample round (seconds x rate).
struct AutomationPoint
{
    double seconds = 0.0;
    juce::String assignment;                // "ID=VALUE", as for a setting
};

// Reads "SECONDS:ID=VALUE"; fails with one line.
juce::Result parseAutomationPoint (const juce::String& text, AutomationPoint& point);

// The sample before whose block the point takes effect.
juce::int64 automationSample (const AutomationPoint& point, double sampleRate);

// Fails with one line unless the point lies within a render of totalSamples:
// no earlier than its start and before its end (a point whose sample is the
// end or beyond is refused, as no block starts there).
juce::Result checkAutomationTime (const AutomationPoint& point, double sampleRate, juce::int64 totalSamples);

// The length of a render: the input, then the tail.
juce::int64 renderLength (int numInputSamples, double sampleRate, double tailSeconds);

struct RenderOptions
{
    int numOutputChannels = 0;              // 0: as many as the input has
    juce::StringArray parameterSettings;    // "ID=VALUE", applied in order
    std::vector<AutomationPoint> automation; // applied in time order; at one moment, in the order given
    std::optional<juce::MemoryBlock> state; // a saved state to restore before the settings
    std::optional<double> bpm;              // no play head without one
    int blockSize = 512;
    double tailSeconds = 0.0;
    bool bypass = false;
    std::function<void (double proportionDone)> progress;
};

// Runs the input through the plug-in, block by block at the input's rate, and
// lets the tail ring out after it. The instance must be freshly loaded (not
// prepared). Settings, state and tempo hold from the first sample; the
// automation points change parameters as the render goes. Every option is
// checked before the first block; on failure the result holds one line.
juce::Result renderOffline (LoadedPlugin& plugin, const juce::AudioBuffer<float>& input, double sampleRate,
                            const RenderOptions& options, juce::AudioBuffer<float>& output);

} // namespace qdk::host
