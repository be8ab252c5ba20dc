/*
 * Runs the tool's describe command through runTool and checks its output and exit code. It covers
 * three kinds of run: the default run against the built VST3 and an explicit LV2 bundle; input
 * that is not a plug-in, plus bad arguments; and copies of the built bundles whose binary has been
 * swapped for one that cannot load. Every failure must show up as a single error line, which
 * expectOneLineError checks, with the reason contained in it.
 */
#include "BuiltBundles.h"
#include "ToolRunner.h"
#include "lib/BundleBinary.h"

namespace qdk::host::testing
{
namespace
{
TEST (DescribeCommand, DescribesTheBuiltVst3ByDefaultAndAnyBundleGiven)
{
    const auto byDefault = runTool ({ "describe" });
    EXPECT_EQ (byDefault.exitCode, 0u) << byDefault.output;
    // The report must begin with the name, maker and version line, with the format in parentheses.
    EXPECT_TRUE (byDefault.output.startsWith ("QuorvaneDriftkiln by QuorvaneFX, version 1.0.1 (VST3)")) << byDefault.output;
    // This checks one accepted layout line and one parameter ID in the listing.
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

    // The file has a VST3 extension but is a plain file, so it fails once loading is attempted
    // rather than at the extension check.
    const auto fakeVst3 = folder.getChildFile ("Fake.vst3");
    fakeVst3.replaceWithText ("not a plug-in either\n");

    // An empty directory with an LV2 name has the right shape but contains nothing to load.
    const auto emptyBundle = folder.getChildFile ("Empty.lv2");
    emptyBundle.createDirectory();

    struct Case
    {
        juce::StringArray arguments;
        const char* expected;
    };

    // Each case gives a substring the single error line must contain. The bundle cases only need
    // their file name, which every load error includes.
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

// A bundle in the right shape whose binary does not load is one that cannot be
// loaded, and the loader says why: found through the VST3's module description
// or its binary alone, or through the LV2's manifest. A binary built with
// AddressSanitizer, whose runtime would end a host built without it, is refused
// before it is loaded.
TEST (DescribeCommand, SaysWhyABundleCannotBeLoaded)
{
    const auto folder = scratchFolder ("describe-unloadable");
    const juce::File needsAbsentLibrary (QDK_TEST_UNLOADABLE_BINARY);
    const juce::File sanitized (QDK_TEST_SANITIZED_BINARY);
    // A default-constructed File serves as the marker for the case where the binary is overwritten
    // with text.
    const juce::File garbled;

    struct Case
    {
        const char* name;
        juce::File bundle, binary;
        bool keepModuleInfo;
        juce::String reason;
    };

    // The macro is a string literal, so it joins with the literal after it.
    const juce::String absentLibrary = QDK_TEST_ABSENT_DEPENDENCY ": cannot open shared object file";

    const Case cases[] {
        { "vst3-absent-library", vst3Bundle(), needsAbsentLibrary, true, absentLibrary },
        { "vst3-absent-library-no-module-info", vst3Bundle(), needsAbsentLibrary, false, absentLibrary },
        { "vst3-garbled", vst3Bundle(), garbled, true, "invalid ELF header" },
        { "lv2-absent-library", lv2Bundle(), needsAbsentLibrary, true, absentLibrary },
        { "lv2-garbled", lv2Bundle(), garbled, true, "invalid ELF header" },
       #if ! defined (__SANITIZE_ADDRESS__) // a host built with the sanitizer loads such a binary
        { "vst3-sanitized", vst3Bundle(), sanitized, true, "it needs libasan.so" },
        { "lv2-sanitized", lv2Bundle(), sanitized, true, "it needs libasan.so" },
       #endif
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case gets its own subfolder, and the copy keeps the bundle's file name so its
        // extension still marks the format.
        const auto copy = folder.getChildFile (c.name).getChildFile (c.bundle.getFileName());
        ASSERT_TRUE (copy.createDirectory());
        ASSERT_TRUE (c.bundle.copyDirectoryTo (copy));

        const auto binary = bundleBinary (copy);
        ASSERT_TRUE (binary.existsAsFile());

        // Overwritten with 2100 bytes of plain text, the binary fails in the loader with an ELF
        // header error.
        if (c.binary == garbled)
            ASSERT_TRUE (binary.replaceWithText (juce::String::repeatedString ("no machine code here\n", 100)));
        else
            ASSERT_TRUE (c.binary.copyFileTo (binary));

        // Deleting moduleinfo.json makes the VST3 be found through its binary alone.
        if (! c.keepModuleInfo)
        {
            const auto moduleInfo = copy.getChildFile ("Contents/Resources/moduleinfo.json");
            ASSERT_TRUE (moduleInfo.existsAsFile());
            ASSERT_TRUE (moduleInfo.deleteFile());
        }

        const auto result = runTool ({ "describe", "--plugin", copy.getFullPathName() });
        // Only the prefix is fixed; the reason after it comes from runtimeConflict or the loader,
        // and is checked on the next line.
        expectOneLineError (result, "cannot load " + copy.getFullPathName() + ": ");
        EXPECT_TRUE (result.output.contains (c.reason)) << result.output;
    }
}

} // namespace
} // namespace qdk::host::testing
