#include "components/EmbeddedFonts.h"

#include "BinaryData.h"

#include <cstring>

namespace
{
struct FontData
{
    const void* data = nullptr;
    int size = 0;
};

FontData montserratMediumData() { return { BinaryData::MontserratMedium_ttf, BinaryData::MontserratMedium_ttfSize }; }
FontData montserratBoldData()   { return { BinaryData::MontserratBold_ttf, BinaryData::MontserratBold_ttfSize }; }
FontData montserratLightData()  { return { BinaryData::MontserratLight_ttf, BinaryData::MontserratLight_ttfSize }; }
FontData jostBlackData()        { return { BinaryData::JostBlack_ttf, BinaryData::JostBlack_ttfSize }; }

// JUCE 7's FreeType loader dereferences a null face when FreeType refuses the data, so bytes that do
// not even begin like a font file are turned away before they reach it.
bool looksLikeFontFile (const void* data, int sizeInBytes)
{
    if (sizeInBytes < 12)
        return false;

    const auto* bytes = static_cast<const unsigned char*> (data);
    const auto tagIs = [bytes] (const char* tag) { return std::memcmp (bytes, tag, 4) == 0; };
    const unsigned char trueTypeVersion[] = { 0, 1, 0, 0 };

    return std::memcmp (bytes, trueTypeVersion, 4) == 0 || tagIs ("OTTO") || tagIs ("true") || tagIs ("ttcf");
}

juce::Typeface::Ptr makeTypeface (FontData d)
{
    return createTypefaceFromMemory (d.data, d.size);
}

juce::FontOptions makeFontOptions (const juce::String& style, float height,
                                   const juce::Typeface::Ptr& typeface, bool fallback)
{
    auto options = juce::FontOptions (getMontserratFamilyName(), style, height);

    if (typeface != nullptr)
        options = options.withTypeface (typeface);

    return options.withFallbackEnabled (fallback);
}
} // namespace

juce::Typeface::Ptr createTypefaceFromMemory (const void* data, int sizeInBytes)
{
    if (data == nullptr || ! looksLikeFontFile (data, sizeInBytes))
        return nullptr;

    auto typeface = juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (sizeInBytes));

    // A font file that cannot be parsed still yields a typeface object on some platforms, but one
    // without a name and without glyphs; a Font cannot be built on it, so treat it as not made.
    if (typeface == nullptr || typeface->getName().isEmpty())
        return nullptr;

    return typeface;
}

namespace
{
// Made once, on first use, even when calls race. JUCE deletes it when it shuts down, before the
// process's (or the plug-in library's) statics go: typefaces in plain statics, with the glyphs they
// cache, would outlive JUCE itself.
struct EmbeddedTypefaces final : juce::DeletedAtShutdown
{
    ~EmbeddedTypefaces() override { clearSingletonInstance(); }

    const juce::Typeface::Ptr medium = makeTypeface (montserratMediumData());
    const juce::Typeface::Ptr bold = makeTypeface (montserratBoldData());
    const juce::Typeface::Ptr light = makeTypeface (montserratLightData());
    const juce::Typeface::Ptr jostBlack = makeTypeface (jostBlackData());

    JUCE_DECLARE_SINGLETON (EmbeddedTypefaces, false)
};

JUCE_IMPLEMENT_SINGLETON (EmbeddedTypefaces)
} // namespace

const juce::Typeface::Ptr& getMontserratMediumTypefaceRef() { return EmbeddedTypefaces::getInstance()->medium; }
const juce::Typeface::Ptr& getMontserratBoldTypefaceRef()   { return EmbeddedTypefaces::getInstance()->bold; }
const juce::Typeface::Ptr& getMontserratLightTypefaceRef()  { return EmbeddedTypefaces::getInstance()->light; }
const juce::Typeface::Ptr& getJostBlackTypefaceRef()        { return EmbeddedTypefaces::getInstance()->jostBlack; }

juce::Typeface::Ptr getMontserratMediumTypeface() { return getMontserratMediumTypefaceRef(); }
juce::Typeface::Ptr getMontserratBoldTypeface()   { return getMontserratBoldTypefaceRef(); }
juce::Typeface::Ptr getMontserratLightTypeface()  { return getMontserratLightTypefaceRef(); }
juce::Typeface::Ptr getJostBlackTypeface()        { return getJostBlackTypefaceRef(); }

void preloadEmbeddedTypefaces()
{
    EmbeddedTypefaces::getInstance();
}

const juce::String& getMontserratFamilyName()
{
    static const juce::String name ("Montserrat");
    return name;
}

juce::Typeface::Ptr findEmbeddedTypefaceFor (const juce::Font& font)
{
    preloadEmbeddedTypefaces();

    const auto name = font.getTypefaceName().toLowerCase();

    if (name.contains ("montserrat"))
    {
        if (name.contains ("light"))
            return getMontserratLightTypeface();

        return font.isBold() ? getMontserratBoldTypeface() : getMontserratMediumTypeface();
    }

    if (name.contains ("jost"))
        return getJostBlackTypeface();

    return getMontserratMediumTypeface();
}

juce::Typeface::Ptr findEmbeddedTypefaceOrMedium (const juce::Font& font)
{
    if (auto typeface = findEmbeddedTypefaceFor (font))
        return typeface;

    return getMontserratMediumTypeface();
}

juce::FontOptions makeMontserratMediumFont (float height)
{
    preloadEmbeddedTypefaces();
    return makeFontOptions ("Regular", height, getMontserratMediumTypefaceRef(), false);
}

juce::FontOptions makeMontserratMediumFallbackFont (float height)
{
    preloadEmbeddedTypefaces();
    return makeFontOptions ("Regular", height, getMontserratMediumTypefaceRef(), true);
}

juce::FontOptions makeMontserratBoldFont (float height)
{
    preloadEmbeddedTypefaces();
    return makeFontOptions ("Bold", height, getMontserratBoldTypefaceRef(), false);
}
