#pragma once

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

namespace qdk::host::testing
{

struct ToolResult
{
    juce::uint32 exitCode = 0;
    juce::String output; // stdout and stderr together
};

// Runs the built quorvane-host with the given arguments and waits for it to end.
inline ToolResult runTool (const juce::StringArray& arguments)
{
    juce::StringArray command { QDK_TEST_HOST_TOOL };
    command.addArray (arguments);

    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { 255, "could not start " QDK_TEST_HOST_TOOL };

    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (-1);
    return { process.getExitCode(), output };
}

// A refusal: a non-zero exit and one line naming the tool and the fault.
inline void expectOneLineError (const ToolResult& result, const juce::String& expected)
{
    const auto lines = juce::StringArray::fromLines (result.output.trimEnd());

    EXPECT_NE (result.exitCode, 0u);
    ASSERT_EQ (lines.size(), 1) << result.output;
    EXPECT_TRUE (lines[0].startsWith ("quorvane-host: ")) << lines[0];
    EXPECT_TRUE (lines[0].contains (expected)) << lines[0];
}

// A scratch folder under the test's build folder, emptied for each test.
inline juce::File scratchFolder (const juce::String& name)
{
    auto folder = juce::File (QDK_TEST_OUTPUT_DIR).getChildFile ("scratch").getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

} // namespace qdk::host::testing
