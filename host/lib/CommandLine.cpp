#include "lib/CommandLine.h"
#include "lib/PluginHost.h"
#include "lib/PluginSurvey.h"

#include <iostream>

namespace qdk::host
{
namespace
{
const char* const usage =
    "usage: quorvane-host describe [--plugin PATH]\n"
    "  describe  loads the plug-in (the VST3 of this build by default) and prints what a host sees\n";

// A failure that ends the command with one line on stderr.
struct CommandError
{
    juce::String message;
};

// Options of the form --name value, and bare flags.
class Options
{
public:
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

    juce::String get (const juce::String& option) const
    {
        juce::String last;

        for (const auto& [name, value] : values)
            if (name == option)
                last = value;

        return last;
    }

    bool has (const juce::String& option) const
    {
        return flags.contains (option)
            || std::any_of (values.begin(), values.end(), [&] (const auto& pair) { return pair.first == option; });
    }

private:
    juce::StringArray flags;
    std::vector<std::pair<juce::String, juce::String>> values;
};

juce::File pluginFile (const Options& options, const juce::File& defaultPlugin)
{
    if (! options.has ("--plugin"))
        return defaultPlugin;

    return juce::File::getCurrentWorkingDirectory().getChildFile (options.get ("--plugin"));
}

LoadedPlugin loadPlugin (PluginHost& host, const juce::File& bundle, double sampleRate, int blockSize)
{
    juce::String error;
    auto loaded = host.load (bundle, sampleRate, blockSize, error);

    if (loaded.instance == nullptr)
        throw CommandError { error };

    return loaded;
}

int describe (const juce::StringArray& arguments, const juce::File& defaultPlugin)
{
    const Options options (arguments, { "--plugin" }, {});

    PluginHost host;
    auto loaded = loadPlugin (host, pluginFile (options, defaultPlugin), 48000.0, 512);
    std::cout << formatSurvey (surveyPlugin (loaded)) << std::flush;
    return 0;
}

juce::String toOneLine (const juce::String& text)
{
    return text.replaceCharacters ("\r\n", "  ").trim();
}
} // namespace

int runCommandLine (const juce::StringArray& arguments, const juce::File& defaultPlugin)
{
    const auto command = arguments[0];
    auto rest = arguments;
    rest.remove (0);

    try
    {
        if (command == "describe")
            return describe (rest, defaultPlugin);

        if (command == "--help" || command == "-h" || command == "help")
        {
            std::cout << usage;
            return 0;
        }

        throw CommandError { command.isEmpty() ? juce::String ("no command given (try describe)")
                                               : "unknown command: " + command };
    }
    catch (const CommandError& error)
    {
        std::cerr << "quorvane-host: " << toOneLine (error.message) << std::endl;
        return 1;
    }
}

} // namespace qdk::host
