/*
 * Runs the host tool's render command as a separate process through runTool and checks its exit
 * code, its messages and the files it leaves behind. Helpers write noise WAV inputs, read WAV
 * outputs, save a fresh instance's state and list a folder, and each test works in its own scratch
 * folder. The tests cover output format and length, progress messages, state saved by one render
 * and restored in the next, timed automation landing on block boundaries, and refusals of bad
 * arguments, which must leave the output file and folder as they were.
 */
#include "BuiltBundles.h"
#include "ToolRunner.h"
#include "lib/AudioFiles.h"

namespace qdk::host::testing
{
namespace
{
// A fixed seed of 7 makes each call with the same arguments write the same samples; nextFloat lies
// in [0, 1), so samples lie in [-0.25, 0.25). Returns the file so a caller can keep it as a const.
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

// A failed read is recorded as a test failure and the clip's samples are returned anyway, since
// ASSERT_* needs a function returning void.
juce::AudioBuffer<float> readWav (const juce::File& file)
{
    AudioClip clip;
    EXPECT_TRUE (readWavFile (file, clip).wasOk()) << file.getFullPathName();
    return clip.samples;
}

// The state a new instance of the bundle saves, as --save-state writes it.
juce::File writeSavedState (const juce::File& file, const juce::File& bundle)
{
    const auto state = stateSavedWith (bundle);
    EXPECT_TRUE (file.replaceWithData (state.getData(), state.getSize()));
    return file;
}

// Lists only the folder's own files, without following symlinks, and sorts them so two listings
// compare equal whatever order the file system returns.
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

    // Expected lengths are ceil(seconds × rate): the first case is 4 s of demo plus a 1.5 s tail
    // at 48000 Hz, 264000 samples; the third is the 0.5 s stereo input plus 0.25 s at 44100 Hz,
    // 33075 samples. The second case's block of 333 does not divide its 176400 samples, so the
    // length must not follow the block size.
    const Case cases[] {
        { { "--tail", "1.5" }, 1, 48000.0, 4.0 + 1.5 },
        { { "--out-channels", "2", "--rate", "44100", "--set", "DELAY_MODE=Sync", "--bpm", "90", "--block", "333" }, 2, 44100.0, 4.0 },
        { { "--in", stereoIn.getFullPathName(), "--tail", "0.25", "--bypass" }, 2, 44100.0, 0.5 + 0.25 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto outFile = folder.getChildFile ("out.wav");
        // Deleted before each run, so a file left by an earlier case cannot pass the checks.
        outFile.deleteFile();

        auto arguments = juce::StringArray { "render", "--out", outFile.getFullPathName() };
        arguments.addArray (c.arguments);
        const auto result = runTool (arguments);
        ASSERT_EQ (result.exitCode, 0u) << result.output;
        EXPECT_TRUE (result.output.contains ("Wrote " + outFile.getFullPathName())) << result.output;

        juce::WavAudioFormat wav;
        // release() hands the stream to the reader; with the true flag JUCE deletes it if no
        // reader can be made.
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
    // An 8 s tail makes a long render, and the output must report both the halfway and the
    // finished progress lines.
    const auto result = runTool ({ "render", "--out", folder.getChildFile ("long.wav").getFullPathName(), "--tail", "8" });

    EXPECT_EQ (result.exitCode, 0u) << result.output;
    EXPECT_TRUE (result.output.contains ("quorvane-host: rendered 50%")) << result.output;
    EXPECT_TRUE (result.output.contains ("quorvane-host: rendered 100%")) << result.output;
}

TEST (RenderCommand, SavedStateRestoresIntoTheNextRender)
{
    const auto folder = scratchFolder ("render-state");
    const auto path = [&] (const char* name) { return folder.getChildFile (name).getFullPathName(); };

    // The first run sets a number and a choice, the latter by its text, and saves its state; the
    // second loads that state and saves again; the third saves an untouched instance's state.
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

    // Restoring then saving must reproduce the bytes exactly, and the set state must differ from
    // the defaults, or the first check would pass with the settings ignored.
    EXPECT_EQ (restored, set);
    EXPECT_NE (set, defaults);
}

// An automation point reaches the plug-in before the first block that starts
// at or after its sample, never earlier; points go in time order, and at one
// moment in the order given, so the last of them holds.
TEST (RenderCommand, SetAtChangesAParameterFromTheBlockAtOrAfterItsTime)
{
    const auto folder = scratchFolder ("render-set-at");
    // 9600 samples at 48000 Hz is 0.2 s of mono input, rendered in blocks of 256.
    const auto noise = writeNoiseWav (folder.getChildFile ("noise.wav"), 1, 48000.0, 9600);

    const auto render = [&] (const juce::String& name, const juce::StringArray& points)
    {
        const auto outFile = folder.getChildFile (name + ".wav");
        // Every render starts from MASTER_MIX=0, so only the --set-at points make an automated
        // render differ from the dry one.
        juce::StringArray arguments { "render", "--in", noise.getFullPathName(), "--out", outFile.getFullPathName(),
                                      "--block", "256", "--set", "MASTER_MIX=0" };

        for (const auto& point : points)
            arguments.addArray ({ "--set-at", point });

        const auto result = runTool (arguments);
        EXPECT_EQ (result.exitCode, 0u) << result.output;
        return readWav (outFile);
    };

    const auto dryOnly = render ("dry", {});

    struct Case
    {
        juce::StringArray points;
        int changesAt; // the first block that differs from the dry render; -1 for none
    };

    // For 256-sample blocks at 48000 Hz: 0.1 s is sample 4800, inside the block 4608 to 4863, so
    // the change shows from 4864; 0.10667 s is 5120.16, which rounds to 5120, a block start;
    // points given out of time order run by time, so the later return to 0 at 0.15 s still leaves
    // 4864 as the first change; two points at one time apply in the given order, so 0 wins and
    // nothing changes.
    const Case cases[] {
        { { "0.1:MASTER_MIX=1" }, 4864 },         // sample 4800 is inside the block at 4608
        { { "0.10667:MASTER_MIX=1" }, 5120 },     // sample 5120.16 rounds to a block start
        { { "0:MASTER_MIX=1" }, 0 },
        { { "0.15:MASTER_MIX=0", "0.1:MASTER_MIX=1" }, 4864 },
        { { "0.1:MASTER_MIX=1", "0.1:MASTER_MIX=0" }, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.points.joinIntoString (" "));
        const auto output = render ("automated", c.points);
        ASSERT_EQ (output.getNumSamples(), dryOnly.getNumSamples());

        const auto largestDifference = [&] (int start, int end)
        {
            auto largest = 0.0f;

            for (auto i = start; i < end; ++i)
                largest = juce::jmax (largest, std::abs (output.getSample (0, i) - dryOnly.getSample (0, i)));

            return largest;
        };

        // The two renders' instances differ only in the conditioners' jitter noise;
        // the master mix glides, so its first block moves the output by a little.
        const auto unchangedUntil = c.changesAt < 0 ? output.getNumSamples() : c.changesAt;
        EXPECT_LT (largestDifference (0, unchangedUntil), 1.0e-5f);

        if (c.changesAt >= 0)
        {
            // The first block from the change must move some sample by more than 1e-3, so a point
            // that reached the plug-in a block late fails here, as one that came early fails the
            // check above.
            EXPECT_GT (largestDifference (c.changesAt, c.changesAt + 256), 1.0e-3f);
        }
    }
}

// Every refusal is one line and a non-zero exit, and leaves whatever the output
// file held before untouched, with no stray temporary file beside it.
TEST (RenderCommand, RefusesBadInputWithOneLineAndNoOutput)
{
    const auto folder = scratchFolder ("render-errors");
    // Each input is 4800 samples at 48000 Hz, 0.1 s, the end that the --set-at time checks below
    // run against.
    const auto monoIn = writeNoiseWav (folder.getChildFile ("mono.wav"), 1, 48000.0, 4800);
    const auto stereoIn = writeNoiseWav (folder.getChildFile ("stereo.wav"), 2, 48000.0, 4800);
    const auto surroundIn = writeNoiseWav (folder.getChildFile ("three.wav"), 3, 48000.0, 4800);
    const auto textIn = folder.getChildFile ("notes.wav");
    // Text under a .wav name, so the refusal must come from the content and not the extension.
    textIn.replaceWithText ("RIFF? no, just text\n");

    // States saved through each format, for the cases that load one format's state into the other.
    const auto vst3State = writeSavedState (folder.getChildFile ("vst3.state"), vst3Bundle());
    const auto lv2State = writeSavedState (folder.getChildFile ("lv2.state"), lv2Bundle());

    const auto outFile = folder.getChildFile ("out.wav");
    const auto previous = juce::String ("an earlier render");

    struct Case
    {
        juce::StringArray arguments;
        const char* expected;
    };

    const auto in = [] (const juce::File& file) { return juce::StringArray { "--in", file.getFullPathName() }; };
    const auto state = [] (const juce::File& file) { return juce::StringArray { "--state", file.getFullPathName() }; };
    const auto lv2 = juce::StringArray { "--plugin", lv2Bundle().getFullPathName() };
    const auto join = [] (juce::StringArray a, const juce::StringArray& b) { a.addArray (b); return a; };

    // 0.09999 s is 4799.52 samples, within a sample of the 4800-sample end, and must be refused
    // like 0.1 s; the LV2 case with two output channels must fail because the LV2 bundle accepts
    // only one input and one output.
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
        { join (lv2, { "--out-channels", "2" }), "the plug-in does not accept 1 in, 2 out" },
        { join (in (monoIn), { "--set-at", "-0.01:MASTER_MIX=1" }), "--set-at: a time before the render's start: -0.01:MASTER_MIX=1" },
        { join (in (monoIn), { "--set-at", "nan:MASTER_MIX=1" }), "--set-at: not a time in seconds: nan:MASTER_MIX=1" },
        { join (in (monoIn), { "--set-at", "soon:MASTER_MIX=1" }), "--set-at: not a time in seconds: soon:MASTER_MIX=1" },
        { join (in (monoIn), { "--set-at", "0.1:MASTER_MIX=1" }), "--set-at: a time at or past the render's end (0.100 s)" },
        { join (in (monoIn), { "--set-at", "0.09999:MASTER_MIX=1" }), "--set-at: a time at or past the render's end" },
        { join (in (monoIn), { "--set-at", "3:MASTER_MIX=1" }), "--set-at: a time at or past the render's end" },
        { join (in (monoIn), { "--set-at", "1e300:MASTER_MIX=1" }), "--set-at: a time at or past the render's end" },
        { { "--set-at", "MASTER_MIX=1" }, "--set-at: expected SECONDS:ID=VALUE, not MASTER_MIX=1" },
        { { "--set-at", "1:MASTER_MIX" }, "--set-at: expected SECONDS:ID=VALUE, not 1:MASTER_MIX" },
        { { "--set-at", "1:NOPE=1" }, "unknown parameter: NOPE" },
        { { "--set-at", "1:DELAY_FB=2" }, "value out of range: DELAY_FB=2" },
        { state (lv2State), "the state file was saved through the LV2; this plug-in is loaded through the VST3" },
        { join (lv2, state (vst3State)), "the state file was saved through the VST3; this plug-in is loaded through the LV2" },
        { state (textIn), "the state file is not a state saved through the VST3 or the LV2" },
        { join (lv2, state (textIn)), "the state file is not a state saved through the VST3 or the LV2" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        // The earlier content is written back and the listing taken before each run, so every case
        // starts from the same folder.
        outFile.replaceWithText (previous);
        const auto before = filesIn (folder);

        expectOneLineError (runTool (join ({ "render", "--out", outFile.getFullPathName() }, c.arguments)), c.expected);
        EXPECT_EQ (outFile.loadFileAsString(), previous);
        // An unchanged listing shows the refusal left no new file, temporary or otherwise.
        EXPECT_EQ (filesIn (folder), before);
    }

    // Kept out of the loop because one lacks --out and the other points into a folder that does
    // not exist, so neither fits the loop's shared prefix.
    expectOneLineError (runTool ({ "render" }), "render needs --out FILE");
    expectOneLineError (runTool ({ "render", "--out", folder.getChildFile ("no/such/folder/out.wav").getFullPathName() }),
                        "no folder for the output");
}

} // namespace
} // namespace qdk::host::testing
