// Saved blocks a host may hand over from a damaged project: whatever they
// hold, the processor keeps or restores sane values and goes on saving a
// block the framework can read back. The cases here are inputs the
// saved-state fuzzer (fuzz/) once found; under AddressSanitizer they also
// prove that reading them stays inside the memory it was given.

#include "fuzz/SavedStateRules.h"
#include "processor/SavedStateText.h"

#include <gtest/gtest.h>

namespace
{
using Processor = QuorvaneDriftkilnAudioProcessor;

// The frame around the text, with a length field that matches it, and the
// host's bytes in a buffer of exactly their size, as a host keeps them.
juce::MemoryBlock framed (const std::string& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    out.flush();
    return block;
}

class DamagedSavedState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* delayTime = processor->parameterState.getParameter ("DELAY_TIME");
        delayTime->setValueNotifyingHost (delayTime->convertTo0to1 (777.0f));
        baseline = savedStateRules::saveState (*mirror);
    }

    void restore (const juce::MemoryBlock& block)
    {
        // A copy of exactly the block's size, so that a read past its end is a read past the allocation.
        juce::HeapBlock<char> exact (block.getSize());
        std::memcpy (exact.get(), block.getData(), block.getSize());
        processor->setStateInformation (exact.get(), (int) block.getSize());
    }

    std::unique_ptr<Processor> processor = std::make_unique<Processor>();
    std::unique_ptr<Processor> mirror = std::make_unique<Processor>();
    juce::MemoryBlock baseline;
};

// Text that is not UTF-8 is no text a save ever wrote: the block is ignored
// as unreadable. The framework's XML reader would otherwise step over a
// broken multi-byte sequence and read past the end of the text.
TEST_F (DamagedSavedState, TextThatIsNotUtf8IsIgnored)
{
    const std::string head = R"(<?xml version="1.0" encoding="UTF-8"?> <Params><PARAM id="DELAY_TIME" )";
    const struct
    {
        std::string text;
        const char* what;
    } cases[] = {
        { head + "value=\"\xff", "a text cut off inside a value, after a byte that starts no sequence" },
        { head + "value=\"5\xf4\x8f", "a text cut off inside a value, in a four-byte sequence" },
        { head + "valu\xff\xff\xff\xff\xff\xff\xff\xff" R"(e="5"/></Params>)", "a run of 0xff inside an attribute name" },
        { head + R"(value="5"/></Params)" "\xf4\x8f", "a four-byte sequence cut off at the end" },
        { head + R"(value="5"/></Params>)" "\xfe", "a byte that starts no sequence, last" },
        { head + "value=\"5\xc0\xaf\"/></Params>", "an overlong encoding" },
        { head + "value=\"5\xed\xa0\x80\"/></Params>", "a surrogate" },
        { head + "value=\"5\x80\"/></Params>", "a stray continuation byte" },
        { head + "value=\"5\xe2\x82\"/></Params>", "a three-byte sequence missing its last byte" },
    };

    for (const auto& c : cases)
    {
        restore (framed (c.text));
        EXPECT_EQ (processor->parameterState.getRawParameterValue ("DELAY_TIME")->load(), 777.0f) << c.what;
        EXPECT_EQ (savedStateRules::findBrokenRule (*processor, *mirror, baseline), juce::String()) << c.what;
    }
}

// An attribute named twice in one element is not XML either: the framework
// would restore the value of the first and save the last, so the block is
// ignored as unreadable.
TEST_F (DamagedSavedState, RepeatedAttributesAreIgnored)
{
    const auto base64 = juce::MemoryBlock (4, true).toBase64Encoding().toStdString();
    const struct
    {
        std::string text;
        const char* what;
    } cases[] = {
        { R"(<Params><PARAM id="DELAY_TIME" id="" value="5"/></Params>)", "an id given twice" },
        { R"(<Params><PARAM id="DELAY_TIME" value="5" value="9"/></Params>)", "a value given twice" },
        { R"(<Params><PARAM id="DELAY_TIME" value="5" base64:value=")" + base64 + R"("/></Params>)", "a value given again in base64 form" },
        { R"(<Params><PARAM id="MILL" value="0.2"/><X a="1" a="2"><PARAM id="DELAY_TIME" value="5"/></X></Params>)", "a repeat further down" },
        { R"(<Params x="1" x="1"><PARAM id="DELAY_TIME" value="5"/></Params>)", "a repeat on the root" },
    };

    for (const auto& c : cases)
    {
        restore (framed (c.text));
        EXPECT_EQ (processor->parameterState.getRawParameterValue ("DELAY_TIME")->load(), 777.0f) << c.what;
        EXPECT_EQ (savedStateRules::findBrokenRule (*processor, *mirror, baseline), juce::String()) << c.what;
    }
}

// Forms the framework's reader mishandles, none of which a save writes.
TEST_F (DamagedSavedState, FormsTheReaderMishandlesAreIgnored)
{
    const struct
    {
        const char* text;
        const char* what;
    } cases[] = {
        // The reader would loop for ever on text after a processing instruction inside an element.
        { R"(<Params><PARAM id="DELAY_TIME" value="5"/><??>a</Params>)", "a processing instruction inside an element" },
        // It would recurse without end expanding an entity that refers to itself.
        { R"(<!DOCTYPE r [<!ENTITY a "x&a;">]><Params><PARAM id="DELAY_TIME" value="5" x="&a;"/></Params>)", "a self-referring entity" },
        { R"(<!DOCTYPE r [<!ENTITY a "&b;"><!ENTITY b "&a;">]><Params><PARAM id="DELAY_TIME" value="5" x="&a;"/></Params>)", "entities referring to each other" },
        // Its search for the ';' of an unknown reference runs across quotes and tags.
        { R"(<Params><PARAM id="DELAY_TIME" value="5" x="&what"/><a y=";"/></Params>)", "an unknown reference" },
        { R"(<Params><PARAM id="DELAY_TIME" value="5" x="&#x110000;"/></Params>)", "a reference to no character" },
    };

    for (const auto& c : cases)
    {
        restore (framed (c.text));
        EXPECT_EQ (processor->parameterState.getRawParameterValue ("DELAY_TIME")->load(), 777.0f) << c.what;
        EXPECT_EQ (savedStateRules::findBrokenRule (*processor, *mirror, baseline), juce::String()) << c.what;
    }
}

// The reader recurses once per level of nesting, on the stack of whichever
// host thread restores the state. A block nested deeper than any save writes
// is ignored, also on a thread with a small stack; up to that depth, unknown
// children are kept as before.
TEST_F (DamagedSavedState, NestingDeeperThanAnySaveWritesIsIgnored)
{
    auto nested = [] (int levels)
    {
        std::string text = R"(<Params><PARAM id="DELAY_TIME" value="5"/>)";
        for (int i = 0; i < levels; ++i)
            text += "<a>";
        for (int i = 0; i < levels; ++i)
            text += "</a>";
        return framed (text + "</Params>");
    };

    struct SmallStackHost : juce::Thread
    {
        explicit SmallStackHost (std::function<void()> work) : juce::Thread ("host", 256 * 1024), job (std::move (work)) {}
        void run() override { job(); }
        std::function<void()> job;
    };

    const auto deep = nested (20000);
    SmallStackHost host ([&] { restore (deep); });
    ASSERT_TRUE (host.startThread());
    ASSERT_TRUE (host.waitForThreadToExit (-1));
    EXPECT_EQ (processor->parameterState.getRawParameterValue ("DELAY_TIME")->load(), 777.0f);

    restore (nested (SavedStateText::deepestNesting));
    EXPECT_EQ (processor->parameterState.getRawParameterValue ("DELAY_TIME")->load(), 777.0f) << "one level too deep";

    restore (nested (SavedStateText::deepestNesting - 1));
    EXPECT_EQ (processor->parameterState.getRawParameterValue ("DELAY_TIME")->load(), 5.0f) << "as deep as allowed";
    EXPECT_EQ (savedStateRules::findBrokenRule (*processor, *mirror, baseline), juce::String());
}

// The framework's number reader overflows on an exponent of ten or more
// digits; such a value counts as no number at all, while ordinary exponents
// are still read.
TEST_F (DamagedSavedState, ValuesWithExponentsNoNumberHasKeepTheCurrentValue)
{
    const struct
    {
        const char* value;
        float expected;
    } cases[] = {
        { "1e99999999999", 777.0f },
        { "-0.5e-12345678901", 777.0f },
        { "3e+000000000000002", 300.0f },
        { "1.5E3", 1500.0f },
        { "2e-1", 0.2f },
    };

    for (const auto& c : cases)
    {
        restore (framed (std::string (R"(<Params><PARAM id="DELAY_TIME" value="777"/></Params>)")));
        restore (framed (std::string (R"(<Params><PARAM id="DELAY_TIME" value=")") + c.value + R"("/></Params>)"));
        EXPECT_FLOAT_EQ (processor->parameterState.getRawParameterValue ("DELAY_TIME")->load(), c.expected) << c.value;
        EXPECT_EQ (savedStateRules::findBrokenRule (*processor, *mirror, baseline), juce::String()) << c.value;
    }
}

// Well-formed UTF-8 beyond ASCII is still read: a later version's unknown
// child may carry any text.
TEST_F (DamagedSavedState, TextBeyondAsciiIsStillRestored)
{
    const std::string nonAscii = "Gr\xc3\xbc\xc3\x9f" "e \xf0\x9d\x84\x9e \xe2\x9c\x93"; // two-, four- and three-byte sequences
    restore (framed (R"(<Params><PARAM id="DELAY_TIME" value="1500"/><PARAM id="NOTE" value=")" + nonAscii + R"("/></Params>)"));
    EXPECT_EQ (processor->parameterState.getRawParameterValue ("DELAY_TIME")->load(), 1500.0f);
    EXPECT_EQ (savedStateRules::findBrokenRule (*processor, *mirror, baseline), juce::String());

    const auto saved = savedStateRules::saveState (*processor);
    const auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (saved.getData()) + 8, (int) saved.getSize() - 9));
    ASSERT_NE (xml, nullptr);
    ASSERT_NE (xml->getChildByAttribute ("id", "NOTE"), nullptr);
    EXPECT_EQ (xml->getChildByAttribute ("id", "NOTE")->getStringAttribute ("value"), juce::String::fromUTF8 (nonAscii.c_str()));
}
// Every value a host can set lies on the grid as the rules see it, also far
// from a range's minimum, where the framework's own grid point is a few float
// steps from the decimal one. The block is one the fuzzer once found.
TEST_F (DamagedSavedState, EveryValueAHostCanSetKeepsTheRules)
{
    for (auto* parameter : processor->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || dynamic_cast<juce::AudioParameterChoice*> (ranged) != nullptr)
            continue;

        const auto& range = ranged->getNormalisableRange();
        const auto steps = (int) std::lround ((range.end - range.start) / 0.01f);
        for (int step = 0; step <= steps; ++step)
        {
            ranged->setValueNotifyingHost (ranged->convertTo0to1 ((float) (range.start + step * 0.01)));
            const auto broken = savedStateRules::findValueOffItsGrid (*processor);
            ASSERT_EQ (broken, juce::String()) << "step " << step;
        }
    }

    restore (framed (std::string (R"(<Params><PARAM id="SUPER_HIGH" value="-0.12"/></Params>)")));
    EXPECT_NEAR (processor->parameterState.getRawParameterValue ("SUPER_HIGH")->load(), -0.12f, 1.0e-4f);
    EXPECT_EQ (savedStateRules::findBrokenRule (*processor, *mirror, baseline), juce::String());
}
} // namespace
