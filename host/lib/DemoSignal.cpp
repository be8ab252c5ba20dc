#include "lib/DemoSignal.h"

namespace qdk::host
{
namespace
{
constexpr auto demoSeconds = 4.0;
constexpr auto stepSeconds = 0.25;
constexpr auto peakLevel = 0.5f;

// MIDI notes of the pattern, one per step; 0 is a rest.
constexpr int pattern[] { 57, 0, 64, 69, 0, 0, 72, 0, 76, 0, 0, 0, 60, 67, 0, 0 };

// A plucked string (Karplus-Strong): a burst of noise circulating in a delay
// line one period long, softened a little on each pass.
void addPluck (juce::AudioBuffer<float>& buffer, int start, double frequency, double sampleRate, juce::Random& random)
{
    const auto period = juce::jmax (2, (int) std::lround (sampleRate / frequency));
    std::vector<float> line ((size_t) period);

    for (auto& sample : line)
        sample = random.nextFloat() * 2.0f - 1.0f;

    auto* samples = buffer.getWritePointer (0);
    const auto length = juce::jmin (buffer.getNumSamples() - start, (int) (sampleRate * stepSeconds * 6.0));

    for (auto i = 0; i < length; ++i)
    {
        const auto index = (size_t) (i % period);
        const auto next = (size_t) ((i + 1) % period);
        samples[start + i] += line[index];
        line[index] = 0.498f * (line[index] + line[next]);
    }
}
} // namespace

juce::AudioBuffer<float> makeDemoSignal (double sampleRate)
{
    juce::AudioBuffer<float> buffer (1, (int) std::lround (demoSeconds * sampleRate));
    buffer.clear();

    juce::Random random (1234);
    const auto numSteps = (int) (demoSeconds / stepSeconds);

    for (auto step = 0; step < numSteps; ++step)
    {
        const auto note = pattern[(size_t) step % std::size (pattern)];

        if (note != 0)
            addPluck (buffer, (int) std::lround (step * stepSeconds * sampleRate),
                      juce::MidiMessage::getMidiNoteInHertz (note), sampleRate, random);
    }

    if (const auto peak = buffer.getMagnitude (0, buffer.getNumSamples()); peak > 0.0f)
        buffer.applyGain (peakLevel / peak);

    return buffer;
}

} // namespace qdk::host
