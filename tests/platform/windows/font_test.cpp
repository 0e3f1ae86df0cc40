// Text through GDI: the face Windows gives for "楷体", its cell heights, a face it does not
// know, and every text of the game drawn whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "platform/font_testing.h"
#include "platform/windows/win32.h"
#include "tests/platform/canvas_check.h"
#include "tests/platform/windows/game_texts.h"

namespace {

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

int inkOf(const TextMask& mask) {
    int ink = 0;
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            ink += mask.rows[y * mask.pitch + x] != 0 ? 1 : 0;
        }
    }
    return ink;
}

// The glyph pixels of `text`, drawn with room to spare: blanks on both sides, wider than any
// glyph reaches past its advance and than GDI's drawing drifts from its measure.
int inkWithRoom(const FontFace* font, int height, const std::wstring& text) {
    const std::wstring blanks(text.size() / 2 + 8, L' ');
    return inkOf(fontRender(font, height, blanks + text + blanks));
}

std::wstring wideOf(const std::string& utf8) {
    std::wstring wide(utf8.size(), L'\0');
    wide.resize(static_cast<std::size_t>(
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                            static_cast<int>(wide.size()))));
    return wide;
}

// What GDI's advances of `text` add up to in the kit's face at the em the kit picks for the
// cell: the largest whose line, ascender to descender from the face's own table, fits it.
int measuredAdvance(const FontFace* font, int height, const std::wstring& text) {
    HDC dc = CreateCompatibleDC(nullptr);
    LOGFONTW wanted{};
    wanted.lfWeight = FW_NORMAL;
    wanted.lfCharSet = DEFAULT_CHARSET;
    wanted.lfQuality = NONANTIALIASED_QUALITY;
    wideOf(fontFamily(font)).copy(wanted.lfFaceName, LF_FACESIZE - 1);
    int advance = 0;
    for (int em = height; em > 1 && advance == 0; --em) {
        wanted.lfHeight = -em;
        HFONT made = CreateFontIndirectW(&wanted);
        HGDIOBJ before = SelectObject(dc, made);
        std::uint8_t head[2] = {};
        std::uint8_t hhea[8] = {};
        GetFontData(dc, 0x64616568, 18, head, 2); // "head"
        GetFontData(dc, 0x61656868, 0, hhea, 8);  // "hhea"
        const int unitsPerEm = head[0] << 8 | head[1];
        const int line = static_cast<std::int16_t>(hhea[4] << 8 | hhea[5]) -
                         static_cast<std::int16_t>(hhea[6] << 8 | hhea[7]);
        if (unitsPerEm > 0 && std::ceil(double(line) * em / unitsPerEm - 1e-9) <= height) {
            for (wchar_t c : text) {
                INT width = 0;
                GetCharWidth32W(dc, c, c, &width);
                advance += width;
            }
        }
        SelectObject(dc, before);
        DeleteObject(made);
    }
    DeleteDC(dc);
    return advance;
}

// Drawn into a box exactly as wide as GDI measures it, the Kai face loses the ends of its
// lines: some of its glyphs reach past their advance, and GDI draws them further apart than it
// measures.
void expectEveryTextDrawnWhole() {
    canvasReset();
    for (const auto& [text, height] : gameTextsAsDrawn()) {
        const FontFace* font = fontForCell(height, KAI);
        ASSERT_NE(font, nullptr) << height;
        const int whole = inkWithRoom(font, height, text);
        EXPECT_GT(whole, 0);
        const CanvasRect box = drawTextBox(0, 0, height, text);
        const int drawn = countColor(0, 0, CANVAS_WIDTH - 1, CANVAS_HEIGHT - 1, RED);
        EXPECT_EQ(drawn, whole) << "cut at " << height << " px, box " << box.right + 1
                                << " px wide: " << testing::PrintToString(text);
    }
}

TEST(Win32Font, EveryTextOfTheGameIsDrawnWholeAtEveryHeightItIsDrawnAt) {
    expectEveryTextDrawnWhole();
}

TEST(Win32Font, GlyphsReachingPastTheMeasuredWidthWidenTheBox) {
    canvasReset();
    // Words of the settings screen on small cells, whose last letters reach past their advance.
    for (const std::wstring text : {L"setting", L"bgm"}) {
        const FontFace* font = fontForCell(13, KAI);
        ASSERT_NE(font, nullptr);
        const int advance = measuredAdvance(font, 13, text);
        const TextMask& mask = fontRender(font, 13, text);
        int reach = 0;
        for (int y = 0; y < mask.height; ++y) {
            for (int x = 0; x < mask.width; ++x) {
                reach = mask.rows[y * mask.pitch + x] != 0 ? std::max(reach, x + 1) : reach;
            }
        }
        EXPECT_GT(reach, advance) << "the fixture does not reach past its measure";
        EXPECT_GE(mask.width, reach);
        const CanvasRect box = drawTextBox(100, 0, 13, text);
        EXPECT_EQ(box.left, 100);
        EXPECT_EQ(box.right, 100 + mask.width - 1);
    }
}

// Whether GDI's own choice of a Chinese face for "楷体" has the character.
bool systemHasChinese(wchar_t character) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font =
        CreateFontW(26, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_TT_PRECIS,
                    CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, KAI.data());
    HGDIOBJ before = SelectObject(dc, font);
    WORD glyph = 0xFFFF;
    GetGlyphIndicesW(dc, &character, 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, before);
    DeleteObject(font);
    DeleteDC(dc);
    return glyph != 0xFFFF;
}

// Run alone, in a prefix that has no face with the Chinese texts (scripts/wine-prefix.sh
// create-without-chinese): the program's own Kai face serves every text. Once it has been
// added, GDI offers it to the whole program, so the system is asked first.
TEST(Win32FontWithoutChinese, TheCarriedKaiFaceHasEveryTextOfTheGame) {
    ASSERT_FALSE(systemHasChinese(L'基')) << "this system has a Chinese face";
    for (const auto& [text, height] : gameTextsAsDrawn()) {
        const FontFace* font = fontForCell(height, KAI);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(fontFamily(font), "AR PL UKai CN") << height;
        EXPECT_LE(fontLineHeight(font), height);
        EXPECT_GE(fontLineHeight(font), height - 1) << height;
        for (wchar_t c : text) {
            EXPECT_TRUE(fontHasGlyph(font, c))
                << std::hex << static_cast<unsigned>(c) << " at " << std::dec << height;
        }
    }
    // A face it does not know either.
    EXPECT_EQ(fontFamily(fontForCell(26, L"NoSuchFace")), "AR PL UKai CN");
    expectEveryTextDrawnWhole();
}

} // namespace
