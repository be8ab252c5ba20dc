/*
 * Tests single behaviours of the processor's chain: preparation, per-block parameter reading, the
 * sync note table, echo timing, the two mix controls, channel layouts, and recovery from broken
 * input or automation. Processors come from makeProcessor, which applies settings before
 * preparation and seeds the noise, and audio goes through render. SignalChainProbe reads the
 * private smoothers, master cut filters and sample rate, so a state can be checked without
 * rendering audio. rampSteps, renderMono and rms are small helpers shared by several tests.
 */
#include "SignalChainTestSupport.h"

#include "dsp/SyncNotes.h"

#include <limits>

namespace
{
using namespace chaintest;
using Probe = SignalChainProbe;

// Works on a copy, so the prepared smoother is untouched. It sets a target 1 above the current
// value and counts getNextValue calls until smoothing stops, which gives the ramp length in
// samples, e.g. 2400 at 48 kHz. The cap of a million steps ends the loop if a ramp never finishes.
int rampSteps (const Probe::Smoother& prepared)
{
    auto smoother = prepared;
    smoother.setTargetValue (smoother.getCurrentValue() + 1.0);

    int steps = 0;

    for (; smoother.isSmoothing() && steps < 1000000; ++steps)
        smoother.getNextValue();

    return steps;
}

// Renders through the float path in blocks of 512 and returns only channel 0.
std::vector<double> renderMono (Processor& processor, const std::vector<double>& input, int bufferChannels = 1)
{
    return render<float> (processor, { input }, bufferChannels, { 512 })[0];
}

// Root mean square over [from, to); to must exceed from.
double rms (const std::vector<double>& signal, size_t from, size_t to)
{
    double sum = 0.0;

    for (auto i = from; i < to; ++i)
        sum += signal[i] * signal[i];

    return std::sqrt (sum / (double) (to - from));
}

TEST (SignalChainPreparation, EverySmootherRampsOverFiftyMilliseconds)
{
    struct Case { double sampleRate; int steps; };
    // Fifty milliseconds at each rate: 0.05 × 44100 = 2205, 0.05 × 48000 = 2400, 0.05 × 96000 =
    // 4800. At 19 Hz the ramp would be under one sample, and the expected count is 0.
    const Case cases[] = { { 44100.0, 2205 }, { 48000.0, 2400 }, { 96000.0, 4800 }, { 19.0, 0 } };

    for (const auto& c : cases)
    {
        const auto processor = makeProcessor (monoToMono, {}, c.sampleRate);

        for (const auto* smoother : Probe::smoothers (*processor))
        {
            // A fresh preparation leaves every smoother at rest, so the counted ramp starts from a
            // settled value.
            EXPECT_FALSE (smoother->isSmoothing()) << c.sampleRate;
            EXPECT_EQ (rampSteps (*smoother), c.steps) << c.sampleRate;
        }

        // The rate is stored as given, even at 19 Hz.
        EXPECT_EQ (Probe::sampleRate (*processor), c.sampleRate);
    }
}

TEST (SignalChainPreparation, DelayTimeStartsFromTheFreeTimeOrTheNoteAt120Bpm)
{
    struct Case { Settings settings; double startMs; };
    // Before any tempo is read, the sync note is taken at 120 BPM, 500 ms a beat. The default note
    // gives 250 ms, index 0 (1/32 beat) gives 500 / 32 = 15.625 ms, and index 19 (4 beats) gives
    // 2000 ms. Free time starts from its own value, 300 ms by default.
    const Case cases[] = {
        { {}, 300.0 },
        { { { "DELAY_TIME", 1234.5f } }, 1234.5 },
        { { { "DELAY_MODE", 1.0f } }, 250.0 },
        { { { "DELAY_MODE", 1.0f }, { "SYNC_NOTE", 0.0f } }, 15.625 },
        { { { "DELAY_MODE", 1.0f }, { "SYNC_NOTE", 19.0f } }, 2000.0 },
    };

    for (const auto& c : cases)
    {
        // The host's tempo plays no part before the first block.
        TestPlayHead playHead (60.0);
        // A bare processor rather than makeProcessor, so the play head is attached before
        // preparation; no audio is rendered, so the noise needs no seed.
        auto processor = std::make_unique<Processor>();
        processor->setPlayHead (&playHead);
        apply (*processor, c.settings);
        processor->prepareToPlay (44100.0, 512);

        const auto& delayTime = Probe::delayTime (*processor);
        // Exact comparison: preparation sets current and target to the same start value, with no
        // glide.
        EXPECT_EQ (delayTime.getCurrentValue(), c.startMs);
        EXPECT_EQ (delayTime.getTargetValue(), c.startMs);
        EXPECT_FALSE (delayTime.isSmoothing());
    }
}

TEST (SignalChainPreparation, BlockSizeIsIgnoredAndEachPreparationRestartsFromSilence)
{
    const Settings busy { { "GRINDER", 0.7f }, { "DELAY_FB", 0.9f }, { "SUPER_LOW", 6.0f }, { "SUPER_HIGH", -4.0f } };
    const auto input = testSignal (6000, 0, 44100.0);

    // Both are prepared first at 512 and then again with 64 and 4096. renderMono still feeds
    // blocks of 512, so equal output shows that the announced size changes nothing.
    auto small = makeProcessor (monoToMono, busy, 44100.0);
    auto large = makeProcessor (monoToMono, busy, 44100.0);
    small->prepareToPlay (44100.0, 64);
    large->prepareToPlay (44100.0, 4096);
    EXPECT_EQ (renderMono (*small, input), renderMono (*large, input));

    // A shelf designed by a block keeps its coefficients; only the states are cleared.
    const auto designed = Probe::masterCut (*small, 0);
    // SUPER_LOW at 6 made the rendered blocks design a shelf, so b1 is no longer 0. designed is a
    // copy, kept to compare against after preparation.
    ASSERT_NE (designed.b1, 0.0);
    // Preparing at a new rate keeps the designed coefficients but clears states s1 and s2 and
    // records the new rate.
    small->prepareToPlay (96000.0, 512);
    const auto& prepared = Probe::masterCut (*small, 0);
    EXPECT_EQ (prepared.b0, designed.b0);
    EXPECT_EQ (prepared.a2, designed.a2);
    EXPECT_EQ (prepared.s1, 0.0);
    EXPECT_EQ (prepared.s2, 0.0);
    EXPECT_EQ (prepared.sampleRate, 96000.0);

    // Echo, Grinder, Mill and filter memories are all empty again: silence in, silence out.
    const auto output = renderMono (*small, std::vector<double> (30000, 0.0));

    // Silent input, so any memory left in the echo, Grinder, Mill or filters would show as a
    // non-zero sample.
    for (size_t i = 0; i < output.size(); ++i)
        ASSERT_EQ (output[i], 0.0) << "sample " << i;
}

TEST (SignalChainBlock, DelayTimeTargetFollowsTheHostTempoAndNote)
{
    // noPlayHead never attaches one, noTempo attaches one that reports no tempo, and tempo reports
    // bpm.
    enum class Host { noPlayHead, noTempo, tempo };
    struct Case { Settings settings; Host host; double bpm; double targetMs; const char* what; };
    const Settings eighth { { "DELAY_MODE", 1.0f }, { "SYNC_NOTE", 11.0f } };
    // Both fallbacks use 120 BPM, giving 250 ms for note 11. At 60 BPM note 14 is one beat, 1000
    // ms; at 90 BPM the dotted quarter is 60 / 90 × 1.5 s = 1000 ms. A tempo of 0 gives 60 / 0
    // seconds a beat, so the expected target is infinite.
    const Case cases[] = {
        { eighth, Host::noPlayHead, 0.0, 250.0, "no play head" },
        { eighth, Host::noTempo, 0.0, 250.0, "play head without a tempo" },
        { eighth, Host::tempo, 120.0, 250.0, "1/8 at 120" },
        { { { "DELAY_MODE", 1.0f }, { "SYNC_NOTE", 19.0f } }, Host::tempo, 120.0, 2000.0, "1 Bar at 120" },
        { { { "DELAY_MODE", 1.0f }, { "SYNC_NOTE", 0.0f } }, Host::tempo, 120.0, 15.625, "1/128 at 120" },
        { { { "DELAY_MODE", 1.0f }, { "SYNC_NOTE", 14.0f } }, Host::tempo, 60.0, 1000.0, "1/4 at 60" },
        { { { "DELAY_MODE", 1.0f }, { "SYNC_NOTE", 15.0f } }, Host::tempo, 90.0, (60.0 / 90.0) * 1.5 * 1000.0, "1/4D at 90" },
        { { { "DELAY_MODE", 1.0f }, { "SYNC_NOTE", 14.0f } }, Host::tempo, 0.0, std::numeric_limits<double>::infinity(), "tempo 0" },
        { { { "DELAY_TIME", 500.0f } }, Host::tempo, 60.0, 500.0, "free time ignores the tempo" },
    };

    for (const auto& c : cases)
    {
        auto processor = makeProcessor (monoToMono, c.settings);
        // The start value from preparation, which the empty block must leave in place.
        const auto startMs = Probe::delayTime (*processor).getCurrentValue();
        TestPlayHead playHead (c.host == Host::tempo ? std::optional<double> (c.bpm) : std::nullopt);

        if (c.host != Host::noPlayHead)
            processor->setPlayHead (&playHead);

        // The play head is read in this block, so only the target moves.
        processEmptyBlock (*processor);

        const auto& delayTime = Probe::delayTime (*processor);
        EXPECT_EQ (delayTime.getTargetValue(), c.targetMs) << c.what;
        EXPECT_EQ (delayTime.getCurrentValue(), startMs) << c.what << ": an empty block advances nothing";
        // Detached before playHead goes out of scope at the end of the iteration.
        processor->setPlayHead (nullptr);
    }
}

TEST (SignalChainBlock, EmptyBlockStillReadsParametersAndDesignsTheMasterCut)
{
    // The cut is in place from preparation on, so it does not glide; preparation
    // itself designs nothing.
    auto processor = makeProcessor (stereoToStereo, { { "SUPER_LOW", 0.01f } });
    // SUPER_LOW at 0.01 would already give a non-zero b1 if preparation designed the shelf.
    ASSERT_EQ (Probe::masterCut (*processor, 0).b1, 0.0);
    // Set after preparation, so MILL has to glide towards it.
    setParameter (*processor, "MILL", 0.9f);

    juce::AudioBuffer<float> buffer (2, 0);
    // clear() sets the buffer's cleared flag, which stays set only while no write pointer is taken
    // from the buffer.
    buffer.clear();
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);

    EXPECT_TRUE (buffer.hasBeenCleared());
    EXPECT_NE (Probe::masterCut (*processor, 0).b1, 0.0) << "left low shelf designed";
    // Indices 0 and 2 are the left and right low shelves, and 1 and 3 the high cuts.
    EXPECT_NE (Probe::masterCut (*processor, 2).b1, 0.0) << "right low shelf designed";
    // SUPER_HIGH keeps its default of 0, and the high cut designed from it passes signal through
    // with b0 = 1.
    EXPECT_EQ (Probe::masterCut (*processor, 1).b0, 1.0) << "high cut at 0 passes through";
    EXPECT_EQ (Probe::masterCut (*processor, 3).b1, 0.0);

    // Index 0 of Probe::smoothers is the MILL smoother; its target moves to 0.9 while its value
    // stays at the 0.5 it was prepared with.
    const auto& mill = *Probe::smoothers (*processor)[0];
    EXPECT_FLOAT_EQ ((float) mill.getTargetValue(), 0.9f);
    EXPECT_EQ (mill.getCurrentValue(), 0.5);
}

TEST (SyncNotes, ModeCountsAsSyncFromHalfWayAndNoteIndexRoundsHalvesUp)
{
    // The mode counts as sync from exactly 0.5 upwards; the next float below 0.5, 0 and NaN do
    // not.
    EXPECT_TRUE (SyncNotes::isSynced (0.5f));
    EXPECT_TRUE (SyncNotes::isSynced (1.0f));
    EXPECT_FALSE (SyncNotes::isSynced (std::nextafter (0.5f, 0.0f)));
    EXPECT_FALSE (SyncNotes::isSynced (0.0f));
    EXPECT_FALSE (SyncNotes::isSynced (std::numeric_limits<float>::quiet_NaN()));

    struct Case { float raw; int index; };
    // Half-way values round up (10.5 to 11, 10.49 to 10); out-of-range values clamp to 0 and 19,
    // and NaN falls to 0.
    const Case cases[] = { { 0.0f, 0 }, { 10.5f, 11 }, { 10.49f, 10 }, { 19.0f, 19 },
                           // never held by the choice parameter, but kept inside the table
                           { -3.0f, 0 }, { 25.0f, 19 }, { std::numeric_limits<float>::quiet_NaN(), 0 } };

    for (const auto& c : cases)
        EXPECT_EQ (SyncNotes::noteIndex (c.raw), c.index) << c.raw;
}

TEST (SyncNotes, TripletsAreTwoThirdsAndDottedNotesThreeHalvesOfTheStraightNote)
{
    // Straight notes double from "1/128" (1/32 beat) to "1 Bar" (4 beats).
    const int straight[] = { 0, 2, 5, 8, 11, 14, 17, 19 };

    // Straight note n is 1/32 beat doubled n times: index 11 (n = 4) is 1/32 × 16 = 0.5 beat, and
    // index 19 (n = 7) is 4 beats.
    for (size_t n = 0; n < std::size (straight); ++n)
        EXPECT_DOUBLE_EQ (SyncNotes::beats[(size_t) straight[n]], std::ldexp (1.0 / 32.0, (int) n)) << straight[n];

    // Each inner straight note has its triplet just below it and its dotted note just above;
    // around index 11 (0.5 beat) that means 1/3 beat at 10 and 0.75 beat at 12.
    for (int s : { 2, 5, 8, 11, 14, 17 })
    {
        EXPECT_DOUBLE_EQ (SyncNotes::beats[(size_t) s - 1], SyncNotes::beats[(size_t) s] * 2.0 / 3.0) << s;
        EXPECT_DOUBLE_EQ (SyncNotes::beats[(size_t) s + 1], SyncNotes::beats[(size_t) s] * 1.5) << s;
    }
}

// With the dry path at the master mix's far end, the Mill unheard and no feedback,
// an impulse shows where the echo reads.
TEST (SignalChainEcho, ImpulseReturnsOnceAfterTheDelayInSamples)
{
    struct Case { double sampleRate; Settings settings; double bpm; int lag; const char* what; };
    // Lags: 0.3 s × 44100 = 13230 samples and 2 s × 192000 = 384000. One bar at 60 BPM would be 4
    // s, or 768000 samples, so the expected 524283 is the clamped length.
    const Case cases[] = {
        { 44100.0, {}, 120.0, 13230, "300 ms at 44.1 kHz" },
        { 192000.0, { { "DELAY_TIME", 2000.0f } }, 120.0, 384000, "2000 ms at 192 kHz is within the ring" },
        { 192000.0, { { "DELAY_MODE", 1.0f }, { "SYNC_NOTE", 19.0f } }, 60.0, 524283, "1 Bar at 60 BPM clamps to the longest delay" },
    };

    for (const auto& c : cases)
    {
        auto settings = c.settings;
        // Appended to the case's settings: MIX 0 silences the Mill, MASTER_MIX 1 leaves only the
        // wet path, and zero Grinder and feedback allow a single echo.
        settings.insert (settings.end(), { { "MIX", 0.0f }, { "MASTER_MIX", 1.0f }, { "GRINDER", 0.0f }, { "DELAY_FB", 0.0f } });
        auto processor = makeProcessor (monoToMono, settings, c.sampleRate);
        TestPlayHead playHead (c.bpm);
        processor->setPlayHead (&playHead);

        // The impulse waits until any glide towards the host tempo is over.
        const auto onset = (int) (0.05 * c.sampleRate) + 100;
        // Leaves room for the impulse at onset = 0.05 × rate + 100 (2305 at 44.1 kHz), for its
        // echo, and for the sample where a second echo would land.
        std::vector<double> input ((size_t) (onset + 2 * c.lag + 2), 0.0);
        input[(size_t) onset] = 0.5;
        const auto output = renderMono (*processor, input);

        // The search starts after the impulse and stops at the first sample above 0.05 in
        // magnitude, or at the end if nothing arrives.
        auto arrival = onset + 1;

        while (arrival < (int) output.size() && std::abs (output[(size_t) arrival]) < 0.05)
            ++arrival;

        EXPECT_EQ (arrival - onset, c.lag) << c.what;
        // The sample just before the expected echo must be near silent, so the echo neither comes
        // early nor spreads backwards.
        EXPECT_LT (std::abs (output[(size_t) (onset + c.lag - 1)]), 1.0e-9) << c.what << ": nothing arrives early";
        // Only the conditioner's slow DC-blocker tail follows the echo; a repeat would be a step.
        const auto secondEcho = (size_t) (onset + 2 * c.lag);
        EXPECT_LT (std::abs (output[secondEcho] - output[secondEcho - 1]), 1.0e-6) << c.what << ": no second echo";
    }
}

TEST (SignalChainMix, MasterMixAtZeroGivesTheConditionedInput)
{
    const Settings settings { { "MASTER_MIX", 0.0f }, { "GRINDER", 0.8f }, { "DELAY_FB", 0.9f }, { "MIX", 1.0f } };
    // Seed 99 reaches the processor's left conditioner, which the local conditioner below
    // reproduces.
    auto processor = makeProcessor (monoToMono, settings, 44100.0, 99);
    const auto input = testSignal (20000, 0, 44100.0);
    const auto output = renderMono (*processor, input);

    // Same seed, rate and call order as channel 0: processInput and then processOutput with
    // nothing between. MASTER_MIX 0 must leave exactly this, despite the busy Grinder, feedback
    // and MIX.
    ChannelConditioner conditioner;
    conditioner.random.setSeed (99);
    conditioner.prepare (44100.0);

    for (size_t i = 0; i < input.size(); ++i)
    {
        // Input is rounded to float as render<float> does, and the comparison is in float.
        const auto expected = (float) conditioner.processOutput (conditioner.processInput ((double) (float) input[i]));
        ASSERT_EQ ((float) output[i], expected) << "sample " << i;
    }
}

TEST (SignalChainMix, ReverbMixAtZeroLeavesTheMillUnheard)
{
    const auto input = testSignal (20000, 0);
    // Opposite extremes of the Mill's controls, with GRINDER shared.
    const Settings small { { "MILL", 0.0f }, { "RPM", 1.0f }, { "MILL_WIDENESS", 0.0f }, { "GRINDER", 0.5f } };
    const Settings large { { "MILL", 1.0f }, { "RPM", 0.0f }, { "MILL_WIDENESS", 1.0f }, { "GRINDER", 0.5f } };

    // Takes settings by value, so adding MIX leaves small and large unchanged.
    const auto renderWith = [&] (Settings settings, float mix)
    {
        settings.emplace_back ("MIX", mix);
        auto processor = makeProcessor (monoToMono, settings);
        return renderMono (*processor, input);
    };

    // At MIX 0 the two must match bit for bit, so no Mill setting reaches the output.
    EXPECT_EQ (renderWith (small, 0.0f), renderWith (large, 0.0f));
    EXPECT_NE (renderWith (small, 0.5f), renderWith (large, 0.5f)) << "the Mill is heard once mixed in";
}

TEST (SignalChainLayouts, MonoInputRunsBothHalvesAndNarrowEnclosuresKeepThemEqual)
{
    const auto input = testSignal (30000, 0);
    // Widths at 0 should keep the halves identical; SUPER_LOW 5 also puts the master cut in the
    // path.
    const Settings narrow { { "GRINDER", 0.6f }, { "DELAY_FB", 0.7f }, { "GRINDER_WIDENESS", 0.0f },
                            { "MILL_WIDENESS", 0.0f }, { "MIX", 0.7f }, { "SUPER_LOW", 5.0f } };

    auto toStereo = makeProcessor (monoToStereo, narrow);
    const auto stereo = render<float> (*toStereo, { input }, 2, { 512 });
    // One input feeds both halves, so equal channels show that the widths alone decide any
    // difference.
    EXPECT_EQ (stereo[0], stereo[1]);

    // Mono to mono computes channel 0 exactly as mono to stereo, right half included.
    const Settings wide { { "GRINDER", 0.6f }, { "DELAY_FB", 0.7f }, { "MIX", 0.7f } };
    // wide leaves both widths at their defaults, and the next check shows that these make the
    // halves differ.
    auto wideToStereo = makeProcessor (monoToStereo, wide);
    auto wideToMono = makeProcessor (monoToMono, wide);
    const auto wideStereo = render<float> (*wideToStereo, { input }, 2, { 512 });
    EXPECT_NE (wideStereo[0], wideStereo[1]) << "wide enclosures make the halves differ";
    // The mono buffer's single channel must equal the stereo buffer's left channel exactly.
    EXPECT_EQ (renderMono (*wideToMono, input), wideStereo[0]);

    // Two input channels run both conditioners, whose jitter noise differs slightly.
    auto fromStereo = makeProcessor (stereoToStereo, narrow);
    // Both channels get the same signal, but the conditioners are seeded with seed and seed + 1,
    // so only their noise differs.
    const auto twoInputs = render<float> (*fromStereo, { input, input }, 2, { 512 });
    double largestDifference = 0.0;

    for (size_t i = 0; i < input.size(); ++i)
        largestDifference = std::max (largestDifference, std::abs (twoInputs[0][i] - twoInputs[1][i]));

    // The noise makes the channels differ, but by less than 1e-3 at any sample.
    EXPECT_GT (largestDifference, 0.0);
    EXPECT_LT (largestDifference, 1.0e-3);
}

TEST (SignalChainLayouts, AShortBufferIsNeverReadOrWrittenPastItsChannels)
{
    // A stereo layout but a host buffer of one channel: only channel 0 is touched.
    auto processor = makeProcessor (stereoToStereo, { { "GRINDER", 0.5f } });
    const auto input = testSignal (4096, 0);
    // One buffer channel, fewer than the layout's two.
    const auto output = render<float> (*processor, { input }, 1, { 512 });

    // render returns one vector per buffer channel.
    ASSERT_EQ (output.size(), 1u);

    for (auto sample : output[0])
        ASSERT_TRUE (std::isfinite (sample));
}

// A host may hand over broken samples; they must not poison the echoes,
// the filters or the output, and the chain must carry on by itself.
TEST (SignalChainSafety, NonFiniteOrHugeInputNeverGivesNonFiniteOutput)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();
    const Settings busy { { "GRINDER", 0.9f }, { "DELAY_FB", 0.95f }, { "DELAY_TIME", 40.0f }, { "MIX", 0.6f } };
    const auto clean = testSignal (96000, 0);

    // Finite but huge samples hold the DC blocker far off for many seconds, so
    // only broken samples are expected to be forgotten within the test.
    struct Case { std::vector<double> bad; bool forgotten; const char* what; };
    // Each bad run is copied in from sample 1000 of the 96000; the NaN burst spans 300 samples.
    const Case cases[] = { { { nan }, true, "one NaN" }, { { inf, -inf, inf }, true, "infinities" },
                           { std::vector<double> (300, nan), true, "a burst of NaN" },
                           { { 1.0e30, -1.0e30, 1.0e30 }, false, "huge finite samples" } };

    for (const auto& c : cases)
    {
        auto input = clean;
        std::copy (c.bad.begin(), c.bad.end(), input.begin() + 1000);

        // Fresh processors for each path, both with the default seed, so the reference differs
        // only in its input.
        for (bool doublePath : { false, true })
        {
            auto processor = makeProcessor (monoToStereo, busy);
            auto reference = makeProcessor (monoToStereo, busy);
            const auto output = doublePath ? render<double> (*processor, { input }, 2, { 512 })
                                           : render<float> (*processor, { input }, 2, { 512 });
            const auto expected = doublePath ? render<double> (*reference, { clean }, 2, { 512 })
                                             : render<float> (*reference, { clean }, 2, { 512 });

            for (const auto& channel : output)
                for (size_t i = 0; i < channel.size(); ++i)
                    ASSERT_TRUE (std::isfinite (channel[i])) << c.what << " at sample " << i << (doublePath ? " (double)" : " (float)");

            if (c.forgotten)
            {
                // Samples 72000 to 96000 are 1.5 s to 2 s at 48 kHz; their level must be within
                // 10% of the clean run's.
                const auto level = rms (output[0], 72000, 96000);
                const auto cleanLevel = rms (expected[0], 72000, 96000);
                EXPECT_NEAR (level, cleanLevel, 0.1 * cleanLevel) << c.what << ": the chain recovers";
            }
        }
    }
}
// A host's broken automation value (NaN) must neither reach the output nor
// leave the echoes or the Grinder poisoned once the value is good again.
TEST (SignalChainSafety, AutomationValueThatIsNotANumberCountsAsTheDefault)
{
    // Wet signal only, so a silenced wet path would show as silence; with the
    // Grinder at rest nothing else would ever clear its self-feedback.
    const Settings grinding { { "GRINDER", 0.9f }, { "DELAY_FB", 0.95f }, { "DELAY_TIME", 40.0f }, { "MIX", 0.6f }, { "MASTER_MIX", 1.0f } };
    // These settings leave out GRINDER, so the Grinder stays at its default.
    const Settings resting { { "DELAY_FB", 0.6f }, { "DELAY_TIME", 40.0f }, { "MIX", 0.3f }, { "MASTER_MIX", 1.0f } };
    const auto input = testSignal (96000, 0);

    for (const auto* settings : { &grinding, &resting })
    {
        // Used only to list the parameter IDs; each ID gets fresh processors below.
        const auto listing = makeProcessor (monoToStereo, *settings);

        for (auto* parameter : listing->getParameters())
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
            auto processor = makeProcessor (monoToStereo, *settings);
            auto reference = makeProcessor (monoToStereo, *settings);
            auto* broken = processor->parameterState.getParameter (id);
            // The normalised value from the settings, restored after the broken stretch.
            const auto good = broken->getValue();

            broken->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
            // The first 4800 samples, 0.1 s at 48 kHz, run while the NaN is in place.
            const auto during = render<float> (*processor, { std::vector<double> (input.begin(), input.begin() + 4800) }, 2, { 512 });
            broken->setValueNotifyingHost (good);
            // The rest runs on the same processor, so after starts at absolute sample 4800.
            const auto after = render<float> (*processor, { std::vector<double> (input.begin() + 4800, input.end()) }, 2, { 512 });
            // The reference renders the whole input with unbroken settings.
            const auto expected = render<float> (*reference, { input }, 2, { 512 });

            for (const auto* part : { &during, &after })
                for (const auto& channel : *part)
                    for (auto sample : channel)
                        ASSERT_TRUE (std::isfinite (sample)) << id;

            // While the value was broken the echoes were made with the default, so
            // the tail differs; it must still be there, neither silenced nor blown up.
            const auto level = rms (after[0], 72000 - 4800, 96000 - 4800);
            // after is offset by 4800, so its samples 67200 to 91200 line up with samples 72000 to
            // 96000 of the reference.
            const auto cleanLevel = rms (expected[0], 72000, 96000);
            // Between half and twice the clean level: the tail may differ, but it must not vanish
            // or grow.
            EXPECT_GT (level, 0.5 * cleanLevel) << id << ": the chain recovers";
            EXPECT_LT (level, 2.0 * cleanLevel) << id << ": the chain recovers";
        }
    }
}
} // namespace
