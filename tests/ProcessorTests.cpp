/*
 * Checks the fixed answers the processor gives a host: the compile-time plugin settings, constant
 * queries such as name, MIDI flags, tail and latency, and the buses of a new instance. It also
 * checks exactly which bus layouts are accepted, the single unchangeable program, editor creation
 * and the plugin factory function. Each test builds its own processor, so no state passes between
 * tests.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

std::unique_ptr<QuorvaneDriftkilnAudioProcessor> makeProcessor()
{
    return std::make_unique<QuorvaneDriftkilnAudioProcessor>();
}

TEST (Identity, CompiledSettingsAreTheProductsOwn)
{
    // The JucePlugin_ macros are compile-time build settings, so this test needs no processor
    // instance.
    EXPECT_STREQ (JucePlugin_Name, "QuorvaneDriftkiln");
    EXPECT_STREQ (JucePlugin_Desc, "QuorvaneDriftkiln");
    EXPECT_STREQ (JucePlugin_Manufacturer, "QuorvaneFX");
    EXPECT_STREQ (JucePlugin_VersionString, "1.0.1");
    EXPECT_EQ (JucePlugin_VersionCode, 0x10001);
    EXPECT_EQ (JucePlugin_ManufacturerCode, 0x51564658); // 'Q' 'V' 'F' 'X', first character high
    EXPECT_EQ (JucePlugin_PluginCode, 0x5156444b);       // 'Q' 'V' 'D' 'K'
    // The AAX identifiers reuse the same four-character manufacturer and plugin codes.
    EXPECT_EQ (JucePlugin_AAXManufacturerCode, JucePlugin_ManufacturerCode);
    EXPECT_EQ (JucePlugin_AAXProductId, JucePlugin_PluginCode);
    EXPECT_EQ (JucePlugin_AAXCategory, 24);              // Reverb (8) and Delay (16)
    EXPECT_EQ (JucePlugin_AAXDisableBypass, 0);
    EXPECT_EQ (JucePlugin_AAXDisableMultiMono, 0);
    EXPECT_EQ (JucePlugin_IsSynth, 0);
    EXPECT_EQ (JucePlugin_WantsMidiInput, 0);
    EXPECT_EQ (JucePlugin_ProducesMidiOutput, 0);
    EXPECT_EQ (JucePlugin_IsMidiEffect, 0);
    EXPECT_EQ (JucePlugin_EditorRequiresKeyboardFocus, 0);
}

TEST (Processor, AnswersTheHostsConstantQueries)
{
    auto processor = makeProcessor();
    EXPECT_EQ (processor->getName(), "QuorvaneDriftkiln");
    EXPECT_EQ (processor->getAlternateDisplayNames(), juce::StringArray ("QuorvaneDriftkiln"));
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
    EXPECT_TRUE (processor->hasEditor());
    // The tail length and the latency are both reported as zero.
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor->getLatencySamples(), 0);
    EXPECT_FALSE (processor->supportsDoublePrecisionProcessing());
    // No bypass parameter is exposed, so bypass is not among the thirteen host parameters.
    EXPECT_EQ (processor->getBypassParameter(), nullptr);

    // The tail stays 0 even where the echoes ring longest.
    processor->parameterState.getParameter ("DELAY_FB")->setValueNotifyingHost (1.0f);
    // A normalised 1.0 puts feedback at its 0.98 ceiling, and the reported tail still does not
    // change.
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
}

TEST (Processor, NewInstanceHasMonoInputAndOutputBuses)
{
    auto processor = makeProcessor();
    // Fatal checks, so getBus with index 0 below always has a bus to return.
    ASSERT_EQ (processor->getBusCount (true), 1);
    ASSERT_EQ (processor->getBusCount (false), 1);

    const auto* input = processor->getBus (true, 0);
    const auto* output = processor->getBus (false, 0);
    EXPECT_EQ (input->getName(), "Input");
    EXPECT_EQ (output->getName(), "Output");
    EXPECT_EQ (input->getCurrentLayout(), Set::mono());
    EXPECT_EQ (output->getCurrentLayout(), Set::mono());
    EXPECT_TRUE (input->isEnabledByDefault());
    EXPECT_TRUE (output->isEnabledByDefault());
    // The bus count is fixed: no input bus can be added and no output bus removed.
    EXPECT_FALSE (processor->canAddBus (true));
    EXPECT_FALSE (processor->canRemoveBus (false));
}

TEST (Processor, AcceptsExactlyMonoMonoStereoStereoAndMonoStereo)
{
    auto processor = makeProcessor();

    // One discrete channel has the same count as mono but is not Set::mono(), so this case tests
    // the layout type, not only the channel count.
    Set discreteOne;
    discreteOne.addChannel (static_cast<Set::ChannelType> (Set::discreteChannel0));
    // Two channels that are not the stereo left/right pair.
    Set surroundPair;
    surroundPair.addChannel (Set::leftSurround);
    surroundPair.addChannel (Set::rightSurround);

    struct Case { Set in, out; bool accepted; const char* what; };
    // Only the first three rows are accepted. Mono into stereo passes, while stereo into mono is
    // refused.
    const Case cases[] = {
        { Set::mono(), Set::mono(), true, "mono to mono" },
        { Set::stereo(), Set::stereo(), true, "stereo to stereo" },
        { Set::mono(), Set::stereo(), true, "mono to stereo" },
        { Set::stereo(), Set::mono(), false, "stereo to mono" },
        { Set::disabled(), Set::mono(), false, "disabled input" },
        { Set::mono(), Set::disabled(), false, "disabled output" },
        { Set::disabled(), Set::disabled(), false, "both disabled" },
        { discreteOne, Set::mono(), false, "one discrete channel in" },
        { Set::mono(), discreteOne, false, "one discrete channel out" },
        { surroundPair, surroundPair, false, "left/right surround pair" },
        { Set::create5point1(), Set::create5point1(), false, "5.1 both sides" },
        { Set::stereo(), Set::create5point1(), false, "stereo to 5.1" },
        { Set::create5point1(), Set::stereo(), false, "5.1 to stereo" },
        { Set::createLCR(), Set::createLCR(), false, "LCR" },
    };

    for (const auto& c : cases)
    {
        // Each case is one input bus and one output bus.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor->isBusesLayoutSupported (layout), c.accepted) << c.what;
    }

    // A layout with no buses at all must also be refused.
    juce::AudioProcessor::BusesLayout noBuses;
    EXPECT_FALSE (processor->isBusesLayoutSupported (noBuses)) << "no buses at all";
}

TEST (Processor, HasOneFixedUnnamedProgram)
{
    auto processor = makeProcessor();
    // There is exactly one program. setCurrentProgram(3) is ignored, every name, even for index 7,
    // is empty, and renaming has no effect.
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    processor->setCurrentProgram (3);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getProgramName (0), juce::String());
    EXPECT_EQ (processor->getProgramName (7), juce::String());
    processor->changeProgramName (0, "Renamed");
    EXPECT_EQ (processor->getProgramName (0), juce::String());
}

TEST (Processor, EveryCreateEditorCallGivesANewEditorForThisProcessor)
{
    auto processor = makeProcessor();
    // Each editor is owned by a unique_ptr declared after processor, so both editors are destroyed
    // before the processor.
    std::unique_ptr<juce::AudioProcessorEditor> first (processor->createEditor());
    std::unique_ptr<juce::AudioProcessorEditor> second (processor->createEditor());
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_NE (first.get(), second.get());
    EXPECT_EQ (first->getAudioProcessor(), processor.get());
    EXPECT_EQ (second->getAudioProcessor(), processor.get());
}

TEST (Processor, FactoryBuildsAProcessorThatCanBeDeletedUnprepared)
{
    // The plugin's factory function returns an owned base-class pointer, and the cast proves its
    // concrete type.
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    ASSERT_NE (dynamic_cast<QuorvaneDriftkilnAudioProcessor*> (processor.get()), nullptr);
    EXPECT_EQ (processor->getName(), "QuorvaneDriftkiln");
    // The processor is destroyed without prepareToPlay ever having been called.
    processor.reset();
}
} // namespace
