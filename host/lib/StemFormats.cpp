/*
 * Holds the AAX stem formats as a fixed table of names and JUCE channel sets, and names a channel
 * set by it. The survey tries every pair from the table as a plug-in's main-bus layout, then
 * prints each accepted pair through stemFormatName.
 */
#include "lib/StemFormats.h"

namespace qdk::host
{

const std::vector<StemFormat>& aaxStemFormats()
{
    using Set = juce::AudioChannelSet;

    // Built once, on the first call. Initialisation of a function-local static is thread-safe in
    // C++11, and every caller gets the same vector.
    static const std::vector<StemFormat> formats {
        { "Mono", Set::mono() },
        { "Stereo", Set::stereo() },
        { "LCR", Set::createLCR() },
        { "LCRS", Set::createLCRS() },
        { "Quad", Set::quadraphonic() },
        { "5.0", Set::create5point0() },
        { "5.1", Set::create5point1() },
        { "6.0", Set::create6point0() },
        { "6.1", Set::create6point1() },
        { "7.0 SDDS", Set::create7point0SDDS() },
        { "7.1 SDDS", Set::create7point1SDDS() },
        { "7.0 DTS", Set::create7point0() },
        { "7.1 DTS", Set::create7point1() },
        { "7.0.2", Set::create7point0point2() },
        { "7.1.2", Set::create7point1point2() },
        { "Ambisonics 1st order", Set::ambisonic (1) },
        { "Ambisonics 2nd order", Set::ambisonic (2) },
        { "Ambisonics 3rd order", Set::ambisonic (3) },
        { "5.0.2", Set::create5point0point2() },
        { "5.1.2", Set::create5point1point2() },
        { "5.0.4", Set::create5point0point4() },
        { "5.1.4", Set::create5point1point4() },
        { "7.0.4", Set::create7point0point4() },
        { "7.1.4", Set::create7point1point4() },
        { "7.0.6", Set::create7point0point6() },
        { "7.1.6", Set::create7point1point6() },
        { "9.0.4", Set::create9point0point4() },
        { "9.1.4", Set::create9point1point4() },
        { "9.0.6", Set::create9point0point6() },
        { "9.1.6", Set::create9point1point6() },
        { "Ambisonics 4th order", Set::ambisonic (4) },
        { "Ambisonics 5th order", Set::ambisonic (5) },
        { "Ambisonics 6th order", Set::ambisonic (6) },
        { "Ambisonics 7th order", Set::ambisonic (7) },
    };

    return formats;
}

juce::String stemFormatName (const juce::AudioChannelSet& channels)
{
    // A linear scan of the 34 entries; the first equal channel set in table order gives the name.
    for (const auto& format : aaxStemFormats())
        if (format.channels == channels)
            return format.name;

    // A set outside the table, such as a discrete layout, falls back to JUCE's own description.
    return channels.getDescription();
}

} // namespace qdk::host
