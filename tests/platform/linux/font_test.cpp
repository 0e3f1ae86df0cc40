// The Linux text renderer: fontconfig's choice of face for "楷体", the cell heights SDL_ttf can
// reach, the fallback when a face is missing or no font at all can be opened.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/canvas.h"
#include "platform/font_testing.h"
#include "platform/pages.h"
#include "tests/platform/canvas_check.h"

namespace {

TEST(FontTest, KaiIsTheFaceAndCellHeightsAreReachedWithoutPassing) {
    for (int height : {13, 26, 30, 60}) {
        const FontFace* font = fontForCell(height, KAI);
        EXPECT_EQ(fontFamily(font), "AR PL UKai CN") << height;
        EXPECT_EQ(fontLineHeight(font), height);
    }
    // Heights the face cannot reach exactly: the nearest below.
    for (int height : {11, 12, 22, 33, 43, 54}) {
        int line = fontLineHeight(fontForCell(height, KAI));
        EXPECT_LE(line, height);
        EXPECT_GE(line, height - 2) << height;
    }
}

TEST(FontTest, UnknownFaceFallsBackToAChineseFaceSayingSoOnce) {
    testing::internal::CaptureStderr();
    const FontFace* font = fontForCell(30, L"NoSuchFace");
    const FontFace* again = fontForCell(26, L"NoSuchFace");
    std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(font, nullptr);
    EXPECT_NE(again, nullptr);
    EXPECT_TRUE(fontHasGlyph(font, U'基'));
    EXPECT_NE(said.find("\"NoSuchFace\" not found"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line only: " << said;
}

// A fontconfig that knows no font at all; run in a fresh process, before anything has asked.
void drawWithoutAnyFont() {
    std::string config = testing::TempDir() + "no_fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    setenv("FONTCONFIG_FILE", config.c_str(), 1);
    CanvasRect box = drawTextBox(10, 10, 26, L"基础 E");
    bool filled = box.top == 10 && box.bottom == 35 && box.right > 10 + 26 &&
                  countColor(box.left, box.top, box.right, box.bottom, MENU_BLUE) ==
                      (box.right - box.left + 1) * 26;
    std::exit(filled ? 0 : 1);
}

// The face looked up in the background, while the first text is already being drawn; run in a
// fresh process, where nothing has looked it up yet.
void drawWhilePreparing() {
    canvasPrepare(preparePages);
    CanvasRect box = drawTextBox(10, 10, 26, L"基础 E");
    int area = (box.right - box.left + 1) * 26;
    int red = countColor(box.left, box.top, box.right, box.bottom, RED);
    bool drawn = fontFamily(fontForCell(26, KAI)) == "AR PL UKai CN" && box.bottom == 35 &&
                 box.right > 10 + 2 * 26 && red > area / 50 &&
                 red + countColor(box.left, box.top, box.right, box.bottom, MENU_BLUE) == area;
    std::exit(drawn ? 0 : 1);
}

TEST(FontDeathTest, AFacePreparedInTheBackgroundDrawsLikeAnother) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Nothing on stderr: no fallback face, and nothing left to complain about at exit.
    EXPECT_EXIT(drawWhilePreparing(), testing::ExitedWithCode(0), "^$");
}

TEST(FontDeathTest, EndingWhileTheFaceIsLookedUpEndsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            canvasPrepare(preparePages);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^$");
}

TEST(FontDeathTest, WithoutAnyFontTheBoxIsStillFilled) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(drawWithoutAnyFont(), testing::ExitedWithCode(0),
                "no font can be opened; the game runs without any text\n$");
}

} // namespace
