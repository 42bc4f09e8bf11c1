#include "standalone/AppSettings.h"

#include "engine/HostState.h"
#include "engine/XmlGuard.h"

namespace
{
// JUCE's PropertiesFile writes these; keeping them makes the file read as any JUCE app's.
constexpr const char* fileTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";

// A state of the largest size the plug-in reads, in base64, with the audio setup beside it.
constexpr juce::int64 maxFileBytes = 8 * 1024 * 1024;

// The file nests PROPERTIES, VALUE, the audio setup and the MIDI inputs inside it; JUCE's parser
// recurses once per level, so deeper markup is refused before it is parsed.
constexpr int maxFileNesting = 4;

constexpr const char* base64Characters = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

juce::String valueText (const juce::XmlElement& value)
{
    if (auto* child = value.getFirstChildElement())
        return child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    return value.getStringAttribute (valueAttribute);
}
} // namespace

AppSettings::AppSettings (const juce::File& settingsFile) : file (settingsFile)
{
    if (! load())
    {
        values.clear();
        moveAside();
    }

    folderWritable = probeFolderWritable();
}

juce::File AppSettings::defaultFile()
{
    juce::PropertiesFile::Options options;
    options.applicationName = JucePlugin_Name;
    options.filenameSuffix = ".settings";
    options.folderName = "~/.config";
    return options.getDefaultFile();
}

bool AppSettings::load()
{
    if (! file.existsAsFile())
        return ! file.exists();

    if (file.getSize() > maxFileBytes)
        return false;

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return false;

    // A String made of malformed UTF-8 corrupts JUCE's heap, so the bytes are checked first.
    if (bytes.isEmpty() || ! XmlGuard::isValidUtf8 (bytes.getData(), bytes.getSize()))
        return false;

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());

    if (! XmlGuard::isNestingWithin (text, maxFileNesting))
        return false;

    const auto document = juce::parseXMLIfTagMatches (text, fileTag);

    if (document == nullptr)
        return false;

    for (auto* value : document->getChildIterator())
    {
        const auto name = value->getStringAttribute (nameAttribute);

        if (! value->hasTagName (valueTag) || name.isEmpty())
            return false;

        values.setValue (name, valueText (*value));
    }

    return isReadableStateText (values.getValue (stateKey));
}

bool AppSettings::isReadableStateText (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return true;

    const auto dot = trimmed.indexOfChar ('.');
    constexpr int maxCountDigits = 7;

    if (dot <= 0 || dot > maxCountDigits || ! trimmed.substring (0, dot).containsOnly ("0123456789"))
        return false;

    const auto byteCount = trimmed.substring (0, dot).getLargeIntValue();
    const auto encoded = trimmed.substring (dot + 1);

    // JUCE's encoder writes six bits to a character, nothing else and nothing after them.
    return byteCount <= HostState::maxHostStateBytes && encoded.containsOnly (base64Characters)
           && (juce::int64) encoded.length() == (byteCount * 8 + 5) / 6;
}

void AppSettings::moveAside()
{
    if (! file.exists())
        return;

    const auto aside = file.getSiblingFile (file.getFileName() + ".damaged").getNonexistentSibling();

    if (file.moveFileTo (aside))
        damagedCopy = aside;
    else
        damagedFileStuck = true;
}

void AppSettings::keepDamagedFileAside()
{
    if (damagedCopy == juce::File() && ! damagedFileStuck)
        moveAside();
}

bool AppSettings::probeFolderWritable() const
{
    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory() && ! folder.createDirectory())
        return false;

    // Permissions alone do not tell: root passes every permission check, yet not a read-only mount
    // or an immutable folder. Only a file actually written does.
    juce::TemporaryFile probe (file);
    bool written = false;

    {
        juce::FileOutputStream out (probe.getFile());
        written = out.openedOk() && out.writeText ("probe", false, false, nullptr);
        out.flush();
        written = written && out.getStatus().wasOk();
    }

    probe.deleteTemporaryFile();
    return written;
}

bool AppSettings::save()
{
    if (damagedFileStuck)
        return false;

    juce::XmlElement document (fileTag);
    const auto& all = values.getAllProperties();

    for (int i = 0; i < all.size(); ++i)
    {
        auto* value = document.createNewChildElement (valueTag);
        value->setAttribute (nameAttribute, all.getAllKeys()[i]);

        // As JUCE's PropertiesFile does: a value that is XML (the audio setup) is kept as markup.
        if (auto markup = juce::parseXML (all.getAllValues()[i]))
            value->addChildElement (markup.release());
        else
            value->setAttribute (valueAttribute, all.getAllValues()[i]);
    }

    if (! file.getParentDirectory().createDirectory())
        return false;

    return document.writeTo (file, {});
}
