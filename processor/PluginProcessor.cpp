/*
 * Defines the processor's fixed behaviour: mono-in, mono-out default buses, a value-tree state
 * built from createParameterLayout, MIDI and program stubs, the editor factory, the accepted bus
 * layouts and the factory function for new instances. The other members are defined apart from
 * these.
 */
#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"

QuorvaneDriftkilnAudioProcessor::QuorvaneDriftkilnAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::mono(), true)
                          .withOutput ("Output", juce::AudioChannelSet::mono(), true)),
      parameterState (*this, nullptr, juce::Identifier ("Params"), createParameterLayout())
{
}

QuorvaneDriftkilnAudioProcessor::~QuorvaneDriftkilnAudioProcessor() = default;

const juce::String QuorvaneDriftkilnAudioProcessor::getName() const { return "QuorvaneDriftkiln"; }

void QuorvaneDriftkilnAudioProcessor::releaseResources() {}

// Echoes and reverb ring on after the input stops, but the host is told of no tail.
double QuorvaneDriftkilnAudioProcessor::getTailLengthSeconds() const { return 0.0; }

bool QuorvaneDriftkilnAudioProcessor::acceptsMidi() const { return false; }
bool QuorvaneDriftkilnAudioProcessor::producesMidi() const { return false; }
bool QuorvaneDriftkilnAudioProcessor::isMidiEffect() const { return false; }

bool QuorvaneDriftkilnAudioProcessor::hasEditor() const { return true; }

// Each call returns a new editor, which the caller owns.
juce::AudioProcessorEditor* QuorvaneDriftkilnAudioProcessor::createEditor()
{
    return new QuorvaneDriftkilnAudioProcessorEditor (*this);
}

// A single fixed, unnamed program: changes and renames are ignored.
int QuorvaneDriftkilnAudioProcessor::getNumPrograms() { return 1; }
int QuorvaneDriftkilnAudioProcessor::getCurrentProgram() { return 0; }
void QuorvaneDriftkilnAudioProcessor::setCurrentProgram (int) {}
const juce::String QuorvaneDriftkilnAudioProcessor::getProgramName (int) { return {}; }
void QuorvaneDriftkilnAudioProcessor::changeProgramName (int, const juce::String&) {}

// Only three pairs pass. Stereo in with mono out, and any other set, such as a disabled bus,
// return false. Example: mono in with stereo out matches the third clause.
bool QuorvaneDriftkilnAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    return (in == mono && out == mono)
        || (in == stereo && out == stereo)
        || (in == mono && out == stereo);
}

// The plug-in wrappers call this once per instance, and the caller owns the result.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorvaneDriftkilnAudioProcessor();
}
