/*
 * Reads a WAV file into an AudioClip, and writes a clip as a float WAV or a memory block as a
 * file. Both writes go through a hidden temporary file beside the target that then replaces it, so
 * a failed write never touches the existing target. Every failure comes back as a juce::Result
 * naming the path.
 */
#include "lib/AudioFiles.h"

namespace qdk::host
{

juce::Result readWavFile (const juce::File& file, AudioClip& clip)
{
    if (! file.existsAsFile())
        return juce::Result::fail ("no such input file: " + file.getFullPathName());

    juce::WavAudioFormat wav;
    // Passing true lets the reader delete the stream if opening fails.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
        return juce::Result::fail ("not a WAV file: " + file.getFullPathName());

    // AudioBuffer sizes and read() take int, so longer files are refused.
    if (reader->lengthInSamples > std::numeric_limits<int>::max() || reader->numChannels == 0 || reader->sampleRate <= 0.0)
        return juce::Result::fail ("cannot use the WAV file " + file.getFullPathName());

    // The rate and size are set before reading, so a failed read leaves the clip resized but not
    // filled.
    clip.sampleRate = reader->sampleRate;
    clip.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);

    if (! reader->read (&clip.samples, 0, (int) reader->lengthInSamples, 0, true, true))
        return juce::Result::fail ("cannot read the WAV file " + file.getFullPathName());

    return juce::Result::ok();
}

namespace
{
template <typename WriteContent>
juce::Result writeThroughTemporaryFile (const juce::File& file, WriteContent&& writeContent)
{
    if (file.isDirectory())
        return juce::Result::fail ("the output is a folder: " + file.getFullPathName());

    if (! file.getParentDirectory().isDirectory())
        return juce::Result::fail ("no folder for the output: " + file.getFullPathName());

    // The temporary file's destructor deletes it if it has not replaced the target.
    const juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    if (! writeContent (temporary.getFile()))
    {
        temporary.getFile().deleteFile();
        return juce::Result::fail ("cannot write " + file.getFullPathName());
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot replace " + file.getFullPathName());

    return juce::Result::ok();
}
} // namespace

juce::Result writeFloatWavFile (const juce::File& file, const AudioClip& clip)
{
    return writeThroughTemporaryFile (file, [&] (const juce::File& target)
    {
        auto stream = target.createOutputStream();

        if (stream == nullptr)
            return false;

        juce::WavAudioFormat wav;
        // 32 bits per sample, with no metadata and quality option 0.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), clip.sampleRate,
                                                                              (unsigned int) clip.samples.getNumChannels(),
                                                                              32, {}, 0));
        if (writer == nullptr)
            return false;

        // Ownership passes only once the writer exists; if creation failed, the unique_ptr still
        // deletes the stream.
        stream.release(); // the writer owns it now

        // The writer is destroyed when this lambda returns, closing the file before the temporary
        // replaces the target.
        return writer->writeFromAudioSampleBuffer (clip.samples, 0, clip.samples.getNumSamples()) && writer->flush();
    });
}

juce::Result writeFileAtomically (const juce::File& file, const juce::MemoryBlock& data)
{
    return writeThroughTemporaryFile (file, [&] (const juce::File& target) { return target.replaceWithData (data.getData(), data.getSize()); });
}

} // namespace qdk::host
