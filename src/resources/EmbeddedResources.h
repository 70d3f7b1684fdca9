#pragma once

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The images, the logo and the fonts compiled into the plug-in, with a small index of their
    names, sizes and film-strip frame counts.

    Images come through juce::ImageCache, so every editor in the process shares one decoded copy.
    Each typeface is created once per process, on first use, from a function-local static (whose
    initialisation is thread-safe) and released at exit.
*/
class EmbeddedResources
{
public:
    enum class Id
    {
        backgroundImage,
        knobLargeStrip,
        knobSmallStrip,
        ledLevelStrip,
        ledReductionStrip,
        makerWordmark,
        logoSvg,
        iconFont,
        textFontRegular,
        textFontBold
    };

    struct Entry
    {
        Id id;
        const char* name;   // the resource's name, as in the enum
        const char* data;
        int size;           // bytes
        int frames;         // film strips: frames stacked vertically; 1 for everything else
    };

    static constexpr int numResources = 10;

    /** Every resource, in the order of `Id`. */
    static const std::array<Entry, numResources>& index();
    static const Entry& get (Id id);

    //==============================================================================
    /** A decoded image (or film strip) from the shared image cache; invalid for the logo and fonts. */
    static juce::Image image (Id id);

    static juce::Image backgroundImage()   { return image (Id::backgroundImage); }
    static juce::Image knobLargeStrip()    { return image (Id::knobLargeStrip); }
    static juce::Image knobSmallStrip()    { return image (Id::knobSmallStrip); }
    static juce::Image ledLevelStrip()     { return image (Id::ledLevelStrip); }
    static juce::Image ledReductionStrip() { return image (Id::ledReductionStrip); }
    static juce::Image makerWordmark()     { return image (Id::makerWordmark); }

    /** The maker's logo, built from the SVG; its paths are filled with black. */
    static std::unique_ptr<juce::Drawable> createLogo();

    //==============================================================================
    static juce::Typeface::Ptr iconTypeface();
    static juce::Typeface::Ptr textTypefaceRegular();
    static juce::Typeface::Ptr textTypefaceBold();

    static juce::Font iconFont (float height)        { return juce::Font (iconTypeface()).withHeight (height); }
    static juce::Font textFontRegular (float height) { return juce::Font (textTypefaceRegular()).withHeight (height); }
    static juce::Font textFontBold (float height)    { return juce::Font (textTypefaceBold()).withHeight (height); }

    //==============================================================================
    /** The frame a film strip shows for a position in 0..1: (int) ((frames - 1) * proportion),
        computed in single precision and truncated, as the knobs and meters do. */
    static int frameIndex (int frames, double proportion);

    /** Pixels of one frame of a vertical strip; the frame height is the image height / frames. */
    static juce::Rectangle<int> frameBounds (const juce::Image& strip, int frames, int frame);
};
