// lustrine-artwork: draws the editor's images and writes them as PNG (full colour, before
// palette reduction) and the logo as SVG, plus an optional contact sheet of the whole panel.
//
//   lustrine-artwork --fonts <dir with PTSans-Regular.ttf, PTSans-Bold.ttf> --out <dir>
//                    [--contact-sheet <file.png>]
//
// tools/artwork/regenerate.sh runs it and reduces the PNGs to indexed colour for resources/.

#include "ArtworkStyle.h"
#include "ContactSheet.h"
#include "KnobPainter.h"
#include "LedPainter.h"
#include "MakerMarkPainter.h"
#include "PanelPainter.h"

#include <iostream>

namespace
{
    // Builds the typeface from the font file's bytes rather than looking the face up by name, and
    // returns null when the file cannot be read, which main checks before any painting starts.
    juce::Typeface::Ptr loadTypeface (const juce::File& file)
    {
        juce::MemoryBlock data;

        if (! file.loadFileAsData (data))
            return nullptr;

        return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    }

    bool writePng (const juce::Image& image, const juce::File& file)
    {
        // JUCE's FileOutputStream appends to a file that already exists, so the old PNG is deleted
        // first; otherwise the new image would land after the old bytes.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        // Gives false if the file could not be opened or the encoder failed; main reports either
        // case the same way.
        return out.openedOk() && png.writeImageToStream (image, out);
    }

    // Returns the word after the first occurrence of the flag, or an empty string when the flag is
    // absent or is the last argument; main treats an empty value as missing.
    juce::String argument (const juce::StringArray& args, const juce::String& name)
    {
        const auto i = args.indexOf (name);
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : juce::String();
    }
}

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;   // image and font classes need JUCE's singletons
    juce::StringArray args;

    // Starts at 1 to skip the program's own path.
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    const auto fontDir = argument (args, "--fonts");
    const auto outDir = argument (args, "--out");
    const auto sheetPath = argument (args, "--contact-sheet");

    if (fontDir.isEmpty() || outDir.isEmpty())
    {
        std::cerr << "usage: lustrine-artwork --fonts <dir> --out <dir> [--contact-sheet <file.png>]\n";
        return 2;
    }

    // Every path from the command line is resolved against the working directory; getChildFile
    // keeps an absolute path as it is.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // The braces fill Fonts in member order, regular then bold, so the file names must stay in
    // that order.
    const ArtworkStyle::Fonts fonts { loadTypeface (cwd.getChildFile (fontDir).getChildFile ("PTSans-Regular.ttf")),
                                      loadTypeface (cwd.getChildFile (fontDir).getChildFile ("PTSans-Bold.ttf")) };

    if (fonts.regular == nullptr || fonts.bold == nullptr)
    {
        std::cerr << "cannot load PTSans-Regular.ttf and PTSans-Bold.ttf from " << fontDir << "\n";
        return 1;
    }

    const auto out = cwd.getChildFile (outDir);
    // The result is not checked here; a folder that cannot be made shows up as a write failure in
    // the loop below.
    out.createDirectory();

    // The drawn images are kept in one Artwork so the contact sheet composites the same pixels
    // that are written out, without painting them again.
    ContactSheet::Artwork art;
    art.background = PanelPainter::drawBackground (fonts);
    art.knobLarge = KnobPainter::drawStrip (KnobPainter::Size::large);
    art.knobSmall = KnobPainter::drawStrip (KnobPainter::Size::small);
    art.ledLevel = LedPainter::drawStrip (LedPainter::Kind::level);
    art.ledReduction = LedPainter::drawStrip (LedPainter::Kind::reduction);
    art.logo = MakerMarkPainter::logoPath (fonts);

    // The wordmark is written but not stored in art, since Artwork has no place for it and the
    // contact sheet does not draw it.
    const std::pair<const char*, juce::Image> images[] = {
        { "backgroundImage.png", art.background },
        { "knobLargeStrip.png", art.knobLarge },
        { "knobSmallStrip.png", art.knobSmall },
        { "ledLevelStrip.png", art.ledLevel },
        { "ledReductionStrip.png", art.ledReduction },
        { "makerWordmark.png", MakerMarkPainter::drawWordmark (fonts) },
    };

    // Stops at the first file that fails; files already written stay in the folder.
    for (const auto& [name, image] : images)
    {
        if (! writePng (image, out.getChildFile (name)))
        {
            std::cerr << "cannot write " << name << "\n";
            return 1;
        }
    }

    const auto svg = out.getChildFile ("logo.svg");

    // No Unicode conversion and no byte-order mark, and "\n" line endings, so the SVG comes out
    // the same on every platform.
    if (! svg.replaceWithText (MakerMarkPainter::logoSvg (fonts), false, false, "\n"))
    {
        std::cerr << "cannot write logo.svg\n";
        return 1;
    }

    if (sheetPath.isNotEmpty())
    {
        const auto sheet = cwd.getChildFile (sheetPath);
        // The sheet may be asked for in a folder that does not exist yet.
        sheet.getParentDirectory().createDirectory();

        if (! writePng (ContactSheet::draw (art), sheet))
        {
            std::cerr << "cannot write " << sheetPath << "\n";
            return 1;
        }

        std::cout << "contact sheet: " << sheet.getFullPathName() << "\n";
    }

    return 0;
}
