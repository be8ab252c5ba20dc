#include "lib/PluginHost.h"
#include "lib/BundleBinary.h"

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace qdk::host
{
namespace
{
// The LV2 libraries report every bundle they cannot read, and every path they
// first try as a URI, straight to stderr. A scan has its own one-line error, so
// their chatter is silenced while it runs.
class QuietStandardError
{
public:
    QuietStandardError()
    {
       #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
        std::fflush (stderr);
        savedDescriptor = ::dup (STDERR_FILENO);
        const auto devNull = ::open ("/dev/null", O_WRONLY);

        if (savedDescriptor >= 0 && devNull >= 0)
            ::dup2 (devNull, STDERR_FILENO);

        if (devNull >= 0)
            ::close (devNull);
       #endif
    }

    ~QuietStandardError()
    {
       #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
        std::fflush (stderr);

        if (savedDescriptor >= 0)
        {
            ::dup2 (savedDescriptor, STDERR_FILENO);
            ::close (savedDescriptor);
        }
       #endif
    }

private:
    int savedDescriptor = -1;

    JUCE_DECLARE_NON_COPYABLE (QuietStandardError)
};
} // namespace

PluginHost::PluginHost()
{
    formats.addFormat (new juce::VST3PluginFormat());
    formats.addFormat (new juce::LV2PluginFormat());
}

LoadedPlugin PluginHost::load (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error)
{
    LoadedPlugin loaded;

    if (! bundle.exists())
    {
        error = "no such plug-in: " + bundle.getFullPathName();
        return loaded;
    }

    const auto path = bundle.getFullPathName();
    const auto binary = bundleBinary (bundle);

    const auto cannotLoad = [&] (const juce::String& why)
    {
        error = "cannot load " + path + ": " + why;
        return LoadedPlugin {};
    };

    // Loading a binary that needs a sanitizer's runtime would end this process.
    if (const auto why = runtimeConflict (binary); why.isNotEmpty())
        return cannotLoad (why);

    // The formats do not tell why a bundle's binary does not load; the loader does.
    const auto whyBinaryDoesNotLoad = [&] { return binary == juce::File() ? juce::String() : loaderError (binary); };

    const QuietStandardError quiet;

    for (auto* format : formats.getFormats())
    {
        if (! format->fileMightContainThisPluginType (path))
            continue;

        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, path);

        if (found.isEmpty())
        {
            if (const auto why = whyBinaryDoesNotLoad(); why.isNotEmpty())
                return cannotLoad (why);

            continue;
        }

        juce::String formatError;
        loaded.instance = formats.createPluginInstance (*found.getFirst(), sampleRate, blockSize, formatError);

        if (loaded.instance == nullptr)
        {
            if (const auto why = whyBinaryDoesNotLoad(); why.isNotEmpty())
                return cannotLoad (why);

            return cannotLoad (formatError.isNotEmpty() ? formatError : juce::String ("the plug-in refused to start"));
        }

        loaded.description = *found.getFirst();
        loaded.bundle = bundle;
        return loaded;
    }

    error = "not a VST3 or LV2 plug-in: " + path;
    return loaded;
}

void deliverParameterChanges (juce::AudioPluginInstance& instance, double sampleRate, int blockSize)
{
    instance.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> empty (juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), 0);
    juce::MidiBuffer midi;
    instance.processBlock (empty, midi);

    instance.releaseResources();
}

} // namespace qdk::host
