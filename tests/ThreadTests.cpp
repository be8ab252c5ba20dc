// The processor as a host drives it from several threads at once: the audio
// thread processing under the callback lock, host threads automating
// parameters and saving or restoring the state, and the message thread
// running the framework's parameter timer. Run under ThreadSanitizer by
// scripts/test-sanitizers.sh; here the checks are that no value set is lost
// and that the audio stays finite.

#include "EditorTestSupport.h"
#include "fuzz/SavedStateRules.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace
{
using Processor = QuorvaneDriftkilnAudioProcessor;

std::unique_ptr<Processor> makeStereoProcessor (double sampleRate, int blockSize)
{
    auto processor = std::make_unique<Processor>();
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor->setBusesLayout (stereo));
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

// A host's audio callback: blocks of noise processed under the processor's
// callback lock until stopped. Every 32nd block is longer than the prepared
// size, so the processor is prepared again on this thread, as the framework's
// clients do.
class AudioThread
{
public:
    AudioThread (Processor& p, int preparedBlockSize) : processor (p), blockSize (preparedBlockSize)
    {
        worker = std::thread ([this] { run(); });
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        keepRunning = false;
        if (worker.joinable())
            worker.join();
    }

    int getBlocks() const { return blocks.load(); }

    // Lets the other threads' work overlap some blocks however the threads are scheduled.
    void waitForBlocks (int count) const
    {
        while (blocks.load() < count)
            std::this_thread::yield();
    }
    bool allOutputFinite() const { return finite.load(); }

private:
    void run()
    {
        juce::Random random (7);
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, blockSize * 2);

        while (keepRunning)
        {
            const auto longBlock = blocks % 32 == 31;
            const auto numSamples = longBlock ? blockSize * 2 : blockSize;
            buffer.setSize (2, numSamples, false, false, true);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < numSamples; ++i)
                    buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

            {
                const juce::ScopedLock lock (processor.getCallbackLock());
                if (longBlock)
                    processor.prepareToPlay (processor.getSampleRate(), numSamples);
                processor.processBlock (buffer, midi);
            }

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < numSamples; ++i)
                    if (! std::isfinite (buffer.getSample (channel, i)))
                        finite = false;

            ++blocks;
        }
    }

    Processor& processor;
    const int blockSize;
    std::atomic<bool> keepRunning { true };
    std::atomic<bool> finite { true };
    std::atomic<int> blocks { 0 };
    std::thread worker;
};

// A raw value on the parameter's grid that differs from step to step.
float valueForStep (juce::RangedAudioParameter& parameter, int step)
{
    const auto& range = parameter.getNormalisableRange();
    const auto steps = (int) std::lround ((range.end - range.start) / juce::jmax (0.01f, range.interval));
    return range.snapToLegalValue (range.start + (float) ((step * 37) % (steps + 1)) * juce::jmax (0.01f, range.interval));
}

void setRaw (juce::RangedAudioParameter& parameter, float raw)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (raw));
    parameter.endChangeGesture();
}

juce::RangedAudioParameter& parameterOf (Processor& processor, const char* id)
{
    return *processor.parameterState.getParameter (id);
}

float raw (Processor& processor, const char* id)
{
    return processor.parameterState.getRawParameterValue (id)->load();
}

void dispatchPendingMessages()
{
    while (juce::detail::dispatchNextMessageOnSystemQueue (true)) {}
}

// The value a saved block holds for a parameter, or NaN.
float savedValue (const juce::MemoryBlock& block, const char* id)
{
    const auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9));
    if (xml != nullptr)
        if (auto* child = xml->getChildByAttribute ("id", id))
            return (float) child->getDoubleAttribute ("value", std::nan (""));
    return std::nanf ("");
}

// A block that mentions only the given parameters, as a host's partial preset would.
juce::MemoryBlock partialBlock (Processor& processor, const std::vector<const char*>& ids, int step)
{
    juce::XmlElement root ("Params");
    for (const auto* id : ids)
    {
        auto* child = root.createNewChildElement ("PARAM");
        child->setAttribute ("id", id);
        child->setAttribute ("value", valueForStep (parameterOf (processor, id), step));
    }

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    return block;
}

// Each thread owns its parameters, so the last value each one sets is the
// value that must be read and saved in the end.
const std::vector<const char*> hostAutomated { "MILL", "RPM", "GRINDER", "DELAY_FB", "DELAY_TIME", "DELAY_MODE", "SYNC_NOTE" };
const std::vector<const char*> setFromTheWindow { "MASTER_MIX", "SUPER_LOW", "SUPER_HIGH" };
const std::vector<const char*> restoredByTheHost { "MIX", "GRINDER_WIDENESS", "MILL_WIDENESS" };

TEST (ThreadedHost, AutomationWindowAndStateCallsMeetTheAudioThreadWithoutLosingValues)
{
    constexpr int hostSteps = 4000, windowSteps = 1500, stateCalls = 150;
    auto processor = makeStereoProcessor (48000.0, 256);
    AudioThread audio (*processor, 256);

    // First round: automation, the window's changes, saves and partial
    // restores, all at once. A restore concurrent with automation of the same
    // parameter has no defined winner, so each thread keeps to its own.
    std::atomic<int> brokenSaves { 0 };
    std::thread host ([&]
    {
        for (int step = 0; step < hostSteps; ++step)
            for (const auto* id : hostAutomated)
                setRaw (parameterOf (*processor, id), valueForStep (parameterOf (*processor, id), step));
    });
    std::thread state ([&]
    {
        for (int call = 0; call < stateCalls; ++call)
        {
            if (savedStateRules::findBrokenFrame (savedStateRules::saveState (*processor)).isNotEmpty())
                ++brokenSaves;
            const auto block = partialBlock (*processor, restoredByTheHost, call);
            processor->setStateInformation (block.getData(), (int) block.getSize());
        }
    });

    for (int step = 0; step < windowSteps; ++step)
    {
        for (const auto* id : setFromTheWindow)
            setRaw (parameterOf (*processor, id), valueForStep (parameterOf (*processor, id), step));
        dispatchPendingMessages();
    }

    host.join();
    state.join();

    // Last round: the final values, set from both sides while the audio runs
    // and a host thread saves.
    std::atomic<bool> saving { true };
    std::thread saver ([&]
    {
        while (saving)
            if (savedStateRules::findBrokenFrame (savedStateRules::saveState (*processor)).isNotEmpty())
                ++brokenSaves;
    });
    std::thread finalHost ([&]
    {
        for (const auto* id : hostAutomated)
            setRaw (parameterOf (*processor, id), valueForStep (parameterOf (*processor, id), hostSteps));
    });
    for (const auto* id : setFromTheWindow)
        setRaw (parameterOf (*processor, id), valueForStep (parameterOf (*processor, id), windowSteps));
    finalHost.join();
    dispatchPendingMessages();
    saving = false;
    saver.join();

    audio.waitForBlocks (64);
    audio.stop();
    EXPECT_TRUE (audio.allOutputFinite());
    EXPECT_EQ (brokenSaves.load(), 0);

    const auto saved = savedStateRules::saveState (*processor);
    auto expectFinal = [&] (const std::vector<const char*>& ids, int step)
    {
        for (const auto* id : ids)
        {
            const auto expected = valueForStep (parameterOf (*processor, id), step);
            EXPECT_FLOAT_EQ (raw (*processor, id), expected) << id;
            EXPECT_FLOAT_EQ (savedValue (saved, id), expected) << id << " in the saved block";
        }
    };
    expectFinal (hostAutomated, hostSteps);
    expectFinal (setFromTheWindow, windowSteps);
    expectFinal (restoredByTheHost, stateCalls - 1);
}

// The window is opened and closed again and again while a host thread
// automates the delay mode and the master cuts: no update may reach a closed
// window, the window's controls must never write a stale value back, and the
// last window shows what the host set last.
TEST (ThreadedHost, WindowOpensAndClosesWhileTheHostAutomatesDelayModeAndCuts)
{
    constexpr int automationSteps = 3000, minimumWindows = 50;
    const std::vector<const char*> automated { "DELAY_MODE", "SUPER_LOW", "SUPER_HIGH", "SYNC_NOTE" };
    auto processor = makeStereoProcessor (44100.0, 128);
    AudioThread audio (*processor, 128);

    std::atomic<bool> firstWindowOpen { false }, hostDone { false };
    std::thread host ([&]
    {
        while (! firstWindowOpen)
            std::this_thread::yield();

        for (int step = 0; step <= automationSteps; ++step)
            for (const auto* id : automated)
                setRaw (parameterOf (*processor, id), valueForStep (parameterOf (*processor, id), step));

        hostDone = true;
    });

    int windows = 0;
    for (; windows < minimumWindows || ! hostDone; ++windows)
    {
        auto editor = editor_test::createEditorFor (*processor);
        editor->setVisible (true);
        firstWindowOpen = true;

        // Some windows close at once, others live through a few deliveries.
        for (int i = 0; i < windows % 4; ++i)
            juce::detail::dispatchNextMessageOnSystemQueue (true);
    }

    host.join();
    auto editor = editor_test::createEditorFor (*processor);
    editor->setVisible (true);
    editor_test::deliverPostedMessages();

    audio.waitForBlocks (16);
    audio.stop();
    EXPECT_TRUE (audio.allOutputFinite());
    EXPECT_GE (windows, minimumWindows);

    const auto saved = savedStateRules::saveState (*processor);
    for (const auto* id : automated)
    {
        const auto expected = valueForStep (parameterOf (*processor, id), automationSteps);
        EXPECT_FLOAT_EQ (raw (*processor, id), expected) << id;
        EXPECT_FLOAT_EQ (savedValue (saved, id), expected) << id << " in the saved block";
    }

    const auto synced = raw (*processor, "DELAY_MODE") >= 0.5f;
    EXPECT_EQ (editor->getChildComponent (editor_test::syncNoteKnob)->isVisible(), synced);
    EXPECT_EQ (editor->getChildComponent (editor_test::delayTimeKnob)->isVisible(), ! synced);
    EXPECT_EQ (dynamic_cast<juce::Slider*> (editor->getChildComponent (editor_test::superLowKnob))->getValue(),
               (double) raw (*processor, "SUPER_LOW"));
    EXPECT_EQ (dynamic_cast<juce::Slider*> (editor->getChildComponent (editor_test::superHighKnob))->getValue(),
               (double) raw (*processor, "SUPER_HIGH"));
}

// Instances share nothing: several of them, each on its own audio thread and
// automated from its own host thread, run side by side as in a busy session.
TEST (ThreadedHost, InstancesProcessSideBySide)
{
    constexpr int numInstances = 4, automationSteps = 300;
    std::vector<std::unique_ptr<Processor>> processors;
    std::vector<std::unique_ptr<AudioThread>> audioThreads;

    for (int i = 0; i < numInstances; ++i)
    {
        processors.push_back (makeStereoProcessor (i % 2 == 0 ? 44100.0 : 96000.0, 64 << i));
        audioThreads.push_back (std::make_unique<AudioThread> (*processors.back(), 64 << i));
    }

    std::vector<std::thread> hosts;
    for (auto& processor : processors)
        hosts.emplace_back ([&p = *processor]
        {
            for (int step = 0; step < automationSteps; ++step)
                for (auto* parameter : p.getParameters())
                    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                        setRaw (*ranged, valueForStep (*ranged, step));
        });

    for (auto& host : hosts)
        host.join();

    for (auto& audio : audioThreads)
    {
        audio->waitForBlocks (40);
        audio->stop();
        EXPECT_TRUE (audio->allOutputFinite());
    }

    for (auto& processor : processors)
        EXPECT_TRUE (savedStateRules::findValueOffItsGrid (*processor).isEmpty());
}
} // namespace
