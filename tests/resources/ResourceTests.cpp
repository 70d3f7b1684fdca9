// Tests of the compiled-in images, logo and fonts.

#include "resources/EmbeddedResources.h"

#include "ArtworkStyle.h"
#include "KnobPainter.h"
#include "LedPainter.h"
#include "MakerMarkPainter.h"
#include "PanelPainter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

namespace
{
    using Id = EmbeddedResources::Id;

    //==============================================================================
    // Pixel measurements

    /** Bytes 24 and 25 of a PNG: bit depth and colour type (3 = indexed, 6 = RGBA). */
    std::pair<int, int> pngDepthAndColourType (const EmbeddedResources::Entry& entry)
    {
        // The PNG standard puts the IHDR chunk right after the 8-byte signature; its length, type,
        // width and height take bytes 8 to 23, so the entry must hold at least 26 bytes.
        const auto* bytes = reinterpret_cast<const juce::uint8*> (entry.data);
        return { bytes[24], bytes[25] };
    }

    bool pngHasChunk (const EmbeddedResources::Entry& entry, const char* type)
    {
        const auto* bytes = reinterpret_cast<const juce::uint8*> (entry.data);

        // Walks the chunks after the signature: each one is a 4-byte big-endian length, a 4-byte
        // type, the data and a 4-byte CRC, hence the step of 12 plus length, e.g. a 13-byte IHDR
        // at 8 moves pos to 33. The loop ends once fewer than 8 bytes remain for a length and
        // type.
        for (int pos = 8; pos + 8 <= entry.size;)
        {
            const auto length = (int) juce::ByteOrder::bigEndianInt (bytes + pos);

            // Returns on the first chunk of that type, wherever it sits in the file.
            if (std::memcmp (bytes + pos + 4, type, 4) == 0)
                return true;

            pos += 12 + length;
        }

        return false;
    }

    juce::Image frameOf (const juce::Image& strip, int frames, int frame)
    {
        // Uses the same frameBounds the format test checks against the expected last frame, so
        // frame slicing here agrees with that table.
        return strip.getClippedImage (EmbeddedResources::frameBounds (strip, frames, frame));
    }

    /** Direction of the knob's marker (pointer line or dimple) in degrees clockwise from straight
        up: the darkness-weighted centre of the dark pixels on the cream cap. */
    double markerDegrees (const juce::Image& frame, juce::Point<float> centre, float capRadius)
    {
        // sx and sy sum weight times offset from the centre, and sw sums the weights; only the
        // direction of (sx, sy) matters, so the sums are never divided.
        double sx = 0, sy = 0, sw = 0;

        for (int y = 0; y < frame.getHeight(); ++y)
            for (int x = 0; x < frame.getWidth(); ++x)
            {
                // Offsets run from the knob centre to each pixel's centre, hence the half-pixel
                // shift.
                const auto dx = (float) x + 0.5f - centre.x, dy = (float) y + 0.5f - centre.y;
                const auto distance = std::hypot (dx, dy);

                // Only a ring from a quarter to nine-tenths of the cap radius is searched, keeping
                // out both the middle of the cap and its rim.
                if (distance < capRadius * 0.25f || distance > capRadius * 0.9f)
                    continue;

                const auto c = frame.getPixelAt (x, y);
                // Pixels brighter than 110 of 255 weigh nothing; darker ones weigh more the darker
                // they are, e.g. brightness 0.2 gives 110 - 51 = 59.
                const auto weight = juce::jmax (0.0f, 110.0f - 255.0f * c.getPerceivedBrightness());
                sx += weight * dx;
                sy += weight * dy;
                sw += weight;
            }

        // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
        // void.
        EXPECT_GT (sw, 0.0) << "no marker found";
        // Screen y grows downward, so atan2 (sx, -sy) measures clockwise from up: a marker
        // straight up gives 0, right gives 90, down gives 180, and down-left, seven-thirty, gives
        // -135.
        return juce::radiansToDegrees (std::atan2 (sx, -sy));
    }

    /** LEDs lit in one frame, counted from the top of the column. */
    std::vector<bool> litLeds (const juce::Image& frame)
    {
        std::vector<bool> lit;

        for (int led = 0; led < ArtworkStyle::ledCount; ++led)
        {
            // With a pitch of p, LED 0 centres on row p / 2 and LED 2 on row 5p / 2.
            const auto cy = ArtworkStyle::ledPitch / 2 + led * ArtworkStyle::ledPitch;
            float brightest = 0.0f;

            // A 3-by-2 patch around columns 11 and 12, the middle of the 24-pixel strip, is
            // scanned; the strongest channel is kept so any lit colour, red included, can pass the
            // threshold.
            for (int y = cy - 1; y <= cy + 1; ++y)
                for (int x = 11; x <= 12; ++x)
                {
                    const auto c = frame.getPixelAt (x, y);
                    brightest = juce::jmax (brightest, (float) juce::jmax (c.getRed(), c.getGreen(), c.getBlue()));
                }

            // One entry per LED, top first, true when the brightest sample exceeds 170 of 255.
            lit.push_back (brightest > 170.0f);
        }

        return lit;
    }

    struct Difference
    {
        double meanAbsolute = 0;   // per channel, premultiplied, 0..255
        double farOffShare = 0;    // share of pixels with a channel more than 40 off
    };

    // Only a's size drives the loops, so b must be at least as large; callers assert equal bounds
    // first.
    Difference compareImages (const juce::Image& a, const juce::Image& b)
    {
        const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
        double sum = 0;
        int64_t farOff = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto ca = pa.getPixelColour (x, y).getPixelARGB(), cb = pb.getPixelColour (x, y).getPixelARGB();
                const int da[] = { std::abs (ca.getAlpha() - cb.getAlpha()), std::abs (ca.getRed() - cb.getRed()),
                                   std::abs (ca.getGreen() - cb.getGreen()), std::abs (ca.getBlue() - cb.getBlue()) };
                sum += da[0] + da[1] + da[2] + da[3];
                // A pixel is far off when any single channel differs by more than 40, e.g. blue 41
                // off with the other channels exact.
                farOff += *std::max_element (std::begin (da), std::end (da)) > 40 ? 1 : 0;
            }

        const auto pixels = (double) a.getWidth() * a.getHeight();
        // The mean divides by four channels per pixel, e.g. a 10 by 10 image with total difference
        // 800 gives 800 / 400 = 2.
        return { sum / (pixels * 4.0), (double) farOff / pixels };
    }

    // Paints with the embedded typefaces, so fresh renderings do not depend on the fonts installed
    // on the host.
    ArtworkStyle::Fonts embeddedTextFonts()
    {
        return { EmbeddedResources::textTypefaceRegular(), EmbeddedResources::textTypefaceBold() };
    }

    // Test names in the instantiations below come from the resource table's entry names.
    std::string nameOf (Id id) { return EmbeddedResources::get (id).name; }

    // Serialises the glyph outline to text so glyphs can be compared for equality, including
    // against the fallback outline.
    juce::String glyphOutline (const juce::Typeface::Ptr& typeface, juce::juce_wchar character)
    {
        juce::Path path;
        typeface->getOutlineForGlyph ((int) character, path);
        return path.toString();
    }
}

//==============================================================================
struct StripCase
{
    // The expected full image size, frame count and last-frame size, and whether the PNG should
    // carry transparency.
    Id id;
    int width, height, frames, frameWidth, frameHeight;
    bool transparent;
};

class ImageFormat : public testing::TestWithParam<StripCase> {};

TEST_P (ImageFormat, SizeFramesAndPngTypeMatchTheTable)
{
    const auto& c = GetParam();
    const auto& entry = EmbeddedResources::get (c.id);
    const auto image = EmbeddedResources::image (c.id);

    // ASSERT ends the case so the size checks never run on an image that failed to decode.
    ASSERT_TRUE (image.isValid()) << entry.name;
    EXPECT_EQ (image.getWidth(), c.width);
    EXPECT_EQ (image.getHeight(), c.height);
    EXPECT_EQ (entry.frames, c.frames);
    // Frames stack vertically and must divide the height evenly, e.g. 30208 / 256 = 118 rows per
    // large knob frame.
    EXPECT_EQ (image.getHeight() % entry.frames, 0);
    // The last frame is the bottom slice, e.g. for the large knob strip it starts at y = 30208 -
    // 118 = 30090.
    EXPECT_EQ (EmbeddedResources::frameBounds (image, entry.frames, entry.frames - 1),
               juce::Rectangle<int> (0, c.height - c.frameHeight, c.frameWidth, c.frameHeight));

    const auto [depth, colourType] = pngDepthAndColourType (entry);
    EXPECT_EQ (depth, 8);
    // Every image but the wordmark is palette-indexed, type 3; the wordmark is full RGBA, type 6.
    EXPECT_EQ (colourType, c.id == Id::makerWordmark ? 6 : 3);
    // Indexed images keep their transparency in a tRNS chunk; an RGBA image has its own alpha and
    // is expected to carry none, hence the colourType == 3 term.
    EXPECT_EQ (pngHasChunk (entry, "tRNS"), c.transparent && colourType == 3);
}

INSTANTIATE_TEST_SUITE_P (Resources, ImageFormat, testing::Values (
    StripCase { Id::backgroundImage,   1960, 592,   1,   1960, 592, false },
    StripCase { Id::knobLargeStrip,    116,  30208, 256, 116,  118, true },
    StripCase { Id::knobSmallStrip,    88,   11520, 128, 88,   90,  true },
    StripCase { Id::ledLevelStrip,     24,   5440,  17,  24,   320, true },
    StripCase { Id::ledReductionStrip, 24,   5440,  17,  24,   320, true },
    StripCase { Id::makerWordmark,     165,  32,    1,   165,  32,  true }),
    [] (const auto& p) { return nameOf (p.param.id); });

TEST (ImageCache, EveryUserSharesOneDecodedCopy)
{
    // Equal pixel-data pointers from two calls show both share one decoded image; asking for the
    // icon font as an image must yield an invalid image instead.
    EXPECT_EQ (EmbeddedResources::knobLargeStrip().getPixelData(), EmbeddedResources::knobLargeStrip().getPixelData());
    EXPECT_FALSE (EmbeddedResources::image (Id::iconFont).isValid());
}

//==============================================================================
// Frame arithmetic: a slider value snapped to the single-precision interval 1 / (frames - 1).

struct FrameCase { int frames, step, expectedFrame; };

class FrameArithmetic : public testing::TestWithParam<FrameCase> {};

TEST_P (FrameArithmetic, PicksTheFrameOfTheSnappedValue)
{
    const auto& c = GetParam();
    // Sixteenths are exact in both precisions, so the 17-frame cases use 1/16 directly; other
    // counts round the interval through float, as the slider does, before widening it.
    const auto interval = c.frames == 17 ? 1.0 / 16.0 : (double) (1.0f / (float) (c.frames - 1));
    EXPECT_EQ (EmbeddedResources::frameIndex (c.frames, c.step * interval), c.expectedFrame);
}

// Cases are named like frames128_step9 from the frame count and step.
INSTANTIATE_TEST_SUITE_P (Resources, FrameArithmetic, testing::Values (
    FrameCase { 256, 0, 0 }, FrameCase { 256, 128, 128 }, FrameCase { 256, 77, 77 }, FrameCase { 256, 255, 255 },
    FrameCase { 128, 0, 0 }, FrameCase { 128, 64, 64 }, FrameCase { 128, 127, 127 },
    FrameCase { 128, 9, 8 }, FrameCase { 128, 104, 103 },     // interval held in single precision rounds down
    FrameCase { 17, 0, 0 }, FrameCase { 17, 8, 8 }, FrameCase { 17, 16, 16 }),
    [] (const auto& p) { return "frames" + std::to_string (p.param.frames) + "_step" + std::to_string (p.param.step); });

//==============================================================================
// Knob frames, measured: the marker sweeps 270 degrees clockwise from seven-thirty.

struct KnobCase { Id id; double proportion; double expectedDegrees; };

class KnobFrames : public testing::TestWithParam<KnobCase> {};

TEST_P (KnobFrames, MarkerPointsAtTheFramesAngle)
{
    const auto& c = GetParam();
    const auto large = c.id == Id::knobLargeStrip;
    const auto frames = EmbeddedResources::get (c.id).frames;
    // The proportion is turned into a frame with frameIndex, so the middle large-knob case, 128 /
    // 255, lands on frame 128.
    const auto frame = frameOf (EmbeddedResources::image (c.id), frames, EmbeddedResources::frameIndex (frames, c.proportion));

    const juce::Point<float> centre = large ? juce::Point<float> (ArtworkStyle::largeKnobCentreX, ArtworkStyle::largeKnobCentreY)
                                            : juce::Point<float> (ArtworkStyle::smallKnobCentreX, ArtworkStyle::smallKnobCentreY);
    // The cap is taken as 80% of the knob radius, so the sampled ring runs from 0.2 to 0.72 of the
    // knob radius.
    const auto capRadius = 0.8f * (large ? ArtworkStyle::largeKnobRadius : ArtworkStyle::smallKnobRadius);

    EXPECT_NEAR (markerDegrees (frame, centre, capRadius), c.expectedDegrees, 2.5);
}

// Expected angles follow -135 + 270 * frame / (frames - 1): frame 128 of 256 gives 270 * 128 / 255
// - 135 = 0.53, and frame 64 of 128 gives 1.06.
INSTANTIATE_TEST_SUITE_P (Resources, KnobFrames, testing::Values (
    KnobCase { Id::knobLargeStrip, 0.0,           -135.0 },
    KnobCase { Id::knobLargeStrip, 128.0 / 255.0, 0.5 },        // frame 128: straight up
    KnobCase { Id::knobLargeStrip, 1.0,           135.0 },
    KnobCase { Id::knobSmallStrip, 0.0,           -135.0 },
    KnobCase { Id::knobSmallStrip, 64.0 / 127.0,  1.1 },        // frame 64
    KnobCase { Id::knobSmallStrip, 1.0,           135.0 }),
    [] (const auto& p) { return nameOf (p.param.id) + "_frame" + std::to_string (EmbeddedResources::frameIndex (EmbeddedResources::get (p.param.id).frames, p.param.proportion)); });

//==============================================================================
// LED frames, measured: level strips light from the bottom, reduction strips go dark from the bottom.

struct LedCase { Id id; int frame; int lit; };

class LedFrames : public testing::TestWithParam<LedCase> {};

TEST_P (LedFrames, LightTheRightLeds)
{
    const auto& c = GetParam();
    // Both LED strips hold 17 frames, as in the format table.
    const auto lit = litLeds (frameOf (EmbeddedResources::image (c.id), 17, c.frame));
    const auto litFromBottom = c.id == Id::ledLevelStrip;

    for (int led = 0; led < ArtworkStyle::ledCount; ++led)
    {
        const auto fromBottom = ArtworkStyle::ledCount - 1 - led;
        // Level cases count lit LEDs up from the bottom, reduction cases down from the top, e.g.
        // reduction frame 8 expects the top eight on and the rest off.
        const auto expected = litFromBottom ? fromBottom < c.lit : led < c.lit;
        EXPECT_EQ (lit[(size_t) led], expected) << "LED " << led << " from the top, frame " << c.frame;
    }
}

INSTANTIATE_TEST_SUITE_P (Resources, LedFrames, testing::Values (
    LedCase { Id::ledLevelStrip, 0, 0 }, LedCase { Id::ledLevelStrip, 8, 8 }, LedCase { Id::ledLevelStrip, 16, 16 },
    LedCase { Id::ledReductionStrip, 0, 16 }, LedCase { Id::ledReductionStrip, 8, 8 }, LedCase { Id::ledReductionStrip, 16, 0 }),
    [] (const auto& p) { return nameOf (p.param.id) + "_frame" + std::to_string (p.param.frame); });

TEST (LedFrames, LevelColumnIsRedAmberThenWhiteFromTheTop)
{
    // The fullest frame of each strip: level frame 16 and reduction frame 0 both light the most
    // LEDs in the cases above.
    const auto all = frameOf (EmbeddedResources::ledLevelStrip(), 17, 16);
    const auto reduction = frameOf (EmbeddedResources::ledReductionStrip(), 17, 0);

    for (int led = 0; led < ArtworkStyle::ledCount; ++led)
    {
        // Sample the lens ring, where the colour is saturated, not the white-hot core.
        const auto y = ArtworkStyle::ledPitch / 2 + led * ArtworkStyle::ledPitch;
        const auto level = all.getPixelAt (12 + 4, y), red = reduction.getPixelAt (12 + 4, y);
        const auto hue = level.getHue() * 360.0f;

        // The top LED must be red, within 15 degrees of 0 on either side of the hue wrap; the next
        // two amber near 37 degrees; the rest near-white, judged by low saturation because white
        // has no meaningful hue.
        if (led == 0)
            EXPECT_TRUE (hue < 15.0f || hue > 345.0f) << "hue " << hue;
        else if (led < 3)
            EXPECT_NEAR (hue, 37.0f, 12.0f);
        else
            EXPECT_LT (level.getSaturation(), 0.25f) << "LED " << led;

        // Every LED of the reduction strip must be red.
        EXPECT_TRUE (red.getHue() * 360.0f < 15.0f || red.getHue() * 360.0f > 345.0f) << "reduction LED " << led;
    }
}

//==============================================================================
// The committed images are what the painters draw, up to the palette reduction.

struct PaintedCase { Id id; std::function<juce::Image()> paint; };

class CommittedArtwork : public testing::TestWithParam<PaintedCase> {};

TEST_P (CommittedArtwork, MatchesAFreshRendering)
{
    const auto& c = GetParam();
    // Both sides are converted to ARGB so an indexed PNG and a freshly painted image compare in
    // one pixel format.
    const auto committed = EmbeddedResources::image (c.id).convertedToFormat (juce::Image::ARGB);
    const auto fresh = c.paint().convertedToFormat (juce::Image::ARGB);

    // ASSERT, because compareImages reads the second image at the first one's size.
    ASSERT_EQ (committed.getBounds(), fresh.getBounds());
    const auto d = compareImages (committed, fresh);
    // A mean under 1 of 255 per channel and fewer than 5 far-off pixels in 10,000 leave room for
    // the palette reduction but catch changed artwork.
    EXPECT_LT (d.meanAbsolute, 1.0) << EmbeddedResources::get (c.id).name << ": regenerate with tools/artwork/regenerate.sh";
    EXPECT_LT (d.farOffShare, 0.0005) << EmbeddedResources::get (c.id).name << ": regenerate with tools/artwork/regenerate.sh";
}

INSTANTIATE_TEST_SUITE_P (Resources, CommittedArtwork, testing::Values (
    PaintedCase { Id::backgroundImage,   [] { return PanelPainter::drawBackground (embeddedTextFonts()); } },
    PaintedCase { Id::knobLargeStrip,    [] { return KnobPainter::drawStrip (KnobPainter::Size::large); } },
    PaintedCase { Id::knobSmallStrip,    [] { return KnobPainter::drawStrip (KnobPainter::Size::small); } },
    PaintedCase { Id::ledLevelStrip,     [] { return LedPainter::drawStrip (LedPainter::Kind::level); } },
    PaintedCase { Id::ledReductionStrip, [] { return LedPainter::drawStrip (LedPainter::Kind::reduction); } },
    PaintedCase { Id::makerWordmark,     [] { return MakerMarkPainter::drawWordmark (embeddedTextFonts()); } }),
    [] (const auto& p) { return nameOf (p.param.id); });

TEST (CommittedArtwork, LogoIsTheGeneratedSvgFilledBlackOnly)
{
    const auto& entry = EmbeddedResources::get (Id::logoSvg);
    // The committed SVG must equal, as text, what the painter generates now, so a change to the
    // generator needs a new committed file.
    const auto svg = juce::String::fromUTF8 (entry.data, entry.size);
    EXPECT_EQ (svg, MakerMarkPainter::logoSvg (embeddedTextFonts()));

    const auto xml = juce::parseXML (svg);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("viewBox"), "0 0 722.30582 134.12806");
    EXPECT_EQ (xml->getStringAttribute ("width"), "203.85075mm");
    EXPECT_EQ (xml->getStringAttribute ("height"), "37.85392mm");

    int paths = 0;
    // Every path must be filled pure black, the colour that the recolouring below swaps out.
    for (auto* path : xml->getChildWithTagNameIterator ("path"))
    {
        EXPECT_EQ (path->getStringAttribute ("fill"), "#000000");
        ++paths;
    }
    EXPECT_GT (paths, 0);

    auto logo = EmbeddedResources::createLogo();
    ASSERT_NE (logo, nullptr);
    // replaceColour returns true only if some black was found, so this shows the logo really takes
    // the text colour.
    EXPECT_TRUE (logo->replaceColour (juce::Colours::black, ArtworkStyle::textColour));
    const auto bounds = logo->getDrawableBounds();
    // The drawable's aspect must stay within 0.6 of the viewBox's, 722.31 / 134.13, about 5.39.
    EXPECT_NEAR (bounds.getWidth() / bounds.getHeight(), 722.30582 / 134.12806, 0.6);
}

//==============================================================================
// Fonts

TEST (Fonts, IconFontHasThePresetBarAndNewsfeedGlyphs)
{
    const auto icons = EmbeddedResources::iconTypeface();
    ASSERT_NE (icons, nullptr);
    EXPECT_EQ (icons->getName(), "FontAwesome");

    // A character the font lacks draws its fallback outline; every icon must have its own.
    const auto missing = glyphOutline (icons, 0xfffe);
    juce::StringArray seen;

    // Each icon must draw a non-empty outline that differs from the fallback and from every other
    // icon, so two code points mapping to one glyph also fail.
    for (const juce::juce_wchar icon : { 0xf0d9, 0xf0da, 0xf0c7, 0xf00d, 0xf074, 0xf01e, 0xf0a2 })
    {
        const auto outline = glyphOutline (icons, icon);
        EXPECT_TRUE (outline.isNotEmpty()) << std::hex << (int) icon;
        EXPECT_NE (outline, missing) << std::hex << (int) icon;
        EXPECT_FALSE (seen.contains (outline)) << std::hex << (int) icon;
        seen.add (outline);
    }
}

struct TextFaceCase { Id id; const char* style; };

class TextFaces : public testing::TestWithParam<TextFaceCase> {};

TEST_P (TextFaces, RenderLatinText)
{
    const auto& c = GetParam();
    const auto typeface = c.id == Id::textFontBold ? EmbeddedResources::textTypefaceBold() : EmbeddedResources::textTypefaceRegular();
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "PT Sans");
    EXPECT_EQ (typeface->getStyle(), c.style);

    // Same fallback check as for the icon font, over upper and lower case letters, digits and the
    // characters %, . and -.
    const auto missing = glyphOutline (typeface, 0xfffe);
    const juce::String latin ("AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz0123456789%.-");

    for (auto ch : latin)
        EXPECT_NE (glyphOutline (typeface, ch), missing) << (char) ch;

    // White text on a cleared single-channel image; counting pixels above half alpha shows the
    // face actually rasterises, not only that it has outlines.
    juce::Image image (juce::Image::SingleChannel, 200, 40, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (typeface).withHeight (24.0f));
        g.drawText ("Lustrine HQ", image.getBounds(), juce::Justification::centred);
    }

    int ink = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ink += image.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;

    EXPECT_GT (ink, 300);
}

INSTANTIATE_TEST_SUITE_P (Resources, TextFaces, testing::Values (
    TextFaceCase { Id::textFontRegular, "Regular" },
    TextFaceCase { Id::textFontBold, "Bold" }),
    [] (const auto& p) { return nameOf (p.param.id); });

TEST (Fonts, EachTypefaceIsCreatedOncePerProcessEvenUnderRacingThreads)
{
    // Eight threads ask for the bold face at once, each storing the raw pointer it got.
    std::vector<juce::Typeface*> seen (8);
    std::vector<std::thread> threads;

    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&seen, i] { seen[i] = EmbeddedResources::textTypefaceBold().get(); });

    for (auto& t : threads)
        t.join();

    for (auto* typeface : seen)
        EXPECT_EQ (typeface, EmbeddedResources::textTypefaceBold().get());

    // The icon typeface must likewise come back as the same object on repeated calls.
    EXPECT_EQ (EmbeddedResources::iconTypeface().get(), EmbeddedResources::iconTypeface().get());
}

//==============================================================================
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;   // the image cache runs on JUCE's timer
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
