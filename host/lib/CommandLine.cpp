/*
 * Parses and runs quorvane-host's commands. runCommandLine takes the first argument as the command
 * and passes the rest to describe or render. Each command parses its own Options, loads the
 * plug-in through PluginHost and writes its results to stdout. A failure anywhere is thrown as a
 * CommandError, which only runCommandLine catches; it flattens the message to one stderr line and
 * returns 1. render checks its number options and automation times, and reads the input and any
 * state file, before it loads the plug-in, so these errors come before any loading.
 */
#include "lib/CommandLine.h"
#include "lib/AudioFiles.h"
#include "lib/DemoSignal.h"
#include "lib/OfflineRender.h"
#include "lib/ParameterSetting.h"
#include "lib/PluginHost.h"
#include "lib/PluginSurvey.h"

#include <iostream>

namespace qdk::host
{
namespace
{
const char* const usage =
    "usage: quorvane-host describe [--plugin PATH]\n"
    "       quorvane-host render --out FILE [--plugin PATH] [--in FILE | --rate HZ] [--out-channels 1|2]\n"
    "                            [--set ID=VALUE]... [--set-at SECONDS:ID=VALUE]... [--state FILE]\n"
    "                            [--save-state FILE] [--bpm X] [--block N] [--tail SECONDS] [--bypass]\n"
    "  describe  loads the plug-in (the VST3 of this build by default) and prints what a host sees\n"
    "  render    runs a WAV file (or, without --in, a built-in demo of plucked strings) through the\n"
    "            plug-in and writes a 32-bit float WAV file; --set takes a value in the parameter's\n"
    "            own range, or a choice's index or text (DELAY_MODE=Sync, SYNC_NOTE=1/4); --set-at\n"
    "            changes a parameter that many seconds into the render, as a host's automation does\n";

// Renders longer than this report their progress.
constexpr auto progressAfterSeconds = 10.0;

// A failure that ends the command with one line on stderr.
struct CommandError
{
    // May hold line breaks; toOneLine removes them before printing.
    juce::String message;
};

// Options of the form --name value, and bare flags.
class Options
{
public:
    // Every argument must be a known flag or a value option followed by its value. A value option
    // takes the next argument whatever it is, so "--out --bypass" writes to a file named --bypass.
    Options (const juce::StringArray& arguments, const juce::StringArray& valueOptions, const juce::StringArray& flagOptions)
    {
        for (auto i = 0; i < arguments.size(); ++i)
        {
            const auto& argument = arguments[i];

            if (flagOptions.contains (argument))
            {
                flags.add (argument);
            }
            else if (valueOptions.contains (argument))
            {
                if (i + 1 >= arguments.size())
                    throw CommandError { argument + " needs a value" };

                values.emplace_back (argument, arguments[++i]);
            }
            else
            {
                throw CommandError { "unknown option: " + argument };
            }
        }
    }

    // Values in the order given, which is how repeated --set and --set-at options keep their
    // order.
    juce::StringArray getAll (const juce::String& option) const
    {
        juce::StringArray all;

        for (const auto& [name, value] : values)
            if (name == option)
                all.add (value);

        return all;
    }

    // The last value given for an option.
    juce::String get (const juce::String& option) const
    {
        const auto all = getAll (option);
        return all.isEmpty() ? juce::String() : all[all.size() - 1];
    }

    bool has (const juce::String& option) const
    {
        return flags.contains (option) || ! getAll (option).isEmpty();
    }

private:
    juce::StringArray flags;
    std::vector<std::pair<juce::String, juce::String>> values;
};

juce::File fileOption (const Options& options, const juce::String& option)
{
    // Relative paths are resolved against the working directory.
    return juce::File::getCurrentWorkingDirectory().getChildFile (options.get (option));
}

juce::File pluginFile (const Options& options, const juce::File& defaultPlugin)
{
    return options.has ("--plugin") ? fileOption (options, "--plugin") : defaultPlugin;
}

LoadedPlugin loadPlugin (PluginHost& host, const juce::File& bundle, double sampleRate, int blockSize)
{
    juce::String error;
    auto loaded = host.load (bundle, sampleRate, blockSize, error);

    // A null instance is the only sign of failure; the error text is then in error.
    if (loaded.instance == nullptr)
        throw CommandError { error };

    return loaded;
}

int describe (const juce::StringArray& arguments, const juce::File& defaultPlugin)
{
    const Options options (arguments, { "--plugin" }, {});

    PluginHost host;
    // describe always loads at 48 kHz with 512-sample blocks.
    auto loaded = loadPlugin (host, pluginFile (options, defaultPlugin), 48000.0, 512);
    std::cout << formatSurvey (surveyPlugin (loaded)) << std::flush;
    return 0;
}

// A number option that must lie within [low, high].
template <typename Number>
std::optional<Number> numberOption (const Options& options, const juce::String& option, Number low, Number high)
{
    if (! options.has (option))
        return std::nullopt;

    const auto text = options.get (option);
    const auto value = parseNumber (text);

    // Checked as a double, so a whole-number type also refuses fractions: --block 2.5 and
    // --out-channels 3 both fail.
    if (! value.has_value() || *value < (double) low || *value > (double) high
        || (std::is_integral_v<Number> && ! isWholeNumber (*value)))
        throw CommandError { "bad number for " + option + ": " + text + " (from " + juce::String (low) + " to " + juce::String (high) + ")" };

    return (Number) *value;
}

void check (const juce::Result& result, const juce::String& context = {})
{
    // context goes before the message, as in "--set-at: ...".
    if (result.failed())
        throw CommandError { context + result.getErrorMessage() };
}

int render (const juce::StringArray& arguments, const juce::File& defaultPlugin)
{
    const Options options (arguments,
                           { "--plugin", "--in", "--out", "--out-channels", "--set", "--set-at", "--state", "--save-state",
                             "--bpm", "--block", "--rate", "--tail" },
                           { "--bypass" });

    if (! options.has ("--out"))
        throw CommandError { "render needs --out FILE" };

    if (options.has ("--in") && options.has ("--rate"))
        throw CommandError { "--rate is for the demo signal; a WAV file plays at its own rate" };

    RenderOptions renderOptions;
    // 0 tells renderOffline to use as many channels as the input has.
    renderOptions.numOutputChannels = numberOption (options, "--out-channels", 1, 2).value_or (0);
    renderOptions.parameterSettings = options.getAll ("--set");
    // Stays empty without --bpm, and then the plug-in gets no play head.
    renderOptions.bpm = numberOption (options, "--bpm", 1.0, 999.0);
    renderOptions.blockSize = numberOption (options, "--block", 1, 65536).value_or (512);
    renderOptions.tailSeconds = numberOption (options, "--tail", 0.0, 600.0).value_or (0.0);
    renderOptions.bypass = options.has ("--bypass");

    AudioClip input;

    if (options.has ("--in"))
    {
        check (readWavFile (fileOption (options, "--in"), input));
    }
    else
    {
        input.sampleRate = numberOption (options, "--rate", 8000.0, 384000.0).value_or (48000.0);
        input.samples = makeDemoSignal (input.sampleRate);
    }

    // The input plus ceil(tail x rate): the 4-second demo at 48000 Hz with --tail 2 gives 192000 +
    // 96000 = 288000 samples.
    const auto totalSamples = renderLength (input.samples.getNumSamples(), input.sampleRate, renderOptions.tailSeconds);

    // Each point is parsed and checked against this length here, so a bad time fails before the
    // plug-in loads.
    for (const auto& text : options.getAll ("--set-at"))
    {
        AutomationPoint point;
        check (parseAutomationPoint (text, point), "--set-at: ");
        check (checkAutomationTime (point, input.sampleRate, totalSamples), "--set-at: ");
        renderOptions.automation.push_back (point);
    }

    if (options.has ("--state"))
    {
        juce::MemoryBlock state;

        if (! fileOption (options, "--state").loadFileAsData (state))
            throw CommandError { "cannot read the state file " + fileOption (options, "--state").getFullPathName() };

        renderOptions.state = state;
    }

    // Only renders longer than 10 seconds, counting the tail, report progress.
    if ((double) totalSamples / input.sampleRate > progressAfterSeconds)
    {
        // lastTenth starts at 0, so the first line is 10% and each tenth prints at most once: done
        // = 0.37 prints 30%. A block that crosses several tenths prints only the last of them.
        renderOptions.progress = [lastTenth = 0] (double done) mutable
        {
            const auto tenth = (int) (done * 10.0);

            if (tenth > lastTenth)
            {
                lastTenth = tenth;
                std::cerr << "quorvane-host: rendered " << tenth * 10 << "%" << std::endl;
            }
        };
    }

    PluginHost host;
    // The plug-in runs at the input's own rate and the chosen block size.
    auto loaded = loadPlugin (host, pluginFile (options, defaultPlugin), input.sampleRate, renderOptions.blockSize);

    AudioClip output;
    output.sampleRate = input.sampleRate;
    check (renderOffline (loaded, input.samples, input.sampleRate, renderOptions, output.samples));

    const auto outFile = fileOption (options, "--out");
    // Written only after the render succeeds, and all or nothing.
    check (writeFloatWavFile (outFile, output));

    if (options.has ("--save-state"))
    {
        juce::MemoryBlock state;
        // Taken after the render, so the saved state includes the settings and the automation
        // applied during it.
        loaded.instance->getStateInformation (state);
        check (writeFileAtomically (fileOption (options, "--save-state"), state));
    }

    // The length in seconds is samples / rate, shown with two decimals.
    std::cout << "Wrote " << outFile.getFullPathName() << " (" << output.samples.getNumChannels() << " channel"
              << (output.samples.getNumChannels() > 1 ? "s" : "") << ", " << output.sampleRate << " Hz, "
              << juce::String (output.samples.getNumSamples() / output.sampleRate, 2) << " s)" << std::endl;
    return 0;
}

juce::String toOneLine (const juce::String& text)
{
    // Turns each CR or LF into a space, then trims the ends.
    return text.replaceCharacters ("\r\n", "  ").trim();
}
} // namespace

int runCommandLine (const juce::StringArray& arguments, const juce::File& defaultPlugin)
{
    // An empty argument list gives an empty command, which leads to the "no command given" error.
    const auto command = arguments[0];
    auto rest = arguments;
    rest.remove (0);

    try
    {
        if (command == "describe")
            return describe (rest, defaultPlugin);

        if (command == "render")
            return render (rest, defaultPlugin);

        if (command == "--help" || command == "-h" || command == "help")
        {
            std::cout << usage;
            return 0;
        }

        throw CommandError { command.isEmpty() ? juce::String ("no command given (try describe, render or --help)")
                                               : "unknown command: " + command };
    }
    catch (const CommandError& error)
    {
        std::cerr << "quorvane-host: " << toOneLine (error.message) << std::endl;
        return 1;
    }
}

} // namespace qdk::host
