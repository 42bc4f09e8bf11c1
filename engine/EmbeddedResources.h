#pragma once

#include <juce_core/juce_core.h>

/** The data compiled into the plug-in: factory presets, fonts and images, found by resource name.
    A resource name is its file name with every character that is not a letter or a digit turned
    into "_", and "_" put in front of a leading digit ("Default.orv" is "Default_orv"). */
namespace EmbeddedResources
{
/** The bytes of the named resource and their size; null and 0 for a null, empty or unknown name.
    Only a hash of the name is compared, so the lookup is case-sensitive. */
const char* getNamedResource (const char* resourceName, int& sizeInBytes);

/** The resources' file names, in the order of the resource table. */
juce::StringArray getOriginalFileNames();

/** The resource name of a file name. */
juce::String getResourceNameForFile (const juce::String& fileName);
} // namespace EmbeddedResources
