/*
 * Wraps the generated BinaryData table with a guarded lookup of a resource's bytes by name, the
 * list of its source file names, and the mapping from a file name to the name that lookup takes.
 */
#include "engine/EmbeddedResources.h"

#include "BinaryData.h"

#include <cwctype>

namespace EmbeddedResources
{
const char* getNamedResource (const char* resourceName, int& sizeInBytes)
{
    // Set before the guard, so the caller's size is 0 on every null return.
    sizeInBytes = 0;

    if (resourceName == nullptr || *resourceName == 0)
        return nullptr;

    return BinaryData::getNamedResource (resourceName, sizeInBytes);
}

juce::StringArray getOriginalFileNames()
{
    juce::StringArray names;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        names.add (juce::CharPointer_UTF8 (BinaryData::originalFilenames[i]));

    return names;
}

juce::String getResourceNameForFile (const juce::String& fileName)
{
    juce::String name;
    name.preallocateBytes (fileName.getNumBytesAsUTF8());

    for (auto c : fileName)
        name << (std::iswalnum (static_cast<wint_t> (c)) != 0 ? c : juce::juce_wchar ('_'));

    // The underscore goes in front after the other replacements: "3band.png" becomes "3band_png",
    // then "_3band_png".
    if (name.isNotEmpty() && std::iswdigit (static_cast<wint_t> (name[0])) != 0)
        name = "_" + name;

    return name;
}
} // namespace EmbeddedResources
