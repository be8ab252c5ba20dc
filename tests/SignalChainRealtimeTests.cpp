/*
 * Counts heap allocations on the audio path. A ScopedAllocationCounter is armed around
 * processBlock and processBlockBypassed, for float and double buffers, in three layouts, while
 * parameters, delay mode and tempo change between blocks. The first test checks that the counter
 * itself counts only while armed.
 */
#include "AllocationCounter.h"
#include "SignalChainTestSupport.h"

namespace
{
using namespace chaintest;

// Keeps the optimiser from dropping an allocation that is never used.
void* volatile escaped = nullptr;

// before is allocated while no counter is armed, so it must not be counted.
TEST (AllocationCounter, SeesAllocationsOnlyWhileArmed)
{
    auto before = std::make_unique<int> (1);
    escaped = before.get();

    ScopedAllocationCounter counter;
    // Two allocations: the vector object itself and its storage for 100 ints.
    auto during = std::make_unique<std::vector<int>> (100);
    escaped = during->data();
    EXPECT_EQ (counter.getCount(), 2u);
}

// The audio thread must never reach the heap: not in a block, not in a bypassed
// block, in no layout, while parameters, mode and tempo keep changing.
TEST (SignalChainRealtime, BlocksNeverAllocate)
{
    for (const auto& layout : { monoToMono, monoToStereo, stereoToStereo })
    {
        // Non-zero GRINDER and SUPER_LOW keep the grinder and the shelf stage active.
        auto processor = makeProcessor (layout, { { "GRINDER", 0.6f }, { "SUPER_LOW", 20.0f } });
        TestPlayHead playHead (128.0);
        processor->setPlayHead (&playHead);

        juce::AudioBuffer<float> floats (layout.outputs, 512);
        juce::AudioBuffer<double> doubles (layout.outputs, 512);
        juce::MidiBuffer midi;

        for (int block = 0; block < 24; ++block)
        {
            for (int channel = 0; channel < layout.outputs; ++channel)
                for (int i = 0; i < 512; ++i)
                {
                    floats.setSample (channel, i, (float) std::sin (0.01 * (block * 512 + i)));
                    doubles.setSample (channel, i, std::sin (0.01 * (block * 512 + i)));
                }

            // MILL cycles from 0 to 0.9, DELAY_MODE flips between ms and sync, and MASTER_MIX
            // steps by sevenths.
            setParameter (*processor, "MILL", (float) (block % 10) / 10.0f);
            setParameter (*processor, "DELAY_MODE", (float) (block % 2));
            setParameter (*processor, "MASTER_MIX", (float) (block % 7) / 7.0f);
            // Every third block has no tempo; the others report 90 + block bpm.
            playHead.bpm = block % 3 == 0 ? std::optional<double>() : std::optional<double> (90.0 + block);

            // Armed only around the four block calls, so filling buffers and setting parameters is
            // not counted.
            ScopedAllocationCounter counter;
            processor->processBlock (floats, midi);
            processor->processBlock (doubles, midi);
            processor->processBlockBypassed (floats, midi);
            processor->processBlockBypassed (doubles, midi);
            const auto allocations = counter.getCount();

            ASSERT_EQ (allocations, 0u) << layout.name << ", block " << block;
        }

        // Detaches the play head before the local TestPlayHead goes out of scope.
        processor->setPlayHead (nullptr);
    }
}
} // namespace
