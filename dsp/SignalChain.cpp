#include "processor/PluginProcessor.h"

#include "dsp/SyncNotes.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace
{
constexpr double quarterTurn = 1.5707963267948966;
constexpr double smoothingSeconds = 0.05;

// All-pass stage lengths in samples at 44.1 kHz.
constexpr std::array<double, 4> grinderStageLengths { 241.0, 373.0, 541.0, 613.0 };
constexpr std::array<double, 8> millStageLengths { 151.0, 311.0, 569.0, 727.0, 1009.0, 1237.0, 1523.0, 1997.0 };

constexpr double longestEchoSamples = 524283.0;   // five short of the echo ring
constexpr double longestMillStage = 131067.0;      // five short of an all-pass ring
constexpr double shortestEchoMs = 0.1;

// While a cut glides, its shelves are redesigned this often (in samples), so
// each redesign moves the coefficients only a little.
constexpr int masterCutRedesignInterval = 32;

// A host can hand a parameter a value that is not a number (the framework's
// range clamp lets NaN through). Fed into the smoothers and the Grinder's
// self-feedback it would silence the wet path until the next preparation, so
// such a value counts as the parameter's default.
float readRaw (const juce::AudioProcessorValueTreeState& state, const char* parameterID)
{
    const auto value = state.getRawParameterValue (parameterID)->load();

    if (std::isfinite (value))
        return value;

    const auto* parameter = state.getParameter (parameterID);
    return parameter->convertFrom0to1 (parameter->getDefaultValue());
}

double delayTimeTargetMs (const juce::AudioProcessorValueTreeState& state, double bpm)
{
    return SyncNotes::delayTimeMs ([&state] (const char* id) { return readRaw (state, id); }, bpm);
}

double hostTempo (juce::AudioPlayHead* playHead)
{
    if (playHead != nullptr)
        if (const auto position = playHead->getPosition())
            if (const auto bpm = position->getBpm())
                return *bpm;

    return 120.0;
}

// atan leaves a zero of either sign as it is; with the Grinder at 0 its
// self-feedback argument is always zero, so the call is skipped at no cost
// in exactness.
inline double atanOrZero (double x) noexcept
{
    return juce::exactlyEqual (x, 0.0) ? x : std::atan (x);
}

// fmin (x, limit) and fmax (0, x) as the C library defines them, a NaN giving way
// to the number, without a library call in every sample.
inline double atMost (double x, double limit) noexcept
{
    return x < limit ? x : limit;
}

inline double atLeastZero (double x) noexcept
{
    return x > 0.0 ? x : 0.0;
}

inline double finiteOrZero (double x) noexcept
{
    return std::isfinite (x) ? x : 0.0;
}

// Tells whether a smoothed control moved since the last sample. Values derived
// from it are recomputed only then; the same bits in give the same bits out,
// so this changes no result, only the cost while a control is at rest.
class ControlWatch
{
public:
    bool moved (double value) noexcept
    {
        std::uint64_t bits;
        std::memcpy (&bits, &value, sizeof (bits));

        if (seen && bits == lastBits)
            return false;

        seen = true;
        lastBits = bits;
        return true;
    }

private:
    std::uint64_t lastBits = 0;
    bool seen = false;
};

// Master cut: the low shelves cut by superLow dB at 20 Hz, the high shelves by
// -superHigh dB at 20 kHz; a cut that rounds to nothing passes through. The
// sections' states carry on across redesigns.
void designMasterCut (std::array<BiquadSection, 4>& sections, double superLow, double superHigh) noexcept
{
    const auto lowType = std::abs (superLow) < 0.001 ? BiquadSection::passThrough : BiquadSection::lowShelf;
    const auto highType = std::abs (superHigh) < 0.001 ? BiquadSection::passThrough : BiquadSection::highShelf;
    sections[0].setParameters (lowType, 20.0, 0.707, -superLow);
    sections[2].setParameters (lowType, 20.0, 0.707, -superLow);
    sections[1].setParameters (highType, 20000.0, 0.707, superHigh);
    sections[3].setParameters (highType, 20000.0, 0.707, superHigh);
}

// Runs a network's stages with their index known at compile time, so that the
// stage loop unrolls and the two halves' stages interleave.
template <typename Body, size_t... stages>
inline void forEachStageIn (Body&& body, std::index_sequence<stages...>)
{
    (body (std::integral_constant<size_t, stages>()), ...);
}

template <size_t numStages, typename Body>
inline void forEachStage (Body&& body)
{
    forEachStageIn (std::forward<Body> (body), std::make_index_sequence<numStages>());
}

// The lines keep their gains between samples, so the networks write them only
// when the controls they come from have moved.

// Grinder stage gains: the right half alternates Lg, -Mg, Mg, -Lg; the left half
// moves with the enclosure towards -Mg, Lg, -Lg, Mg, so a wide Grinder diffuses
// the two channels differently.
void setGrinderGains (std::array<AllpassDelayLine, 8>& lines, double grinder, double wideness) noexcept
{
    const auto lg = grinder * 0.62;
    const auto mg = grinder * 0.85;
    const std::array<double, 4> rightGains { lg, -mg, mg, -lg };
    const std::array<double, 4> wideLeftGains { -mg, lg, -lg, mg };

    for (size_t stage = 0; stage < 4; ++stage)
    {
        lines[4 + stage].gain = rightGains[stage];
        lines[stage].gain = (wideLeftGains[stage] - rightGains[stage]) * wideness + rightGains[stage];
    }
}

// Mill stage gains: stages 1, 3, 5, 7 are gainA on the left and gainMid on the
// right, stages 2, 4, 6, 8 the other way round.
void setMillGains (std::array<AllpassDelayLine, 16>& lines, double gainA, double gainMid) noexcept
{
    for (size_t stage = 0; stage < 8; ++stage)
    {
        const bool oddNumbered = stage % 2 == 0;
        lines[stage].gain = oddNumbered ? gainA : gainMid;
        lines[8 + stage].gain = oddNumbered ? gainMid : gainA;
    }
}
} // namespace

void QuorvaneDriftkilnAudioProcessor::prepareToPlay (double sampleRate, int)
{
    for (size_t stage = 0; stage < 8; ++stage)
    {
        millLines[stage].clear();
        millLines[8 + stage].clear();
    }

    millFeedback = {};

    for (size_t stage = 0; stage < 4; ++stage)
    {
        grinderLines[stage].clear();
        grinderLines[4 + stage].clear();
    }

    grinderFeedback = {};

    for (auto& section : masterCutFilters)
        section.prepare (sampleRate);

    for (auto& conditioner : conditioners)
        conditioner.prepare (sampleRate);

    dspSampleRate = sampleRate;

    for (auto& ring : delayBuffers)
        ring.fill (0.0);

    delayWriteIndex = 0;

    for (auto* smoother : { &millSmoother, &rpmSmoother, &delayTimeSmoother, &delayFeedbackSmoother,
                            &masterMixSmoother, &grinderSmoother, &grinderWidenessSmoother, &millWidenessSmoother,
                            &superLowSmoother, &superHighSmoother })
        smoother->reset (sampleRate, smoothingSeconds);

    const auto startAt = [this] (Smoother& smoother, const char* parameterID)
    {
        smoother.setCurrentAndTargetValue ((double) readRaw (parameterState, parameterID));
    };

    startAt (millSmoother, "MILL");
    startAt (rpmSmoother, "RPM");
    startAt (delayFeedbackSmoother, "DELAY_FB");
    startAt (masterMixSmoother, "MASTER_MIX");
    startAt (grinderSmoother, "GRINDER");
    startAt (grinderWidenessSmoother, "GRINDER_WIDENESS");
    startAt (millWidenessSmoother, "MILL_WIDENESS");
    startAt (superLowSmoother, "SUPER_LOW");
    startAt (superHighSmoother, "SUPER_HIGH");

    // The host's tempo is not known yet: synced notes start at 120 BPM.
    delayTimeSmoother.setCurrentAndTargetValue (delayTimeTargetMs (parameterState, 120.0));
}

template <typename SampleType>
void QuorvaneDriftkilnAudioProcessor::processAudio (juce::AudioBuffer<SampleType>& buffer)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numInputChannels = getTotalNumInputChannels();
    const auto numSamples = buffer.getNumSamples();

    const auto glideTo = [this] (Smoother& smoother, const char* parameterID)
    {
        smoother.setTargetValue ((double) readRaw (parameterState, parameterID));
    };

    glideTo (millSmoother, "MILL");
    glideTo (rpmSmoother, "RPM");
    const auto mix = (double) readRaw (parameterState, "MIX");
    glideTo (grinderSmoother, "GRINDER");
    glideTo (grinderWidenessSmoother, "GRINDER_WIDENESS");
    glideTo (millWidenessSmoother, "MILL_WIDENESS");
    glideTo (delayFeedbackSmoother, "DELAY_FB");
    glideTo (masterMixSmoother, "MASTER_MIX");
    glideTo (superLowSmoother, "SUPER_LOW");
    glideTo (superHighSmoother, "SUPER_HIGH");

    // Master cut, redesigned every block from where the cut glides stand; at
    // rest they stand on the values just read.
    const auto designMasterCutFromGlides = [this]
    {
        designMasterCut (masterCutFilters, superLowSmoother.getCurrentValue(), superHighSmoother.getCurrentValue());
    };

    designMasterCutFromGlides();

    delayTimeSmoother.setTargetValue (delayTimeTargetMs (parameterState, hostTempo (getPlayHead())));

    const auto sampleRateScale = dspSampleRate / 44100.0;
    std::array<double, 4> scaledGrinderLengths;
    std::array<double, 8> scaledMillLengths;

    for (size_t stage = 0; stage < scaledGrinderLengths.size(); ++stage)
        scaledGrinderLengths[stage] = sampleRateScale * grinderStageLengths[stage];

    for (size_t stage = 0; stage < scaledMillLengths.size(); ++stage)
        scaledMillLengths[stage] = sampleRateScale * millStageLengths[stage];

    const auto mixAngle = mix * quarterTurn;
    const auto mixCos = std::cos (mixAngle);
    const auto mixSin = std::sin (mixAngle);

    // Only the channels the buffer really has are read or written, whatever the layout says.
    const auto numChannels = buffer.getNumChannels();

    if (numSamples <= 0 || numChannels < 1)
        return;

    // The cut glides advance in steps of the redesign interval, so a moving cut
    // costs one redesign per interval and a resting one nothing per sample.
    int cutGlidesAdvancedTo = 0;

    const auto advanceCutGlidesTo = [this, &cutGlidesAdvancedTo] (int sampleIndex)
    {
        superLowSmoother.skip (sampleIndex - cutGlidesAdvancedTo);
        superHighSmoother.skip (sampleIndex - cutGlidesAdvancedTo);
        cutGlidesAdvancedTo = sampleIndex;
    };

    const bool readsRight = numInputChannels > 1 && numChannels > 1;
    const bool writesRight = numChannels > 1;
    auto* channelL = buffer.getWritePointer (0);
    auto* channelR = writesRight ? buffer.getWritePointer (1) : nullptr;

    auto& echoL = delayBuffers[0];
    auto& echoR = delayBuffers[1];
    auto writeIndex = delayWriteIndex;

    ControlWatch rpmWatch, millWatch, millWidenessWatch, masterMixWatch, grinderWatch, grinderWidenessWatch;
    double rpmScale = 1.0, millGainA = 0.0, millGainB = 0.0;
    double dryWeight = 1.0, wetWeight = 0.0;
    std::array<double, 8> millLengths {};

    for (int i = 0; i < numSamples; ++i)
    {
        if (i % masterCutRedesignInterval == 0 && i > 0
            && (superLowSmoother.isSmoothing() || superHighSmoother.isSmoothing()))
        {
            advanceCutGlidesTo (i);
            designMasterCutFromGlides();
        }

        const auto mill = millSmoother.getNextValue();
        const auto rpm = rpmSmoother.getNextValue();
        const auto delayMs = delayTimeSmoother.getNextValue();
        const auto feedback = delayFeedbackSmoother.getNextValue();
        const auto masterMix = masterMixSmoother.getNextValue();
        const auto grinder = grinderSmoother.getNextValue();
        const auto grinderWideness = juce::jlimit (0.0, 1.0, grinderWidenessSmoother.getNextValue());
        const auto millWideness = juce::jlimit (0.0, 1.0, millWidenessSmoother.getNextValue());

        const auto rpmMoved = rpmWatch.moved (rpm);
        const auto millMoved = millWatch.moved (mill);
        const auto millWidenessMoved = millWidenessWatch.moved (millWideness);

        if (rpmMoved)
        {
            rpmScale = std::pow (8.0, 1.0 - rpm);
            const auto k = rpm * 0.05 + 0.95;
            millGainA = k * 0.58;
            millGainB = k * 0.92;
        }

        // Input conditioning; with one input channel the right half runs on the left input.
        const auto dryL = conditioners[0].processInput ((double) channelL[i]);
        const auto dryR = readsRight ? conditioners[1].processInput ((double) channelR[i]) : dryL;

        // Echo read, before this sample's write.
        double delayedL = dryL, delayedR = dryR;

        if (! (delayMs < shortestEchoMs))
        {
            auto d = delayMs / 1000.0 * dspSampleRate;
            d = atMost (d, longestEchoSamples);
            d = atLeastZero (d);

            auto pos = writeIndex - d;

            while (pos < 0.0)
                pos += echoRingLength;

            if (pos < 0.0)
                pos = 0.0;

            const auto whole = std::floor (pos);
            const auto i0 = juce::jlimit (0, echoRingLength - 1, (int) whole);
            const auto i1 = i0 + 1 >= echoRingLength ? 0 : i0 + 1;
            const auto frac = juce::jlimit (0.0, 1.0, pos - whole);

            delayedL = echoL[(size_t) i0] + (echoL[(size_t) i1] - echoL[(size_t) i0]) * frac;
            delayedR = echoR[(size_t) i0] + (echoR[(size_t) i1] - echoR[(size_t) i0]) * frac;
        }

        delayedL = finiteOrZero (delayedL);
        delayedR = finiteOrZero (delayedR);

        // Grinder: all-pass stages inside the echo's feedback path, with a
        // self-feedback that fades out as the echo feedback reaches its top.
        const auto grinderDrive = std::max (0.0, 1.0 - feedback / 0.98) * (grinder * 0.35);
        auto grinderL = atanOrZero (grinderDrive * grinderFeedback[0]) + delayedL;
        auto grinderR = atanOrZero (grinderDrive * grinderFeedback[1]) + delayedR;

        if (grinder > 0.001)
        {
            const auto grinderMoved = grinderWatch.moved (grinder);
            const auto grinderWidenessMoved = grinderWidenessWatch.moved (grinderWideness);

            if (grinderMoved || grinderWidenessMoved)
                setGrinderGains (grinderLines, grinder, grinderWideness);

            forEachStage<4> ([&] (auto stage)
            {
                grinderL = grinderLines[stage].process (grinderL, scaledGrinderLengths[stage]);
                grinderR = grinderLines[4 + stage].process (grinderR, scaledGrinderLengths[stage]);
            });
        }

        grinderFeedback[0] = grinderL;
        grinderFeedback[1] = grinderR;

        // Echo write: the dry input plus the fed-back Grinder output.
        echoL[(size_t) writeIndex] = grinderL * feedback + dryL;
        echoR[(size_t) writeIndex] = grinderR * feedback + dryR;
        writeIndex = (writeIndex + 1) % echoRingLength;

        // Mill: eight all-pass stages per half, fed with a cross-mixed feedback.
        auto millL = std::atan (millFeedback[0] * 0.35) + grinderL;
        auto millR = std::atan (millFeedback[1] * 0.35) + grinderR;

        if (rpmMoved || millWidenessMoved)
            setMillGains (millLines, millGainA, (millGainB - millGainA) * millWideness + millGainA);

        if (rpmMoved || millMoved)
        {
            forEachStage<8> ([&] (auto stage)
            {
                const auto length = scaledMillLengths[stage];
                const auto stretch = stage >= 3 ? mill * length * 1.5 : 0.0;
                millLengths[stage] = atMost ((stretch + length) * rpmScale, longestMillStage);
            });
        }

        forEachStage<8> ([&] (auto stage)
        {
            millL = millLines[stage].process (millL, millLengths[stage]);
            millR = millLines[8 + stage].process (millR, millLengths[stage]);
        });

        millFeedback[0] = millL * 0.95 + millR * 0.05;
        millFeedback[1] = millL * 0.05 + millR * 0.95;

        // Reverb mix, master cut and master mix.
        const auto wetL = std::atan (millL) * mixSin + grinderL * mixCos;
        const auto wetR = std::atan (millR) * mixSin + grinderR * mixCos;

        const auto cutL = masterCutFilters[1].processSample (masterCutFilters[0].processSample (wetL));
        const auto cutR = masterCutFilters[3].processSample (masterCutFilters[2].processSample (wetR));

        if (masterMixWatch.moved (masterMix))
        {
            const auto angle = masterMix * quarterTurn;
            dryWeight = std::cos (angle);
            wetWeight = std::sin (angle);
        }

        const auto mixedL = dryL * dryWeight + cutL * wetWeight;
        const auto mixedR = dryR * dryWeight + cutR * wetWeight;

        const auto outL = conditioners[0].processOutput (mixedL);
        const auto outR = conditioners[1].processOutput (mixedR);

        channelL[i] = static_cast<SampleType> (outL);

        if (writesRight)
            channelR[i] = static_cast<SampleType> (outR);
    }

    delayWriteIndex = writeIndex;
    advanceCutGlidesTo (numSamples);
}

void QuorvaneDriftkilnAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processAudio (buffer);
}

void QuorvaneDriftkilnAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    processAudio (buffer);
}
