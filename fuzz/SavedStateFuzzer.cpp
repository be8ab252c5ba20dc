// libFuzzer harness for the processor's saved-state reader. Every input is
// handed to setStateInformation twice: as the block a host would hand over,
// and as XML text inside a well-formed frame (so the mutations reach the
// parser without first having to keep the frame intact). After each, the
// processor must still keep the rules of SavedStateRules.h.

#include "fuzz/SavedStateRules.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
struct Harness
{
    juce::ScopedJuceInitialiser_GUI framework; // the parameter state's timer needs a message manager
    std::unique_ptr<QuorvaneDriftkilnAudioProcessor> processor = std::make_unique<QuorvaneDriftkilnAudioProcessor>();
    std::unique_ptr<QuorvaneDriftkilnAudioProcessor> mirror = std::make_unique<QuorvaneDriftkilnAudioProcessor>();
    juce::MemoryBlock baseline = savedStateRules::saveState (*processor);
};

Harness* harness = nullptr;

juce::MemoryBlock framed (const uint8_t* text, size_t size)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) size);
    out.write (text, size);
    out.writeByte (0);
    out.flush();
    return block;
}

void setParameter (QuorvaneDriftkilnAudioProcessor& processor, const char* id, float rawValue)
{
    auto* parameter = processor.parameterState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (rawValue));
}

// Real saved blocks to start from: the defaults, both ends of every range,
// the synced delay, and a block that carries a foreign root and an unknown
// child, as a later version might write.
void writeSeeds (const juce::File& directory)
{
    auto owner = std::make_unique<QuorvaneDriftkilnAudioProcessor>();
    auto& processor = *owner;
    auto write = [&] (const juce::String& name, const juce::MemoryBlock& block)
    { directory.getChildFile (name).replaceWithData (block.getData(), block.getSize()); };

    write ("defaults", savedStateRules::saveState (processor));

    for (const auto end : { 0.0f, 1.0f })
    {
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (end);
        write (end == 0.0f ? "minima" : "maxima", savedStateRules::saveState (processor));
    }

    setParameter (processor, "DELAY_MODE", 1.0f);
    setParameter (processor, "SYNC_NOTE", 14.0f);
    setParameter (processor, "DELAY_TIME", 1234.56f);
    setParameter (processor, "SUPER_HIGH", -120.5f);
    write ("synced", savedStateRules::saveState (processor));

    const juce::String foreign (R"(<?xml version="1.0" encoding="UTF-8"?> <Other><PARAM id="MILL" value="0.25"/>)"
                                R"(<PARAM id="FUTURE_KNOB" value="3"/><PARAM id="RPM"/></Other>)");
    write ("foreign", framed (reinterpret_cast<const uint8_t*> (foreign.toRawUTF8()), foreign.getNumBytesAsUTF8()));
}

void failIfBroken (const char* how)
{
    const auto broken = savedStateRules::findBrokenRule (*harness->processor, *harness->mirror, harness->baseline);
    if (broken.isNotEmpty())
    {
        std::fprintf (stderr, "saved-state fuzzer: after the input %s: %s\n", how, broken.toRawUTF8());
        std::abort();
    }
}

void restore (const void* data, size_t size)
{
    auto& processor = *harness->processor;
    processor.setStateInformation (harness->baseline.getData(), (int) harness->baseline.getSize());
    processor.setStateInformation (data, (int) size);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    harness = new Harness();

    // An empty corpus folder on the command line is seeded with real blocks.
    for (int i = 1; i < *argc; ++i)
    {
        const juce::String argument ((*argv)[i]);
        if (argument.startsWith ("-"))
            continue;

        const auto directory = juce::File::getCurrentWorkingDirectory().getChildFile (argument);
        if (directory.isDirectory() && directory.getNumberOfChildFiles (juce::File::findFiles) == 0)
            writeSeeds (directory);
        break;
    }

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max() - 16)
        return 0;

    restore (data, size);
    failIfBroken ("as a block");

    const auto block = framed (data, size);
    restore (block.getData(), block.getSize());
    failIfBroken ("as framed text");

    return 0;
}
