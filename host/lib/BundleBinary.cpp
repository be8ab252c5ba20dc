#include "lib/BundleBinary.h"

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
 #include <elf.h>
#endif

#include <cstring>

namespace qdk::host
{
namespace
{
// A VST3 bundle keeps its binary under Contents/<architecture>-linux/, named as
// the bundle.
juce::File vst3Binary (const juce::File& bundle)
{
    // The search is not recursive, and the first matching folder that holds the file wins:
    // Foo.vst3 gives Contents/x86_64-linux/Foo.so.
    for (const auto& folder : bundle.getChildFile ("Contents").findChildFiles (juce::File::findDirectories, false, "*-linux"))
        if (const auto binary = folder.getChildFile (bundle.getFileNameWithoutExtension() + ".so"); binary.existsAsFile())
            return binary;

    return {};
}

// An LV2 bundle's manifest names the binary, relative to the bundle.
juce::File lv2Binary (const juce::File& bundle)
{
    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
    // Only the first "lv2:binary" in the manifest counts.
    const auto at = manifest.indexOf ("lv2:binary");

    if (at < 0)
        return {};

    // Takes the text between the next "<" and ">": "lv2:binary <Foo.so>" gives Foo.so, relative to
    // the bundle.
    const auto name = manifest.substring (at).fromFirstOccurrenceOf ("<", false, false).upToFirstOccurrenceOf (">", false, false);
    return name.isEmpty() ? juce::File() : bundle.getChildFile (name);
}

#if JUCE_LINUX || JUCE_BSD
template <typename Record>
bool readRecord (juce::FileInputStream& stream, juce::uint64 offset, Record& record)
{
    // Fails on a seek past the end or a short read, so a truncated file yields no partial record.
    return stream.setPosition ((juce::int64) offset) && stream.read (&record, sizeof (record)) == (int) sizeof (record);
}

// The libraries a 64-bit ELF shared library names as needed, from its dynamic
// section; nothing for any other file.
juce::StringArray neededLibraries (const juce::File& binary)
{
    juce::StringArray needed;
    juce::FileInputStream stream (binary);
    Elf64_Ehdr header;

    // Files that cannot be opened, are not ELF, are 32-bit or have an unexpected section header
    // size give an empty list.
    if (! stream.openedOk() || ! readRecord (stream, 0, header) || std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof (Elf64_Shdr))
        return needed;

    const auto section = [&] (juce::uint64 index, Elf64_Shdr& found)
    {
        // Bounds the index by the header's section count before seeking to that section's header.
        return index < header.e_shnum && readRecord (stream, header.e_shoff + index * sizeof (Elf64_Shdr), found);
    };

    Elf64_Shdr dynamic, strings;

    for (juce::uint64 index = 0; section (index, dynamic); ++index)
    {
        // sh_link of a dynamic section names the string table that holds its library names.
        if (dynamic.sh_type != SHT_DYNAMIC || ! section (dynamic.sh_link, strings))
            continue;

        // Reads only whole entries inside the section and stops at DT_NULL or at an unreadable
        // entry.
        for (juce::uint64 at = 0; at + sizeof (Elf64_Dyn) <= dynamic.sh_size; at += sizeof (Elf64_Dyn))
        {
            Elf64_Dyn entry;

            if (! readRecord (stream, dynamic.sh_offset + at, entry) || entry.d_tag == DT_NULL)
                break;

            // d_val is an offset into the string table, where readString reads up to a zero byte.
            if (entry.d_tag == DT_NEEDED && stream.setPosition ((juce::int64) (strings.sh_offset + entry.d_un.d_val)))
                needed.add (stream.readString());
        }

        // Only the first dynamic section is read.
        break;
    }

    return needed;
}
#endif
} // namespace

juce::File bundleBinary (const juce::File& bundle)
{
    if (! bundle.isDirectory())
        return {};

    if (bundle.hasFileExtension ("vst3"))
        return vst3Binary (bundle);

    if (bundle.hasFileExtension ("lv2"))
        return lv2Binary (bundle);

    return {};
}

juce::String runtimeConflict (const juce::File& binary)
{
   #if JUCE_LINUX || JUCE_BSD
    for (const auto& library : neededLibraries (binary))
    {
        // Matching the prefix also catches versioned names such as libasan.so.8.
        if (! library.startsWith ("libasan.so") && ! library.startsWith ("libhwasan.so"))
            continue;

        // RTLD_NOLOAD returns a handle only when the runtime is already loaded; dlclose drops the
        // reference that call just took.
        if (auto* loaded = dlopen (library.toRawUTF8(), RTLD_LAZY | RTLD_NOLOAD))
            dlclose (loaded);
        else
            return "it needs " + library + ", a sanitizer runtime that must be loaded before everything else; "
                   "use a host built with the same sanitizer, or preload the runtime with LD_PRELOAD";
    }
   #else
    juce::ignoreUnused (binary);
   #endif

    return {};
}

juce::String loaderError (const juce::File& binary)
{
   #if JUCE_LINUX || JUCE_BSD
    // Clears any earlier error, so the dlerror below reports this dlopen.
    dlerror();

    if (auto* handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_LOCAL))
    {
        dlclose (handle);
        return {};
    }

    const auto* message = dlerror();
    return message != nullptr ? juce::String::fromUTF8 (message) : juce::String ("the loader gave no reason");
   #else
    juce::DynamicLibrary library;
    return library.open (binary.getFullPathName()) ? juce::String() : juce::String ("the loader gave no reason");
   #endif
}

} // namespace qdk::host
