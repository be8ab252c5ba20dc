/*
 * ReferenceChain computes from the same parameter tree what the processor's output should be.
 * prepare clears all state and starts every smoother at its current value; it must run before
 * processBlock. processBlock reads the parameters once per block as smoother targets. Each sample
 * then passes through input conditioning, an echo read that can follow tempo, the grinder allpass
 * bank, the mill allpass bank, a wet blend, a master low/high shelf pair, the dry/wet mix and
 * output conditioning. Two channels are always computed, and a one-channel buffer receives only
 * the left result.
 */
#pragma once

#include "dsp/AllpassDelayLine.h"
#include "dsp/BiquadSection.h"
#include "dsp/ChannelConditioner.h"
#include "dsp/SyncNotes.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>
#include <vector>

// The signal chain written out plainly, sample by sample, with every value
// computed where it is used and nothing cached. The processor must give the
// same bits; any shortcut it takes shows up here as a difference.
class ReferenceChain
{
public:
    // Holds 16 mill lines and 8 grinder lines, half for each channel, plus two echo rings of
    // echoLength and two conditioners. The conditioners' random members are seeded with seed and
    // seed + 1.
    ReferenceChain (const juce::AudioProcessorValueTreeState& parametersToRead, juce::int64 seed)
        : parameters (parametersToRead),
          millLines (16),
          grinderLines (8),
          echo (2, std::vector<double> (echoLength)),
          conditioners (2)
    {
        conditioners[0].random.setSeed (seed);
        conditioners[1].random.setSeed (seed + 1);
    }

    void prepare (double newSampleRate)
    {
        sampleRate = newSampleRate;

        for (auto& line : millLines)
            line.clear();

        for (auto& line : grinderLines)
            line.clear();

        millFeedback[0] = millFeedback[1] = 0.0;
        grinderFeedback[0] = grinderFeedback[1] = 0.0;

        for (auto& section : masterCut)
            section.prepare (sampleRate);

        for (auto& conditioner : conditioners)
            conditioner.prepare (sampleRate);

        for (auto& ring : echo)
            std::fill (ring.begin(), ring.end(), 0.0);

        writeIndex = 0;

        for (auto& smoother : smoothers)
            smoother.reset (sampleRate, 0.05);

        // Starting each smoother at the present value means the first block does not glide up from
        // zero.
        smoothers[mill].setCurrentAndTargetValue (raw ("MILL"));
        smoothers[rpm].setCurrentAndTargetValue (raw ("RPM"));
        smoothers[feedback].setCurrentAndTargetValue (raw ("DELAY_FB"));
        smoothers[masterMix].setCurrentAndTargetValue (raw ("MASTER_MIX"));
        smoothers[grinder].setCurrentAndTargetValue (raw ("GRINDER"));
        smoothers[grinderWideness].setCurrentAndTargetValue (raw ("GRINDER_WIDENESS"));
        smoothers[millWideness].setCurrentAndTargetValue (raw ("MILL_WIDENESS"));

        double startMs = raw ("DELAY_TIME");

        // prepare has no tempo, so sync mode here assumes 0.5 s per beat, which is 120 bpm.
        if (raw ("DELAY_MODE") >= 0.5f)
            startMs = (SyncNotes::beats[(size_t) (int) std::round (raw ("SYNC_NOTE"))] * 0.5) * 1000.0;

        // MIX has no smoother; processBlock reads it directly once per block.
        smoothers[delayMs].setCurrentAndTargetValue (startMs);

        for (auto& glide : cutGlides)
            glide.reset (sampleRate, 0.05);

        cutGlides[0].setCurrentAndTargetValue (raw ("SUPER_LOW"));
        cutGlides[1].setCurrentAndTargetValue (raw ("SUPER_HIGH"));
    }

    // One block in place; right is null for a one-channel buffer.
    void processBlock (double* left, double* right, int numSamples, int numInputChannels, double bpm)
    {
        // Targets are set once per block, and each smoother ramps linearly over 0.05 s.
        smoothers[mill].setTargetValue (raw ("MILL"));
        smoothers[rpm].setTargetValue (raw ("RPM"));
        const double mix = raw ("MIX");
        smoothers[grinder].setTargetValue (raw ("GRINDER"));
        smoothers[grinderWideness].setTargetValue (raw ("GRINDER_WIDENESS"));
        smoothers[millWideness].setTargetValue (raw ("MILL_WIDENESS"));
        smoothers[feedback].setTargetValue (raw ("DELAY_FB"));
        smoothers[masterMix].setTargetValue (raw ("MASTER_MIX"));
        cutGlides[0].setTargetValue (raw ("SUPER_LOW"));
        cutGlides[1].setTargetValue (raw ("SUPER_HIGH"));
        designMasterCut();

        double target = raw ("DELAY_TIME");

        if (raw ("DELAY_MODE") >= 0.5f)
            target = (60.0 / bpm) * SyncNotes::beats[(size_t) (int) std::round (raw ("SYNC_NOTE"))] * 1000.0;

        smoothers[delayMs].setTargetValue (target);

        // Lengths are in samples at 44100 Hz and are multiplied by scale, so at 88200 Hz each one
        // doubles.
        const double grinderLengths[4] = { 241, 373, 541, 613 };
        const double millLengths[8] = { 151, 311, 569, 727, 1009, 1237, 1523, 1997 };
        const auto scale = sampleRate / 44100.0;
        // An equal-power pair for MIX; at 0.5 both values are about 0.707.
        const auto mixCos = std::cos (mix * 1.5707963267948966);
        const auto mixSin = std::sin (mix * 1.5707963267948966);

        for (int i = 0; i < numSamples; ++i)
        {
            // The cut glides move on and the shelves are redesigned every 32 samples.
            if (i > 0 && i % 32 == 0)
            {
                for (auto& glide : cutGlides)
                    glide.skip (32);

                designMasterCut();
            }

            double v[8];

            // v is indexed by the enum below, with the same order as smoothers.
            for (int s = 0; s < 8; ++s)
                v[s] = smoothers[s].getNextValue();

            const auto gW = juce::jlimit (0.0, 1.0, v[grinderWideness]);
            const auto mW = juce::jlimit (0.0, 1.0, v[millWideness]);

            // rpm 1 gives a scale of 1, rpm 0 gives 8, and rpm 0.8 gives about 1.516.
            const auto rpmScale = std::pow (8.0, 1.0 - v[rpm]);
            const auto k = v[rpm] * 0.05 + 0.95;
            const auto gainA = k * 0.58;
            const auto gainB = k * 0.92;

            const auto dryL = conditioners[0].processInput (left[i]);
            // With mono input the right channel reuses dryL, and the second conditioner's input
            // stage never runs.
            const auto dryR = numInputChannels > 1 ? conditioners[1].processInput (right[i]) : dryL;
            const double dry[2] = { dryL, dryR };

            double delayed[2] = { dryL, dryR };

            // Delays under 0.1 ms skip the read, so delayed stays dry. Written with a negation, a
            // NaN delay still takes the read path.
            if (! (v[delayMs] < 0.1))
            {
                // Milliseconds to samples: 300 ms at 44100 Hz is 13230 samples, capped at 524283,
                // just under the ring length.
                auto d = v[delayMs] / 1000.0 * sampleRate;
                d = std::fmin (d, 524283.0);
                d = std::fmax (0.0, d);
                auto pos = writeIndex - d;

                while (pos < 0.0)
                    pos += echoLength;

                if (pos < 0.0)
                    pos = 0.0;

                // Linear interpolation with wrap to index 0 at the ring's end. A pos of 100.25
                // gives 0.75 of ring[100] plus 0.25 of ring[101].
                auto i0 = (int) std::floor (pos);
                i0 = i0 >= echoLength ? echoLength - 1 : (i0 < 0 ? 0 : i0);
                const auto i1 = i0 + 1 >= echoLength ? 0 : i0 + 1;
                const auto frac = juce::jlimit (0.0, 1.0, pos - std::floor (pos));

                for (int c = 0; c < 2; ++c)
                    delayed[c] = echo[(size_t) c][(size_t) i0] + (echo[(size_t) c][(size_t) i1] - echo[(size_t) c][(size_t) i0]) * frac;
            }

            double grinderOut[2];
            // Drive falls to 0 as feedback nears its 0.98 ceiling. Feedback 0.49 with grinder 1
            // gives 0.5 times 0.35, which is 0.175.
            const auto drive = std::max (0.0, 1.0 - v[feedback] / 0.98) * (v[grinder] * 0.35);

            for (int c = 0; c < 2; ++c)
            {
                // A non-finite echo read is replaced by 0 before it enters the grinder.
                if (! std::isfinite (delayed[c]))
                    delayed[c] = 0.0;

                // grinderFeedback still holds the previous sample's grinder output at this point.
                grinderOut[c] = std::atan (drive * grinderFeedback[c]) + delayed[c];
            }

            // Below 0.001 the grinder lines are skipped and keep their stored state.
            if (v[grinder] > 0.001)
            {
                // Left gains move from r toward t as gW rises, while right gains always stay at r;
                // with gW at 0 both channels use r.
                const auto lg = v[grinder] * 0.62;
                const auto mg = v[grinder] * 0.85;
                const double r[4] = { lg, -mg, mg, -lg };
                const double t[4] = { -mg, lg, -lg, mg };

                for (int n = 0; n < 4; ++n)
                {
                    grinderLines[(size_t) (4 + n)].gain = r[n];
                    grinderLines[(size_t) n].gain = (t[n] - r[n]) * gW + r[n];
                    grinderOut[0] = grinderLines[(size_t) n].process (grinderOut[0], scale * grinderLengths[n]);
                    grinderOut[1] = grinderLines[(size_t) (4 + n)].process (grinderOut[1], scale * grinderLengths[n]);
                }
            }

            double millOut[2];

            for (int c = 0; c < 2; ++c)
            {
                grinderFeedback[c] = grinderOut[c];
                // The ring stores the grinder output scaled by feedback plus the dry input, to be
                // read back a delay later.
                echo[(size_t) c][(size_t) writeIndex] = grinderOut[c] * v[feedback] + dry[c];
                millOut[c] = std::atan (millFeedback[c] * 0.35) + grinderOut[c];
            }

            // The write head advances only after this sample's read and write, wrapping at
            // echoLength.
            writeIndex = (writeIndex + 1) % echoLength;

            // gainMid runs from gainA at mW 0 to gainB at mW 1.
            const auto gainMid = (gainB - gainA) * mW + gainA;

            for (int n = 0; n < 8; ++n)
            {
                // Left lines alternate gainA and gainMid, and right lines use the opposite
                // pattern.
                millLines[(size_t) n].gain = n % 2 == 0 ? gainA : gainMid;
                millLines[(size_t) (8 + n)].gain = n % 2 == 0 ? gainMid : gainA;
            }

            for (int n = 0; n < 8; ++n)
            {
                const auto length = scale * millLengths[n];
                // Only stages 3 to 7 stretch with MILL, up to 2.5 times their length. Stage 3 at
                // 44100 Hz with MILL 1 and rpm 1 gives 1817.5 samples, and every stage is capped
                // at 131067.
                const auto stretch = n >= 3 ? v[mill] * length * 1.5 : 0.0;
                const auto stage = std::fmin ((stretch + length) * rpmScale, 131067.0);
                millOut[0] = millLines[(size_t) n].process (millOut[0], stage);
                millOut[1] = millLines[(size_t) (8 + n)].process (millOut[1], stage);
            }

            // Each channel's next mill feedback takes 5 percent of the other channel.
            millFeedback[0] = millOut[0] * 0.95 + millOut[1] * 0.05;
            millFeedback[1] = millOut[0] * 0.05 + millOut[1] * 0.95;

            const auto angle = v[masterMix] * 1.5707963267948966;
            double out[2];

            for (int c = 0; c < 2; ++c)
            {
                const auto wet = std::atan (millOut[c]) * mixSin + grinderOut[c] * mixCos;
                // Low shelf at index 2c, then high shelf at index 2c + 1, for each channel.
                const auto cut = masterCut[(size_t) (2 * c + 1)].processSample (masterCut[(size_t) (2 * c)].processSample (wet));
                const auto mixed = dry[c] * std::cos (angle) + cut * std::sin (angle);
                out[c] = conditioners[(size_t) c].processOutput (mixed);
            }

            left[i] = out[0];

            if (right != nullptr)
                right[i] = out[1];
        }

        // Tops up the in-loop skips so the glides advance exactly numSamples per block. 512
        // samples give 15 skips of 32 and then 32 more; 40 samples give one skip of 32 and then 8.
        if (numSamples > 0)
            for (auto& glide : cutGlides)
                glide.skip (numSamples - (numSamples - 1) / 32 * 32);
    }

private:
    enum { mill, rpm, delayMs, feedback, masterMix, grinder, grinderWideness, millWideness };
    // Ring length in samples; the delay read is capped at 524283.
    static constexpr int echoLength = 524288;

    float raw (const char* id) const { return parameters.getRawParameterValue (id)->load(); }

    void designMasterCut()
    {
        // The shelf gains follow the glides' current values, which move only through the skip
        // calls in processBlock.
        const auto superLow = cutGlides[0].getCurrentValue();
        const auto superHigh = cutGlides[1].getCurrentValue();

        for (int c = 0; c < 2; ++c)
        {
            // A value within 0.001 of zero selects passThrough. Otherwise a low shelf at 20 Hz
            // uses -superLow, and a high shelf at 20 kHz uses superHigh, which lies in -300..0.
            masterCut[2 * c].setParameters (std::abs (superLow) < 0.001 ? BiquadSection::passThrough : BiquadSection::lowShelf,
                                            20.0, 0.707, -superLow);
            masterCut[2 * c + 1].setParameters (std::abs (superHigh) < 0.001 ? BiquadSection::passThrough : BiquadSection::highShelf,
                                                20000.0, 0.707, superHigh);
        }
    }

    const juce::AudioProcessorValueTreeState& parameters;
    double sampleRate = 44100.0;
    std::vector<AllpassDelayLine> millLines, grinderLines;
    // Each channel's previous-sample output, fed back through atan on the next sample.
    double millFeedback[2] {}, grinderFeedback[2] {};
    std::vector<std::vector<double>> echo;
    int writeIndex = 0;
    BiquadSection masterCut[4];
    std::vector<ChannelConditioner> conditioners;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> smoothers[8];
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> cutGlides[2]; // SUPER_LOW, SUPER_HIGH
};
