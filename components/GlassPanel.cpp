/*
 * Paints glass panels and renders, blurs and caches their drop shadows. paintGlassPanel clips to
 * the panel's rounded shape and then layers two cached shadows, the gradient body, a sheen, a
 * shade and the outline, in that order, each over the last. Shadow images live in a map keyed by
 * size, corner radius in hundredths, blur and colour, held by a singleton that JUCE deletes at
 * shutdown. A cache miss renders a rounded rectangle with a transparent margin and blurs it with
 * Stack Blur: one pass along every row, then one down every column.
 */
#include "components/GlassPanel.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>

//==============================================================================
namespace
{
constexpr float brightenFactorShadow = 25.0f / 31.0f;
constexpr float brightenFactorFill = 25.0f / 29.0f;
constexpr float darkenFactorFill = 25.0f / 31.0f;

// Clamps to 0..255 and truncates toward zero, so 121.38 becomes 121 and a negative value becomes
// 0.
juce::uint8 truncateChannel (float value)
{
    return static_cast<juce::uint8> (juce::jlimit (0.0f, 255.0f, value));
}

// Pulls each channel toward 255 by factor k and replaces the alpha: with k = 25/29, a channel of
// 100 gives 255 - 155 x 0.862 = 121.
juce::Colour brightened (juce::Colour c, float k, juce::uint8 alpha)
{
    const auto lift = [k] (juce::uint8 v) { return truncateChannel (255.0f - (255.0f - static_cast<float> (v)) * k); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), alpha);
}

// Scales each channel toward 0 and replaces the alpha: with k = 25/31, a channel of 100 gives 80.
juce::Colour darkened (juce::Colour c, float k, juce::uint8 alpha)
{
    const auto drop = [k] (juce::uint8 v) { return truncateChannel (static_cast<float> (v) * k); };
    return juce::Colour (drop (c.getRed()), drop (c.getGreen()), drop (c.getBlue()), alpha);
}

juce::Colour blackWithAlpha (juce::uint8 alpha)  { return juce::Colour (juce::uint8 { 0 }, juce::uint8 { 0 }, juce::uint8 { 0 }, alpha); }
juce::Colour whiteWithAlpha (juce::uint8 alpha)  { return juce::Colour (juce::uint8 { 255 }, juce::uint8 { 255 }, juce::uint8 { 255 }, alpha); }

// Transparent border left around the shape so the blur has room to spread. Blur 52 gives 110
// pixels; blur 0 or any negative value gives the floor of 6.
int shadowMarginFor (int blurRadius)
{
    return std::max (6, 2 * blurRadius + 6);
}

constexpr int minBlurRadius = 2;
constexpr int maxBlurRadius = 254;
} // namespace

PanelStyle makeDefaultPanelStyle()
{
    PanelStyle s;
    s.shadow1Colour = blackWithAlpha (0x7A);
    s.shadow1Blur = 52;
    s.shadow1Spread = 8.0f;
    s.shadow1OffsetY = 16.0f;
    s.shadow2Colour = blackWithAlpha (0x3B);
    s.shadow2Blur = 32;
    s.shadow2Spread = 4.0f;
    s.shadow2OffsetY = 5.0f;
    s.fillTop = juce::Colour::fromFloatRGBA (0.06f, 0.06f, 0.07f, 0.87f);
    s.fillBottom = juce::Colour::fromFloatRGBA (0.01f, 0.01f, 0.02f, 0.82f);
    s.outline = juce::Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, 0.2f);
    s.sheen = juce::Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, 0.1f);
    s.shade = blackWithAlpha (0x3D);
    s.cornerRadius = 18.0f;
    s.outlineThickness = 1.0f;
    return s;
}

// The tint sets a lighter top, a darker bottom and a faint light second shadow; the other layers
// are fixed greys.
PanelStyle makeCalloutPanelStyle (juce::Colour tint)
{
    PanelStyle s;
    s.shadow1Colour = blackWithAlpha (0x4C);
    s.shadow1Blur = 36;
    s.shadow1Spread = 5.0f;
    s.shadow1OffsetY = 10.0f;
    s.shadow2Colour = brightened (tint, brightenFactorShadow, 0x24);
    s.shadow2Blur = 24;
    s.shadow2Spread = 2.0f;
    s.shadow2OffsetY = 2.0f;
    s.fillTop = brightened (tint, brightenFactorFill, 0xE6);
    s.fillBottom = darkened (tint, darkenFactorFill, 0xD6);
    s.outline = whiteWithAlpha (0x2E);
    s.sheen = whiteWithAlpha (0x08);
    s.shade = blackWithAlpha (0x2E);
    s.cornerRadius = 18.0f;
    s.outlineThickness = 1.0f;
    return s;
}

//==============================================================================
void paintGlassPanel (juce::Graphics& g, juce::Rectangle<float> area, const PanelStyle& style)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    juce::Path shape;
    shape.addRoundedRectangle (area, style.cornerRadius);

    // Restores the clip on return, so the clip to the panel shape does not leak into the caller's
    // later drawing.
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (shape);

    // The larger shadow is drawn first, so the tighter one and then the body are laid over it.
    drawCachedShadow (g, area, style.cornerRadius, style.shadow1Colour, style.shadow1Blur, style.shadow1Spread, style.shadow1OffsetY);
    drawCachedShadow (g, area, style.cornerRadius, style.shadow2Colour, style.shadow2Blur, style.shadow2Spread, style.shadow2OffsetY);

    g.setGradientFill (juce::ColourGradient (style.fillTop, x, y, style.fillBottom, x, y + h, false));
    g.fillRoundedRectangle (area, style.cornerRadius);

    // The sheen and the shade sit inside the outline, over the upper and lower parts of the body.
    constexpr float inset = 1.5f;
    constexpr float sheenHeightRatio = 0.46f;
    constexpr float shadeHeightRatio = 0.52f;

    // Inner widths and heights are clamped to zero, so a panel thinner than 3 pixels gets empty
    // sheen and shade rectangles instead of negative ones.
    const auto innerW = std::max (w - 2.0f * inset, 0.0f);
    const auto innerH = std::max (h - 2.0f * inset, 0.0f);

    // For h = 100, innerH is 97: the sheen covers y + 1.5 to y + 47.5, and the shade covers y +
    // 46.5 to y + 98.5, so the two overlap by one pixel.
    const auto sheenH = std::min (innerH, sheenHeightRatio * h);
    const auto sheenTop = y + inset;
    g.setGradientFill (juce::ColourGradient (style.sheen, x, sheenTop, style.sheen.withAlpha (static_cast<juce::uint8> (0)),
                                             x, sheenTop + sheenH, false));
    g.fillRect (juce::Rectangle<float> (x + inset, sheenTop, innerW, sheenH));

    const auto shadeH = std::min (innerH, shadeHeightRatio * h);
    const auto shadeTop = y + inset + innerH - shadeH;
    g.setGradientFill (juce::ColourGradient (style.shade.withAlpha (static_cast<juce::uint8> (0)), x, shadeTop,
                                             style.shade, x, shadeTop + shadeH, false));
    g.fillRect (juce::Rectangle<float> (x + inset, shadeTop, innerW, shadeH));

    g.setColour (style.outline);
    // The outline is inset by half a pixel and shrunk by one, so the stroke's centre line sits
    // inside the area instead of on its edge.
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f),
                            style.cornerRadius, style.outlineThickness);
}

//==============================================================================
namespace
{
// Message thread only. JUCE deletes it when it shuts down, before the process's (or the plug-in
// library's) statics go: images in a plain static would outlive JUCE itself.
struct ShadowCacheHolder final : juce::DeletedAtShutdown
{
    // Clears the singleton pointer when JUCE deletes the holder, so the pointer does not dangle
    // after shutdown.
    ~ShadowCacheHolder() override { clearSingletonInstance(); }

    std::map<ShadowCacheKey, juce::Image> images;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (ShadowCacheHolder)
};

JUCE_IMPLEMENT_SINGLETON (ShadowCacheHolder)

std::map<ShadowCacheKey, juce::Image>& shadowCache()
{
    // The first call creates the holder, and with it the empty cache.
    return ShadowCacheHolder::getInstance()->images;
}
} // namespace

// Sizes are clamped to at least 1 and blur to at least 2, so blur 0 and blur 2 share an entry.
// Radii that round to the same hundredth also share one: 18.004 and 18.0 both give 1800.
ShadowCacheKey makeShadowCacheKey (int width, int height, float cornerRadius, juce::Colour colour, int blurRadius)
{
    ShadowCacheKey key;
    key.width = std::max (1, width);
    key.height = std::max (1, height);
    key.cornerKey = juce::roundToInt (cornerRadius * 100.0f);
    key.blurRadius = std::max (minBlurRadius, blurRadius);
    // The full ARGB value is part of the key, so colours that differ only in alpha get separate
    // images.
    key.argb = static_cast<int> (colour.getARGB());
    return key;
}

void drawCachedShadow (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, juce::Colour colour,
                       int blurRadius, float spread, float offsetY)
{
    // Returns before the cache lookup, so a transparent shadow neither renders nor stores an
    // image.
    if (colour.getAlpha() == 0)
        return;

    // The shadow is the area grown by spread on each side: a 200 x 100 area with spread 8 gives
    // 216 x 116. A large negative spread bottoms out at 1 x 1.
    const auto shadowW = std::max (1, juce::roundToInt (std::max (0.0f, area.getWidth() + 2.0f * spread)));
    const auto shadowH = std::max (1, juce::roundToInt (std::max (0.0f, area.getHeight() + 2.0f * spread)));

    const auto& image = getCachedShadowImage (shadowW, shadowH, cornerRadius, colour, blurRadius);

    // The cache renders radii below its minimum with the minimum, and so with that radius's margin.
    const auto margin = shadowMarginFor (std::max (minBlurRadius, blurRadius));
    // Subtracting the margin lines the rectangle inside the image up with the grown area. Example:
    // x = 10, spread 8 and blur 52 (margin 110) give px = 2 - 110 = -108.
    const auto px = juce::roundToInt (area.getX() - spread) - margin;
    const auto py = juce::roundToInt (area.getY() - spread + offsetY) - margin;

    // When the clip is empty, the image has still been rendered and cached above; only the drawing
    // is skipped.
    if (image.isValid() && ! g.isClipEmpty())
        g.drawImageAt (image, px, py, false);
}

const juce::Image& getCachedShadowImage (int width, int height, float cornerRadius, juce::Colour colour, int blurRadius)
{
    const auto key = makeShadowCacheKey (width, height, cornerRadius, colour, blurRadius);
    auto& cache = shadowCache();

    // Returning a reference into the map works because std::map nodes do not move when later
    // entries are inserted, and this code never erases any.
    if (const auto found = cache.find (key); found != cache.end())
        return found->second;

    // The miss renders with the key's clamped size and blur but the caller's exact radius, so the
    // image belongs to the first radius that filled this key.
    return cache.emplace (key, renderShadowImage (key.width, key.height, cornerRadius, colour, key.blurRadius)).first->second;
}

std::size_t getShadowCacheEntryCount()
{
    return shadowCache().size();
}

// Only looks up; it never renders or inserts an entry.
const juce::Image* findCachedShadowImage (const ShadowCacheKey& key)
{
    const auto& cache = shadowCache();
    const auto found = cache.find (key);
    return found != cache.end() ? &found->second : nullptr;
}

juce::Image renderShadowImage (int width, int height, float cornerRadius, juce::Colour colour, int blurRadius)
{
    const auto w = std::max (1, width);
    const auto h = std::max (1, height);
    const auto margin = shadowMarginFor (blurRadius);

    // The image is created cleared to transparent, so only the filled rectangle carries colour
    // into the blur.
    juce::Image image (juce::Image::ARGB, w + 2 * margin, h + 2 * margin, true, juce::NativeImageType());

    {
        // The Graphics context is scoped to this block so it is destroyed before the blur edits
        // the pixels directly.
        juce::Graphics g (image);
        g.setColour (colour);
        g.fillRoundedRectangle (juce::Rectangle<float> (static_cast<float> (margin), static_cast<float> (margin),
                                                        static_cast<float> (w), static_cast<float> (h)),
                                cornerRadius);
    }

    // A blur of zero or less leaves the sharp rectangle; other values are clamped to 2..254 before
    // the blur function for the image's format is called.
    if (image.getWidth() > 0 && image.getHeight() > 0 && blurRadius > 0)
    {
        const auto radius = juce::jlimit (minBlurRadius, maxBlurRadius, blurRadius);

        switch (image.getFormat())
        {
            case juce::Image::RGB:           stackBlurRGB (image, radius); break;
            case juce::Image::ARGB:          stackBlurARGB (image, radius); break;
            case juce::Image::SingleChannel: stackBlurSingleChannel (image, radius); break;
            case juce::Image::UnknownFormat: break;
        }
    }

    return image;
}

//==============================================================================
namespace
{
// The published Stack Blur tables: for radius r, (sum x multiplier) >> shift divides the weighted sum by
// (r + 1)^2, the total weight of the stack.
constexpr std::array<std::uint16_t, 255> stackBlurMultipliers {
    512, 512, 456, 512, 328, 456, 335, 512, 405, 328, 271, 456, 388, 335, 292, 512,
    454, 405, 364, 328, 298, 271, 496, 456, 420, 388, 360, 335, 312, 292, 273, 512,
    482, 454, 428, 405, 383, 364, 345, 328, 312, 298, 284, 271, 259, 496, 475, 456,
    437, 420, 404, 388, 374, 360, 347, 335, 323, 312, 302, 292, 282, 273, 265, 512,
    497, 482, 468, 454, 441, 428, 417, 405, 394, 383, 373, 364, 354, 345, 337, 328,
    320, 312, 305, 298, 291, 284, 278, 271, 265, 259, 507, 496, 485, 475, 465, 456,
    446, 437, 428, 420, 412, 404, 396, 388, 381, 374, 367, 360, 354, 347, 341, 335,
    329, 323, 318, 312, 307, 302, 297, 292, 287, 282, 278, 273, 269, 265, 261, 512,
    505, 497, 489, 482, 475, 468, 461, 454, 447, 441, 435, 428, 422, 417, 411, 405,
    399, 394, 389, 383, 378, 373, 368, 364, 359, 354, 350, 345, 341, 337, 332, 328,
    324, 320, 316, 312, 309, 305, 301, 298, 294, 291, 287, 284, 281, 278, 274, 271,
    268, 265, 262, 259, 257, 507, 501, 496, 491, 485, 480, 475, 470, 465, 460, 456,
    451, 446, 442, 437, 433, 428, 424, 420, 416, 412, 408, 404, 400, 396, 392, 388,
    385, 381, 377, 374, 370, 367, 363, 360, 357, 354, 350, 347, 344, 341, 338, 335,
    332, 329, 326, 323, 320, 318, 315, 312, 310, 307, 304, 302, 299, 297, 294, 292,
    289, 287, 285, 282, 280, 278, 275, 273, 271, 269, 267, 265, 263, 261, 259
};

constexpr std::array<std::uint8_t, 255> stackBlurShifts {
     9, 11, 12, 13, 13, 14, 14, 15, 15, 15, 15, 16, 16, 16, 16, 17,
    17, 17, 17, 17, 17, 17, 18, 18, 18, 18, 18, 18, 18, 18, 18, 19,
    19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 20, 20, 20,
    20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 21,
    21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21,
    21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 22, 22, 22, 22, 22, 22,
    22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22,
    22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 23,
    23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23,
    23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23,
    23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23,
    23, 23, 23, 23, 23, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24,
    24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24,
    24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24,
    24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24,
    24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24
};

// The stack holds one window of 2r + 1 pixels, sized for the largest radius.
constexpr int maxStackPixels = 2 * maxBlurRadius + 1;

/*  One Stack Blur run over n pixels of `bytesPerPixel` bytes, `step` bytes apart, in place.
    The weighted sum of a 255-valued run reaches 255 x (r + 1)^2 and its product with the multiplier
    about 4.3e9 at r = 254, so sums are unsigned 32-bit and the product is taken in 64 bits. */
template <size_t bytesPerPixel>
void stackBlurRun (juce::uint8* first, int n, int step, int r, juce::uint8* stack)
{
    // div is the window and stack size. Reads past index last repeat the final pixel, so each edge
    // is extended outward.
    const auto div = 2 * r + 1;
    const auto last = n - 1;
    const auto multiplier = static_cast<std::uint64_t> (stackBlurMultipliers[static_cast<size_t> (r)]);
    const auto shift = stackBlurShifts[static_cast<size_t> (r)];

    const auto pixel = [first, step] (int index) { return first + static_cast<std::ptrdiff_t> (index) * step; };
    const auto slot = [stack] (int index) { return stack + static_cast<std::ptrdiff_t> (index * static_cast<int> (bytesPerPixel)); };

    std::array<std::uint32_t, bytesPerPixel> sum {}, sumIn {}, sumOut {};

    // The left half of the window is r + 1 copies of the first pixel, with weights 1 up to r + 1
    // at the centre; all of it counts as leaving, in sumOut.
    for (int i = 0; i <= r; ++i)
    {
        const auto* src = pixel (0);
        auto* dst = slot (i);

        for (size_t c = 0; c < bytesPerPixel; ++c)
        {
            dst[c] = src[c];
            sum[c] += static_cast<std::uint32_t> (src[c]) * static_cast<std::uint32_t> (i + 1);
            sumOut[c] += src[c];
        }
    }

    // The right half holds the next r pixels, clamped at the end, with weights r down to 1; they
    // count as entering, in sumIn. For r = 1 and a run starting 40, 80, the stack is 40, 40, 80,
    // sum = 40 + 80 + 80 = 200, and dividing by (1 + 1)^2 outputs 50.
    for (int i = 1; i <= r; ++i)
    {
        const auto* src = pixel (std::min (i, last));
        auto* dst = slot (i + r);

        for (size_t c = 0; c < bytesPerPixel; ++c)
        {
            dst[c] = src[c];
            sum[c] += static_cast<std::uint32_t> (src[c]) * static_cast<std::uint32_t> (r + 1 - i);
            sumIn[c] += src[c];
        }
    }

    // The pointer starts at the centre slot, and sourceIndex is the last pixel read into the
    // stack.
    auto stackPointer = r;
    auto sourceIndex = std::min (r, last);

    for (int x = 0; x < n; ++x)
    {
        auto* out = pixel (x);

        for (size_t c = 0; c < bytesPerPixel; ++c)
        {
            // The output overwrites pixel x in place. The pixels read afterwards lie ahead of x
            // and are still original, and the stack holds copies of the ones behind it.
            out[c] = static_cast<juce::uint8> ((sum[c] * multiplier) >> shift);
            // Removing the left half drops each of its weights by one as the window slides.
            sum[c] -= sumOut[c];
        }

        // The slot r behind the centre, modulo div, holds the window's leftmost pixel, the one
        // that now leaves.
        auto stackStart = stackPointer + div - r;
        if (stackStart >= div)
            stackStart -= div;

        auto* oldest = slot (stackStart);

        // Once the source reaches the end, the last pixel is fed in again on each step.
        if (sourceIndex < last)
            ++sourceIndex;

        const auto* incoming = pixel (sourceIndex);

        for (size_t c = 0; c < bytesPerPixel; ++c)
        {
            sumOut[c] -= oldest[c];
            oldest[c] = incoming[c];
            sumIn[c] += incoming[c];
            // Adding sumIn raises each right-half weight by one, with the new pixel entering at
            // weight 1.
            sum[c] += sumIn[c];
        }

        if (++stackPointer >= div)
            stackPointer = 0;

        const auto* middle = slot (stackPointer);

        for (size_t c = 0; c < bytesPerPixel; ++c)
        {
            // The pixel that becomes the centre moves from the entering side to the leaving side.
            sumOut[c] += middle[c];
            sumIn[c] -= middle[c];
        }
    }
}

template <size_t bytesPerPixel>
void stackBlur (juce::Image& image, juce::Image::PixelFormat expectedFormat, int radius)
{
    // Images that are invalid or in another format, and radii below 1, are left untouched.
    if (! image.isValid() || image.getFormat() != expectedFormat || radius < 1)
        return;

    const auto r = std::min (radius, maxBlurRadius);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    // A pixel stride smaller than the bytes blurred per pixel would make neighbouring pixels
    // overlap, so the image is left alone.
    if (data.pixelStride < static_cast<int> (bytesPerPixel))
        return;

    // One stack buffer is reused for every row and column run.
    std::array<juce::uint8, static_cast<size_t> (maxStackPixels) * bytesPerPixel> stack {};

    for (int y = 0; y < data.height; ++y)
        stackBlurRun<bytesPerPixel> (data.getLinePointer (y), data.width, data.pixelStride, r, stack.data());

    // The vertical pass steps by lineStride down each column and works on the output of the
    // horizontal pass.
    for (int x = 0; x < data.width; ++x)
        stackBlurRun<bytesPerPixel> (data.getPixelPointer (x, 0), data.height, data.lineStride, r, stack.data());
}
} // namespace

void stackBlurSingleChannel (juce::Image& image, int radius)
{
    stackBlur<1> (image, juce::Image::SingleChannel, radius);
}

void stackBlurRGB (juce::Image& image, int radius)
{
    stackBlur<3> (image, juce::Image::RGB, radius);
}

void stackBlurARGB (juce::Image& image, int radius)
{
    stackBlur<4> (image, juce::Image::ARGB, radius);
}
