/*
 * Checks the carried picture twice, first as raw bytes read at the offsets of the BMP header and
 * then as pixels after decodeBmp, and checks that findResource gives an empty span for type and
 * name pairs that are not carried.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image_codec.h"
#include "resources/resource.h"

namespace {

// Starts at the highest byte and shifts, so the byte at the lowest address ends up least
// significant: 1A 00 00 00 gives 26. The caller must keep at + size within bytes.
std::uint32_t le(std::span<const std::byte> bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value =
            value << 8 | std::to_integer<std::uint32_t>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

std::string tag(std::span<const std::byte> bytes, std::size_t at) {
    std::string text;
    for (std::size_t i = 0; i < 4; ++i) {
        text += static_cast<char>(bytes[at + i]);
    }
    return text;
}

struct Rgb {
    int red, green, blue;
};

// Pixel (x, y) of a picture, y counted from the top.
Rgb pixelAt(const RgbaPicture& picture, int x, int y) {
    // Red is in the lowest byte, then green and blue: 0x332211 gives red 0x11, green 0x22 and blue
    // 0x33.
    const std::uint32_t c = picture.pixels[static_cast<std::size_t>(y * picture.width + x)];
    return {static_cast<int>(c & 0xFF), static_cast<int>(c >> 8 & 0xFF),
            static_cast<int>(c >> 16 & 0xFF)};
}

bool isWhite(Rgb c) {
    return c.red == 255 && c.green == 255 && c.blue == 255;
}

TEST(CarriedFigure, IsA26By26UncompressedTrueColourBmp) {
    std::span<const std::byte> bmp = findResource(L"IMAGE", L"MARIO");
    // The file header's 14 bytes and the info header's 40; stopping here keeps the header reads
    // below inside the data.
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(tag(bmp, 0).substr(0, 2), "BM");
    EXPECT_EQ(le(bmp, 2, 4), bmp.size());
    EXPECT_EQ(le(bmp, 14, 4), 40u); // BITMAPINFOHEADER
    EXPECT_EQ(le(bmp, 18, 4), 26u);
    EXPECT_EQ(le(bmp, 22, 4), 26u); // positive: bottom-up
    EXPECT_EQ(le(bmp, 26, 2), 1u);
    EXPECT_EQ(le(bmp, 28, 2), 24u);
    EXPECT_EQ(le(bmp, 30, 4), 0u); // BI_RGB
    // Rows of 26 pixels padded from 78 to 80 bytes.
    EXPECT_EQ(bmp.size() - le(bmp, 10, 4), 80u * 26u);
}

// The figure is copied plainly onto white floor, so its ground must be exactly white: an
// off-white ground would show as a box around it.
TEST(CarriedFigure, StandsOnAPureWhiteGround) {
    std::span<const std::byte> bmp = findResource(L"IMAGE", L"MARIO");
    ASSERT_EQ(bmp.size(), 54u + 80u * 26u);
    RgbaPicture picture;
    ASSERT_TRUE(decodeBmp(bmp, picture));
    ASSERT_EQ(picture.width, 26);
    ASSERT_EQ(picture.height, 26);
    for (auto [x, y] : {std::pair{0, 0}, {25, 0}, {0, 25}, {25, 25}}) {
        EXPECT_TRUE(isWhite(pixelAt(picture, x, y))) << x << "," << y;
    }
    int figure = 0;
    int nearWhite = 0;
    for (int y = 0; y < 26; ++y) {
        for (int x = 0; x < 26; ++x) {
            Rgb c = pixelAt(picture, x, y);
            figure += isWhite(c) ? 0 : 1;
            // Counts pixels that are light in all three channels but not exactly white:
            // 250,250,250 counts, 250,250,200 does not.
            nearWhite += !isWhite(c) && c.red > 235 && c.green > 235 && c.blue > 235 ? 1 : 0;
        }
    }
    EXPECT_EQ(nearWhite, 0);
    // A figure, not a speck and not a filled square.
    EXPECT_GT(figure, 26 * 26 / 3);
    // With the line above, more than 225 and fewer than 507 of the 676 pixels.
    EXPECT_LT(figure, 26 * 26 * 3 / 4);
}

TEST(CarriedResources, UnknownNamesGiveNothing) {
    // Some pairs cross a carried type with a name carried under the other type, so both must match
    // together; the trailing space rules out a match on the beginning alone.
    const std::pair<std::wstring_view, std::wstring_view> unknown[] = {
        {L"IMAGE", L"LUIGI"}, {L"MUSIC", L"101"}, {L"IMAGE", L"102"},    {L"MUSIC", L"MARIO"},
        {L"WAVE", L"102"},    {L"", L""},         {L"IMAGE", L"MARIO "}, {L"BITMAP", L"MARIO"},
    };
    for (auto [type, name] : unknown) {
        EXPECT_TRUE(findResource(type, name).empty())
            << std::string(type.begin(), type.end()) << "/"
            << std::string(name.begin(), name.end());
    }
}

} // namespace
