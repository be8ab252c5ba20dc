#include "BuiltBundles.h"
#include "ToolRunner.h"
#include "lib/AudioFiles.h"

namespace qdk::host::testing
{
namespace
{
juce::File writeNoiseWav (const juce::File& file, int numChannels, double sampleRate, int numSamples)
{
    AudioClip clip;
    clip.sampleRate = sampleRate;
    clip.samples.setSize (numChannels, numSamples);
    juce::Random random (7);

    for (auto channel = 0; channel < numChannels; ++channel)
        for (auto i = 0; i < numSamples; ++i)
            clip.samples.setSample (channel, i, 0.5f * (random.nextFloat() - 0.5f));

    EXPECT_TRUE (writeFloatWavFile (file, clip).wasOk());
    return file;
}

juce::Array<juce::File> filesIn (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    files.sort();
    return files;
}

TEST (RenderCommand, RendersTheDemoAndFilesAsFloatWav)
{
    const auto folder = scratchFolder ("render-outputs");
    const auto stereoIn = writeNoiseWav (folder.getChildFile ("stereo.wav"), 2, 44100.0, 22050);

    struct Case
    {
        juce::StringArray arguments;
        int numChannels;
        double sampleRate, seconds;
    };

    const Case cases[] {
        { { "--tail", "1.5" }, 1, 48000.0, 4.0 + 1.5 },
        { { "--out-channels", "2", "--rate", "44100", "--set", "DELAY_MODE=Sync", "--bpm", "90", "--block", "333" }, 2, 44100.0, 4.0 },
        { { "--in", stereoIn.getFullPathName(), "--tail", "0.25", "--bypass" }, 2, 44100.0, 0.5 + 0.25 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto outFile = folder.getChildFile ("out.wav");
        outFile.deleteFile();

        auto arguments = juce::StringArray { "render", "--out", outFile.getFullPathName() };
        arguments.addArray (c.arguments);
        const auto result = runTool (arguments);
        ASSERT_EQ (result.exitCode, 0u) << result.output;
        EXPECT_TRUE (result.output.contains ("Wrote " + outFile.getFullPathName())) << result.output;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (outFile.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ ((int) reader->numChannels, c.numChannels);
        EXPECT_EQ (reader->bitsPerSample, 32u);
        EXPECT_TRUE (reader->usesFloatingPointData);
        EXPECT_EQ (reader->sampleRate, c.sampleRate);
        EXPECT_EQ (reader->lengthInSamples, (juce::int64) std::ceil (c.seconds * c.sampleRate));
    }
}

TEST (RenderCommand, ReportsProgressOfLongRenders)
{
    const auto folder = scratchFolder ("render-progress");
    const auto result = runTool ({ "render", "--out", folder.getChildFile ("long.wav").getFullPathName(), "--tail", "8" });

    EXPECT_EQ (result.exitCode, 0u) << result.output;
    EXPECT_TRUE (result.output.contains ("quorvane-host: rendered 50%")) << result.output;
    EXPECT_TRUE (result.output.contains ("quorvane-host: rendered 100%")) << result.output;
}

TEST (RenderCommand, SavedStateRestoresIntoTheNextRender)
{
    const auto folder = scratchFolder ("render-state");
    const auto path = [&] (const char* name) { return folder.getChildFile (name).getFullPathName(); };

    const auto first = runTool ({ "render", "--out", path ("a.wav"), "--set", "DELAY_TIME=123.45", "--set", "SYNC_NOTE=1 Bar",
                                  "--save-state", path ("set.state") });
    const auto second = runTool ({ "render", "--out", path ("b.wav"), "--state", path ("set.state"), "--save-state", path ("restored.state") });
    const auto plain = runTool ({ "render", "--out", path ("c.wav"), "--save-state", path ("default.state") });

    ASSERT_EQ (first.exitCode, 0u) << first.output;
    ASSERT_EQ (second.exitCode, 0u) << second.output;
    ASSERT_EQ (plain.exitCode, 0u) << plain.output;

    juce::MemoryBlock set, restored, defaults;
    ASSERT_TRUE (folder.getChildFile ("set.state").loadFileAsData (set));
    ASSERT_TRUE (folder.getChildFile ("restored.state").loadFileAsData (restored));
    ASSERT_TRUE (folder.getChildFile ("default.state").loadFileAsData (defaults));

    EXPECT_EQ (restored, set);
    EXPECT_NE (set, defaults);
}

// Every refusal is one line and a non-zero exit, and leaves whatever the output
// file held before untouched, with no stray temporary file beside it.
TEST (RenderCommand, RefusesBadInputWithOneLineAndNoOutput)
{
    const auto folder = scratchFolder ("render-errors");
    const auto monoIn = writeNoiseWav (folder.getChildFile ("mono.wav"), 1, 48000.0, 4800);
    const auto stereoIn = writeNoiseWav (folder.getChildFile ("stereo.wav"), 2, 48000.0, 4800);
    const auto surroundIn = writeNoiseWav (folder.getChildFile ("three.wav"), 3, 48000.0, 4800);
    const auto textIn = folder.getChildFile ("notes.wav");
    textIn.replaceWithText ("RIFF? no, just text\n");

    const auto outFile = folder.getChildFile ("out.wav");
    const auto previous = juce::String ("an earlier render");

    struct Case
    {
        juce::StringArray arguments;
        const char* expected;
    };

    const auto in = [] (const juce::File& file) { return juce::StringArray { "--in", file.getFullPathName() }; };
    const auto join = [] (juce::StringArray a, const juce::StringArray& b) { a.addArray (b); return a; };

    const Case cases[] {
        { in (folder.getChildFile ("missing.wav")), "no such input file" },
        { in (textIn), "not a WAV file" },
        { in (surroundIn), "unsupported channel count" },
        { join (in (stereoIn), { "--out-channels", "1" }), "unsupported channel count" },
        { join (in (monoIn), { "--rate", "44100" }), "--rate is for the demo signal" },
        { { "--set", "NOPE=1" }, "unknown parameter: NOPE" },
        { { "--set", "DELAY_FB=1.5" }, "value out of range: DELAY_FB=1.5" },
        { { "--set", "SUPER_HIGH=5" }, "value out of range: SUPER_HIGH=5" },
        { { "--set", "DELAY_TIME=12ms" }, "not a number: DELAY_TIME=12ms" },
        { { "--set", "DELAY_MODE=Swing" }, "no choice Swing for DELAY_MODE" },
        { { "--set", "SYNC_NOTE=20" }, "no choice 20 for SYNC_NOTE" },
        { { "--set", "MILL" }, "expected ID=VALUE" },
        { { "--out-channels", "3" }, "bad number for --out-channels" },
        { { "--block", "0" }, "bad number for --block" },
        { { "--block", "12.5" }, "bad number for --block" },
        { { "--bpm", "-120" }, "bad number for --bpm" },
        { { "--tail", "long" }, "bad number for --tail" },
        { { "--rate", "0" }, "bad number for --rate" },
        { { "--state", folder.getChildFile ("missing.state").getFullPathName() }, "cannot read the state file" },
        { { "--plugin", lv2Bundle().getFullPathName(), "--out-channels", "2" }, "the plug-in does not accept 1 in, 2 out" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        outFile.replaceWithText (previous);
        const auto before = filesIn (folder);

        expectOneLineError (runTool (join ({ "render", "--out", outFile.getFullPathName() }, c.arguments)), c.expected);
        EXPECT_EQ (outFile.loadFileAsString(), previous);
        EXPECT_EQ (filesIn (folder), before);
    }

    expectOneLineError (runTool ({ "render" }), "render needs --out FILE");
    expectOneLineError (runTool ({ "render", "--out", folder.getChildFile ("no/such/folder/out.wav").getFullPathName() }),
                        "no folder for the output");
}

} // namespace
} // namespace qdk::host::testing
