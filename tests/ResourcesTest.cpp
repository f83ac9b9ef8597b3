/*
 * Compares the resources compiled into the binary with the files on disk, then hands the same
 * bytes to the framework as images, drawings and fonts. One table lists what is embedded, and the
 * four tests share it: the first walks it from end to end, the others pick entries by fixed
 * position. The table's order therefore has to match both the embedded list and those positions.
 */
#include <BinaryData.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
struct Resource
{
    // Not owned. Copying a Resource, as the loops over braced lists do, copies the pointer and
    // leaves the bytes where they are.
    const char* data;
    int size;
    // The name on disk. The identifier can't stand in for it, because it loses hyphens and
    // brackets and turns spaces into underscores.
    const char* fileName;
};

// Logos sit at 0 and 1, icons at 2 and 3, fonts at 4 and 5. An entry added in the middle shifts
// the positions used by the later tests.
const Resource resources[] = {
    {BinaryData::Orrisby_Logo_Vector_with_gradient_transparency_black_version_svg,
     BinaryData::Orrisby_Logo_Vector_with_gradient_transparency_black_version_svgSize,
     "Orrisby Logo Vector with gradient transparency (black version).svg"},
    {BinaryData::Orrisby_Logo_Vector_with_gradient_transparency_white_version_svg,
     BinaryData::Orrisby_Logo_Vector_with_gradient_transparency_white_version_svgSize,
     "Orrisby Logo Vector with gradient transparency (white version).svg"},
    {BinaryData::Moon_Logo_png, BinaryData::Moon_Logo_pngSize, "Moon_Logo.png"},
    {BinaryData::Sun_Logo_png, BinaryData::Sun_Logo_pngSize, "Sun_Logo.png"},
    {BinaryData::RobotoMedium_ttf, BinaryData::RobotoMedium_ttfSize, "Roboto-Medium.ttf"},
    {BinaryData::BebasNeue_Bold_otf, BinaryData::BebasNeue_Bold_otfSize, "BebasNeue Bold.otf"},
};
} // namespace

TEST (ResourcesTest, EveryFileIsCompiledInWholeAndInOrder)
{
    // Has to stop the test here, since the loop would otherwise index past the six rows of the
    // table.
    ASSERT_EQ (BinaryData::namedResourceListSize, 6);

    const auto folder = juce::File (VANTREL_RESOURCES_DIR);

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto& resource = resources[i];
        SCOPED_TRACE (resource.fileName);

        EXPECT_STREQ (BinaryData::originalFilenames[i], resource.fileName);

        juce::MemoryBlock onDisk;
        ASSERT_TRUE (folder.getChildFile (resource.fileName).loadFileAsData (onDisk));
        // Has to stop on a mismatch: memcmp takes the size on disk and would run past the end of a
        // shorter embedded copy.
        ASSERT_EQ (static_cast<size_t> (resource.size), onDisk.getSize());
        EXPECT_EQ (std::memcmp (resource.data, onDisk.getData(), onDisk.getSize()), 0);
    }

    // The loop still passes when the font is swapped both on disk and in the binary; the fixed
    // size notices that.
    EXPECT_EQ (BinaryData::BebasNeue_Bold_otfSize, 101772) << "the Bebas Neue Bold release";
}

TEST (ResourcesTest, IconsDecodeTo175SquareWithTransparentCornersAndAreCached)
{
    for (const auto& icon : {resources[2], resources[3]})
    {
        SCOPED_TRACE (icon.fileName);
        const auto image = juce::ImageCache::getFromMemory (icon.data, icon.size);

        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), 175);
        EXPECT_EQ (image.getHeight(), 175);
        EXPECT_TRUE (image.hasAlphaChannel());
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (174, 174).getAlpha(), 0);

        const auto again = juce::ImageCache::getFromMemory (icon.data, icon.size);
        // Compares identity, not pixels: both calls pass the same address, and the first image is
        // still held here.
        EXPECT_EQ (again.getPixelData(), image.getPixelData()) << "a second decode comes from the image cache";
    }
}

TEST (ResourcesTest, LogosParseWithTheirViewBox)
{
    for (const auto& logo : {resources[0], resources[1]})
    {
        SCOPED_TRACE (logo.fileName);
        const auto xml = juce::parseXML (juce::String::fromUTF8 (logo.data, logo.size));

        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "svg");
        EXPECT_EQ (xml->getStringAttribute ("viewBox"), "0 0 2158 882");
        EXPECT_EQ (xml->getStringAttribute ("width"), "2158px");
        EXPECT_EQ (xml->getStringAttribute ("height"), "882px");

        const auto drawable = juce::Drawable::createFromImageData (logo.data, static_cast<size_t> (logo.size));
        ASSERT_NE (drawable, nullptr);
        EXPECT_FALSE (drawable->getDrawableBounds().isEmpty());
    }
}

TEST (ResourcesTest, FontsBecomeTypefaces)
{
    for (const auto& font : {resources[4], resources[5]})
    {
        SCOPED_TRACE (font.fileName);
        const auto typeface = juce::Typeface::createSystemTypefaceFor (font.data, static_cast<size_t> (font.size));
        ASSERT_NE (typeface, nullptr);
        EXPECT_GT (juce::Font (typeface).getStringWidthFloat ("VANTREL"), 0.0f);
    }
}
