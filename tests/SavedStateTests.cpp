/*
 * Checks the saved-state block. getStateInformation writes a frame made of four magic bytes, a
 * 32-bit little-endian length, the XML text of the parameter tree and one trailing zero byte. The
 * tests take that frame apart with textOf and build their own frames with frame, including damaged
 * ones, to feed setStateInformation. They then compare every parameter's plain value before and
 * after. Cases cover round trips between instances, blocks that cannot be read, clamping,
 * non-finite values, unknown and missing children, and foreign root tags.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
class SavedState : public ::testing::Test
{
protected:
    static juce::MemoryBlock save (QuorvaneDriftkilnAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    // Skips the 8 header bytes and drops the trailing zero, so the text is the block size minus 9.
    static juce::String textOf (const juce::MemoryBlock& block)
    {
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    }

    // Builds a block in the same layout as getStateInformation. A non-negative lengthField
    // overrides the length field only, while the full text and its terminator are still written;
    // for example, 100000 claims more bytes than follow.
    static juce::MemoryBlock frame (const juce::String& xml, int lengthField = -1)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        const auto utf8 = xml.toUTF8();
        const auto length = (int) std::strlen (utf8);
        out.writeInt (lengthField < 0 ? length : lengthField);
        out.write (utf8, (size_t) length);
        out.writeByte (0);
        // Flushing pushes the written bytes into block before it is returned.
        out.flush();
        return block;
    }

    void setRaw (const char* id, float value)
    {
        auto* p = processor->parameterState.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    float raw (const char* id) { return processor->parameterState.getRawParameterValue (id)->load(); }

    // Returns each parameter's plain value in host order, converted back from its normalised
    // value, so one vector comparison catches a change anywhere.
    std::vector<float> allRawValues()
    {
        std::vector<float> values;
        for (auto* p : processor->getParameters())
            values.push_back (dynamic_cast<juce::RangedAudioParameter*> (p)->convertFrom0to1 (p->getValue()));
        return values;
    }

    // Moves six parameters away from their defaults, including both choices at top indices and
    // DELAY_FB at its 0.98 ceiling.
    void setNonDefaults()
    {
        setRaw ("MILL", 0.25f);
        setRaw ("DELAY_TIME", 1234.56f);
        setRaw ("DELAY_MODE", 1.0f);
        setRaw ("SYNC_NOTE", 19.0f);
        setRaw ("SUPER_HIGH", -120.5f);
        setRaw ("DELAY_FB", 0.98f);
    }

    std::unique_ptr<QuorvaneDriftkilnAudioProcessor> processor = std::make_unique<QuorvaneDriftkilnAudioProcessor>();
};

TEST_F (SavedState, NewInstanceWritesTheExactFrame)
{
    const auto block = save (*processor);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);

    // The four magic bytes are checked one by one in stored order.
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    // Rebuilds the little-endian length from bytes 4 to 7. It counts only the text, not the 8
    // header bytes or the final zero.
    const auto length = (juce::uint32) bytes[4] | ((juce::uint32) bytes[5] << 8) | ((juce::uint32) bytes[6] << 16) | ((juce::uint32) bytes[7] << 24);
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = textOf (block);
    // The text starts with an XML declaration, has no line breaks, and its children follow in
    // alphabetical order of id, so DELAY_FB comes first.
    EXPECT_TRUE (text.startsWith (R"(<?xml version="1.0" encoding="UTF-8"?> <Params><PARAM id="DELAY_FB" value=)")) << text;
    EXPECT_TRUE (text.endsWith ("</Params>")) << text;
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_FALSE (text.containsChar (0));

    const juce::StringArray idsInTreeOrder { "DELAY_FB", "DELAY_MODE", "DELAY_TIME", "GRINDER", "GRINDER_WIDENESS",
                                             "MASTER_MIX", "MILL", "MILL_WIDENESS", "MIX", "RPM", "SUPER_HIGH",
                                             "SUPER_LOW", "SYNC_NOTE" };
    // Each search starts one character past the previous match, so finding all thirteen proves
    // their order, not just their presence.
    auto rest = text;
    for (const auto& id : idsInTreeOrder)
    {
        const auto at = rest.indexOf ("<PARAM id=\"" + id + "\" value=\"");
        ASSERT_GE (at, 0) << id;
        rest = rest.substring (at + 1);
    }
    // Values are stored as plain numbers: MILL as 0.5, and SYNC_NOTE's index 11 as "11.0".
    EXPECT_EQ (text.indexOf ("<PARAM id=\"MILL\" value=\"0.5\"/>") >= 0, true) << text;
    EXPECT_EQ (text.indexOf ("<PARAM id=\"SYNC_NOTE\" value=\"11.0\"/>") >= 0, true) << text;
}

TEST_F (SavedState, DestinationThatHeldBytesEndsUpHoldingExactlyTheBlock)
{
    const auto expected = save (*processor);
    // The destination already holds 100000 zero bytes, and after saving it must equal the fresh
    // block exactly.
    juce::MemoryBlock dest (100000, true);
    processor->getStateInformation (dest);
    EXPECT_EQ (dest, expected);
}

TEST_F (SavedState, RoundTripRestoresEveryValueInAnotherInstance)
{
    setNonDefaults();
    const auto saved = allRawValues();
    const auto block = save (*processor);

    auto other = std::make_unique<QuorvaneDriftkilnAudioProcessor>();
    other->setStateInformation (block.getData(), (int) block.getSize());
    // Swapping in the restored instance makes raw and allRawValues read from it.
    processor = std::move (other);
    EXPECT_EQ (allRawValues(), saved);
    // Saving the restored instance again gives a byte-identical block.
    EXPECT_EQ (save (*processor), block);
    EXPECT_FLOAT_EQ (raw ("DELAY_TIME"), 1234.56f);
    EXPECT_EQ (raw ("SYNC_NOTE"), 19.0f);
}

TEST_F (SavedState, UnreadableBlocksChangeNothing)
{
    setNonDefaults();
    const auto before = allRawValues();
    const auto good = save (*processor);

    // Each helper copies the good block and overwrites only its magic field or its length field.
    auto withMagic = [&] (juce::uint32 magic)
    {
        auto b = good;
        b.copyFrom (&magic, 0, 4);
        return b;
    };
    auto withLength = [&] (juce::int32 length)
    {
        auto b = good;
        b.copyFrom (&length, 4, 4);
        return b;
    };
    auto prefix = [&] (size_t n) { return juce::MemoryBlock (good.getData(), n); };

    struct Case { juce::MemoryBlock block; const char* what; };
    std::vector<Case> cases;
    cases.push_back ({ juce::MemoryBlock(), "empty" });
    cases.push_back ({ prefix (4), "four bytes" });
    cases.push_back ({ prefix (8), "header only" });
    cases.push_back ({ withMagic (0x21324357), "other magic" });
    cases.push_back ({ withLength (0), "zero length" });
    cases.push_back ({ withLength (-5), "negative length" });
    cases.push_back ({ frame ("this is not xml"), "text that is not XML" });
    cases.push_back ({ frame ("<Params><PARAM id=\"MILL\" value=\"0.9\"/>"), "unclosed root" });
    cases.push_back ({ frame (""), "no text" });
    // The eight header bytes plus the first 32 text bytes, with no terminating zero.
    cases.push_back ({ prefix (40), "cut inside the first element" });

    for (const auto& c : cases)
    {
        // No case may change any of the thirteen values.
        processor->setStateInformation (c.block.getData(), (int) c.block.getSize());
        EXPECT_EQ (allRawValues(), before) << c.what;
    }
    // A null pointer with size 0 must also leave every value unchanged.
    processor->setStateInformation (nullptr, 0);
    EXPECT_EQ (allRawValues(), before) << "null data";
}

TEST_F (SavedState, LengthLargerThanTheDataStillRestoresCompleteText)
{
    // The length field claims 100000 bytes, but only the real text and its zero follow; the text
    // is still read in full.
    const auto block = frame (R"(<?xml version="1.0" encoding="UTF-8"?> <Params><PARAM id="MILL" value="0.75"/></Params>)", 100000);
    processor->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (raw ("MILL"), 0.75f);
}

TEST_F (SavedState, ForeignRootTagIsRestoredAndWrittenBack)
{
    // A root tag other than Params is still restored, and the next save writes it back unchanged.
    const auto block = frame (R"(<Other><PARAM id="RPM" value="0.25"/></Other>)");
    processor->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (raw ("RPM"), 0.25f);
    EXPECT_TRUE (textOf (save (*processor)).contains ("<Other>"));
    EXPECT_TRUE (textOf (save (*processor)).endsWith ("</Other>"));
}

TEST_F (SavedState, MissingChildKeepsValueAndUnknownChildIsKept)
{
    setRaw ("DELAY_TIME", 777.0f);
    setRaw ("MILL", 0.1f);
    // FUTURE_KNOB is not a parameter, and DELAY_TIME is missing from this block.
    const auto block = frame (R"(<Params><PARAM id="MILL" value="0.6"/><PARAM id="FUTURE_KNOB" value="3"/></Params>)");
    processor->setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_FLOAT_EQ (raw ("MILL"), 0.6f);
    EXPECT_FLOAT_EQ (raw ("DELAY_TIME"), 777.0f);

    const auto text = textOf (save (*processor));
    EXPECT_TRUE (text.contains (R"(<PARAM id="FUTURE_KNOB" value="3"/>)")) << text;
    // DELAY_TIME keeps its earlier 777 and is written back as "777.0", next to the unknown child.
    EXPECT_TRUE (text.contains (R"(<PARAM id="DELAY_TIME" value="777.0"/>)")) << text;
}

TEST_F (SavedState, RestoredValuesAreClampedAndSnapped)
{
    // 123.456 snaps to 123.46, 7 clamps to 0.98, and -0.004 snaps to 0.
    const auto block = frame (R"(<Params><PARAM id="DELAY_TIME" value="123.456"/><PARAM id="DELAY_FB" value="7"/><PARAM id="SUPER_HIGH" value="-0.004"/></Params>)");
    processor->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_NEAR (raw ("DELAY_TIME"), 123.46f, 1.0e-4f);
    EXPECT_FLOAT_EQ (raw ("DELAY_FB"), 0.98f);
    EXPECT_EQ (raw ("SUPER_HIGH"), 0.0f);
}
TEST_F (SavedState, ValuesThatAreNotFiniteNumbersKeepTheCurrentValue)
{
    setRaw ("MILL", 0.3f);
    setRaw ("RPM", 0.4f);
    setRaw ("DELAY_TIME", 500.0f);
    // MILL, RPM and DELAY_TIME get non-finite texts, while MIX still takes 0.2, so one bad child
    // does not block the others.
    const auto block = frame (R"(<Params><PARAM id="MILL" value="nan"/><PARAM id="RPM" value="inf"/><PARAM id="DELAY_TIME" value="-inf"/><PARAM id="MIX" value="0.2"/></Params>)");
    processor->setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_FLOAT_EQ (raw ("MILL"), 0.3f);
    EXPECT_FLOAT_EQ (raw ("RPM"), 0.4f);
    EXPECT_FLOAT_EQ (raw ("DELAY_TIME"), 500.0f);
    EXPECT_FLOAT_EQ (raw ("MIX"), 0.2f);
    EXPECT_FALSE (textOf (save (*processor)).containsIgnoreCase ("nan"));
    EXPECT_FALSE (textOf (save (*processor)).containsIgnoreCase ("inf"));
}

TEST_F (SavedState, EveryParameterCarriesItsValueAfterARestore)
{
    const auto block = frame (R"(<Params><PARAM id="MILL" value="0.6"/></Params>)");
    processor->setStateInformation (block.getData(), (int) block.getSize());
    // After a restore that names only MILL, the saved tree still has all thirteen children, each
    // with a value attribute.
    const auto xml = juce::parseXML (textOf (save (*processor)));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 13);
    for (auto* child : xml->getChildIterator())
        EXPECT_TRUE (child->hasAttribute ("value")) << child->getStringAttribute ("id");
}
} // namespace
