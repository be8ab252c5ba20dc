#include "BuiltBundles.h"
#include "ToolRunner.h"

namespace qdk::host::testing
{
namespace
{
TEST (DescribeCommand, DescribesTheBuiltVst3ByDefaultAndAnyBundleGiven)
{
    const auto byDefault = runTool ({ "describe" });
    EXPECT_EQ (byDefault.exitCode, 0u) << byDefault.output;
    EXPECT_TRUE (byDefault.output.startsWith ("QuorvaneDriftkiln by QuorvaneFX, version 1.0.1 (VST3)")) << byDefault.output;
    EXPECT_TRUE (byDefault.output.contains ("Mono -> Stereo"));
    EXPECT_TRUE (byDefault.output.contains ("SYNC_NOTE"));

    const auto lv2 = runTool ({ "describe", "--plugin", lv2Bundle().getFullPathName() });
    EXPECT_EQ (lv2.exitCode, 0u) << lv2.output;
    EXPECT_TRUE (lv2.output.contains ("QuorvaneDriftkiln by QuorvaneFX, version 1.0.1 (LV2)")) << lv2.output;
}

TEST (DescribeCommand, RefusesWhatIsNotAPluginWithOneLine)
{
    const auto folder = scratchFolder ("describe-errors");

    const auto textFile = folder.getChildFile ("notes.txt");
    textFile.replaceWithText ("not a plug-in\n");

    const auto fakeVst3 = folder.getChildFile ("Fake.vst3");
    fakeVst3.replaceWithText ("not a plug-in either\n");

    const auto emptyBundle = folder.getChildFile ("Empty.lv2");
    emptyBundle.createDirectory();

    struct Case
    {
        juce::StringArray arguments;
        const char* expected;
    };

    const Case cases[] {
        { { "describe", "--plugin", folder.getChildFile ("missing.vst3").getFullPathName() }, "no such plug-in" },
        { { "describe", "--plugin", textFile.getFullPathName() }, "not a VST3 or LV2 plug-in" },
        { { "describe", "--plugin", fakeVst3.getFullPathName() }, "Fake.vst3" },
        { { "describe", "--plugin", emptyBundle.getFullPathName() }, "Empty.lv2" },
        { { "describe", "--plugin" }, "--plugin needs a value" },
        { { "describe", "--colour", "blue" }, "unknown option: --colour" },
        { { "transmogrify" }, "unknown command: transmogrify" },
        { {}, "no command given" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        expectOneLineError (runTool (c.arguments), c.expected);
    }
}

} // namespace
} // namespace qdk::host::testing
