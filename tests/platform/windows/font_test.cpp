// Text through GDI: the face Windows gives for "楷体", its cell heights, and a face it does
// not know.
#include <gtest/gtest.h>

#include "platform/font.h"

namespace {

constexpr std::wstring_view KAI = L"楷体";

// The test prefix has Debian's AR PL UKai under the names "KaiTi" and "楷体", as a Chinese
// Windows has its own KaiTi. GDI names a face it found by the name it was asked for.
TEST(Win32Font, KaiIsTheFaceAndCellHeightsAreReachedWithoutPassing) {
    const struct {
        std::wstring_view face;
        const char* family;
    } faces[] = {{KAI, "\xE6\xA5\xB7\xE4\xBD\x93"}, {L"KaiTi", "KaiTi"}};
    for (const auto& [face, family] : faces) {
        for (int height : {11, 13, 16, 26, 30, 33, 60}) {
            const FontFace* font = fontForCell(height, face);
            ASSERT_NE(font, nullptr);
            EXPECT_EQ(fontFamily(font), family) << height;
            EXPECT_LE(fontLineHeight(font), height);
            EXPECT_GE(fontLineHeight(font), height - 1) << height;
            for (char32_t c : {U'，', U'！', U'×', U'基', U'关', U'E'}) {
                EXPECT_TRUE(fontHasGlyph(font, c)) << static_cast<unsigned>(c);
            }
        }
    }
}

// GDI's substitute for a face it does not have, and one with the Chinese texts' characters.
TEST(Win32Font, AnUnknownFaceGetsAChineseSubstituteNeverNothing) {
    const FontFace* font = fontForCell(26, L"NoSuchFace");
    ASSERT_NE(font, nullptr);
    EXPECT_FALSE(fontFamily(font).empty());
    EXPECT_NE(fontFamily(font), "NoSuchFace");
    EXPECT_TRUE(fontHasGlyph(font, U'基')) << fontFamily(font);
    EXPECT_LE(fontLineHeight(font), 26);
    const TextMask& mask = fontRender(font, 26, L"E");
    EXPECT_GT(mask.width, 0);
    int ink = 0;
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            ink += mask.rows[y * mask.pitch + x] != 0 ? 1 : 0;
        }
    }
    EXPECT_GT(ink, 10);
}

} // namespace
