/*
 * Backs EmbeddedResources with one static table that gives each Id its compiled-in bytes, size and
 * frame count. Every accessor goes through get, which indexes that table by the enum's numeric
 * value. Images are decoded through the shared cache, the logo is parsed again on each call, and
 * each typeface is built once. frameIndex and frameBounds turn a 0..1 position into the rectangle
 * of one frame of a vertical strip.
 */
#include "EmbeddedResources.h"

#include "LustrineBinaryData.h"

namespace
{
    using Id = EmbeddedResources::Id;
    namespace bin = LustrineBinaryData;

    // Reads the font's bytes from the table; the callers keep the result in function-local
    // statics, so this runs once per font.
    juce::Typeface::Ptr createTypeface (Id id)
    {
        const auto& entry = EmbeddedResources::get (id);
        return juce::Typeface::createSystemTypefaceFor (entry.data, (size_t) entry.size);
    }
}

const std::array<EmbeddedResources::Entry, EmbeddedResources::numResources>& EmbeddedResources::index()
{
    // Rows must stay in Id order, because get indexes by the enum's value; a row out of place
    // would return another resource's bytes.
    static const std::array<Entry, numResources> entries {{
        { Id::backgroundImage,   "backgroundImage",   bin::backgroundImage_png,   bin::backgroundImage_pngSize,   1 },
        { Id::knobLargeStrip,    "knobLargeStrip",    bin::knobLargeStrip_png,    bin::knobLargeStrip_pngSize,    256 },
        { Id::knobSmallStrip,    "knobSmallStrip",    bin::knobSmallStrip_png,    bin::knobSmallStrip_pngSize,    128 },
        { Id::ledLevelStrip,     "ledLevelStrip",     bin::ledLevelStrip_png,     bin::ledLevelStrip_pngSize,     17 },
        { Id::ledReductionStrip, "ledReductionStrip", bin::ledReductionStrip_png, bin::ledReductionStrip_pngSize, 17 },
        { Id::makerWordmark,     "makerWordmark",     bin::makerWordmark_png,     bin::makerWordmark_pngSize,     1 },
        { Id::logoSvg,           "logoSvg",           bin::logo_svg,              bin::logo_svgSize,              1 },
        { Id::iconFont,          "iconFont",          bin::FontAwesome_ttf,       bin::FontAwesome_ttfSize,       1 },
        { Id::textFontRegular,   "textFontRegular",   bin::PTSansRegular_ttf,     bin::PTSansRegular_ttfSize,     1 },
        { Id::textFontBold,      "textFontBold",      bin::PTSansBold_ttf,        bin::PTSansBold_ttfSize,        1 },
    }};

    return entries;
}

const EmbeddedResources::Entry& EmbeddedResources::get (Id id)
{
    // No bounds check: each of the ten Id values lies in 0..numResources-1.
    return index()[(size_t) id];
}

juce::Image EmbeddedResources::image (Id id)
{
    // Every Id is listed here, so a new one must be sorted into one branch. The SVG and the fonts
    // return an invalid Image instead of reaching the image decoder.
    switch (id)
    {
        case Id::logoSvg:
        case Id::iconFont:
        case Id::textFontRegular:
        case Id::textFontBold:
            return {};

        case Id::backgroundImage:
        case Id::knobLargeStrip:
        case Id::knobSmallStrip:
        case Id::ledLevelStrip:
        case Id::ledReductionStrip:
        case Id::makerWordmark:
            break;
    }

    const auto& entry = get (id);
    return juce::ImageCache::getFromMemory (entry.data, entry.size);
}

std::unique_ptr<juce::Drawable> EmbeddedResources::createLogo()
{
    const auto& entry = get (Id::logoSvg);
    // A new Drawable is parsed on each call, and the caller owns it.
    return juce::Drawable::createFromImageData (entry.data, (size_t) entry.size);
}

juce::Typeface::Ptr EmbeddedResources::iconTypeface()
{
    static const juce::Typeface::Ptr typeface = createTypeface (Id::iconFont);
    return typeface;
}

juce::Typeface::Ptr EmbeddedResources::textTypefaceRegular()
{
    static const juce::Typeface::Ptr typeface = createTypeface (Id::textFontRegular);
    return typeface;
}

juce::Typeface::Ptr EmbeddedResources::textTypefaceBold()
{
    static const juce::Typeface::Ptr typeface = createTypeface (Id::textFontBold);
    return typeface;
}

int EmbeddedResources::frameIndex (int frames, double proportion)
{
    // Not clamped, so the caller keeps proportion in 0..1. With 17 frames, 0.5 gives 16 * 0.5 = 8,
    // 0.99 gives 15.84, truncated to 15, and only exactly 1.0 reaches the last frame, 16.
    return (int) ((float) (frames - 1) * (float) proportion);
}

juce::Rectangle<int> EmbeddedResources::frameBounds (const juce::Image& strip, int frames, int frame)
{
    // Integer division: a strip 4352 pixels high with 256 frames gives 17-pixel frames. Leftover
    // rows at the bottom are never shown, and frames must not be zero.
    const auto height = strip.getHeight() / frames;
    return { 0, frame * height, strip.getWidth(), height };
}
