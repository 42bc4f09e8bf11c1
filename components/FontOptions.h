#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>

/*  juce::FontOptions arrived with JUCE 8. Our font makers hand out font descriptions in that form so
    that their call sites read the same on every JUCE version; on older versions this is the one place
    that supplies the type.

    The description converts implicitly to a juce::Font, so `g.setFont (makeMontserratMediumFont (16))`
    and `juce::Font f = makeMontserratMediumFont (16)` both work. When it carries a typeface, the Font
    it becomes keeps that typeface, because before JUCE 8 a component's own look-and-feel is never asked
    to resolve a typeface: only a Font that already holds the embedded typeface draws in it.

    Font fallback (drawing glyphs the typeface lacks with another system font) does not exist before
    JUCE 8: the flag is carried so the description stays faithful, but it has no effect here.
*/
#if JUCE_MAJOR_VERSION < 8

namespace juce
{
class FontOptions
{
public:
    FontOptions() = default;

    explicit FontOptions (float fontHeight)
        : height (fontHeight) {}

    FontOptions (float fontHeight, int styleFlags)
        : style (styleNameFor (styleFlags)), height (fontHeight) {}

    FontOptions (const String& typefaceName, float fontHeight, int styleFlags)
        : name (typefaceName), style (styleNameFor (styleFlags)), height (fontHeight) {}

    FontOptions (const String& typefaceName, const String& typefaceStyle, float fontHeight)
        : name (typefaceName), style (typefaceStyle), height (fontHeight) {}

    explicit FontOptions (Typeface::Ptr face)
        : FontOptions (FontOptions().withTypeface (std::move (face))) {}

    [[nodiscard]] FontOptions withName (const String& x) const        { auto o = *this; o.name = x; return o; }
    [[nodiscard]] FontOptions withStyle (const String& x) const       { auto o = *this; o.style = x; return o; }
    [[nodiscard]] FontOptions withHeight (float x) const              { auto o = *this; o.height = x; return o; }
    [[nodiscard]] FontOptions withFallbackEnabled (bool x = true) const { auto o = *this; o.fallbackEnabled = x; return o; }

    /** A non-null typeface takes precedence over the name and style, as in JUCE 8. */
    [[nodiscard]] FontOptions withTypeface (Typeface::Ptr x) const
    {
        auto o = *this;

        if (x != nullptr)
        {
            o.name = x->getName();
            o.style = x->getStyle();
        }

        o.typeface = std::move (x);
        return o;
    }

    const String& getName() const noexcept          { return name; }
    const String& getStyle() const noexcept         { return style; }
    float getHeight() const noexcept                { return height; }
    Typeface::Ptr getTypeface() const noexcept      { return typeface; }
    bool getFallbackEnabled() const noexcept        { return fallbackEnabled; }

    /** The Font this describes; Font limits the height to its own range (0.1 to 10000). */
    Font toFont() const
    {
        if (typeface != nullptr)
            return Font (typeface).withHeight (height);

        return Font (name.isNotEmpty() ? name : Font::getDefaultSansSerifFontName(),
                     style.isNotEmpty() ? style : String ("Regular"),
                     height);
    }

    operator Font() const { return toFont(); } // NOLINT: implicit on purpose, as Font (FontOptions) is in JUCE 8

private:
    static String styleNameFor (int styleFlags)
    {
        const auto bold = (styleFlags & Font::bold) != 0;
        const auto italic = (styleFlags & Font::italic) != 0;

        if (bold && italic) return "Bold Italic";
        if (bold)           return "Bold";
        if (italic)         return "Italic";
        return "Regular";
    }

    String name, style;
    Typeface::Ptr typeface;
    float height = 14.0f;
    bool fallbackEnabled = true;
};
} // namespace juce

#endif
