/*
 * Checks the board's drawing functions in two ways: by the exact kit calls they log and by the
 * pixels they leave. Each table case resets play at its own cell size, draws one element and
 * compares the whole log with its list. The second test draws overlapping steps on one canvas and
 * reads whole cells back, so an edge that is one pixel off shows up as a wrong colour.
 */
#include <gtest/gtest.h>

#include <functional>

#include "play/board.h"
#include "shell/settings.h"
#include "shell/texts.h"
#include "tests/play/play_fixture.h"
#include "tests/support/scripted_platform.h"

namespace {

// Floor in every guise, and walls outside the used part that must not be drawn.
const MazeMap FLOOR_KINDS = {
    "##E#",
    "@ ##",
    "#1\0#",
    "####",
};

// One drawing and the complete log it must leave. The size is the cell side in pixels, and draw is
// a stored function so that it runs only after the reset to that size.
struct ElementCase {
    const char* name;
    int size;
    std::function<void()> draw;
    std::vector<std::string> calls;
};

TEST(BoardElements, EachIsItsExactSequenceOfKitCalls) {
    // Last rows and columns are inclusive and rectangles end on their last pixel: clearBoard(5, 5)
    // covers six cells, so its corner is 6 * 26 - 1 = 155. At 13, clearBoard(61, 48) ends at x =
    // 49 * 13 - 1 = 636 and y = 62 * 13 - 1 = 805.
    const ElementCase cases[] = {
        {"clearScreen",
         26,
         [] { clearScreen(); },
         {"setTextBackColor(FFFFFF)", "setFillColor(FFFFFF)", "setLineColor(FFFFFF)",
          "fillRect(0,0,1399,819)"}},
        {"clearBoard of level 1",
         26,
         [] { clearBoard(5, 5); },
         {"setTextBackColor(FFFFFF)", "setFillColor(FFFFFF)", "setLineColor(FFFFFF)",
          "fillRect(0,0,155,155)"}},
        {"clearBoard of level 8 at 13",
         13,
         [] { clearBoard(61, 48); },
         {"setTextBackColor(FFFFFF)", "setFillColor(FFFFFF)", "setLineColor(FFFFFF)",
          "fillRect(0,0,636,805)"}},
        {"walls row-major, floor and cells beyond the bounds undrawn",
         26,
         [] { drawWalls(FLOOR_KINDS, 2, 2); },
         {"setFillColor(FFBB70)", "setLineColor(FFBB70)", "fillRect(0,0,25,25)",
          "fillRect(26,0,51,25)", "fillRect(52,26,77,51)", "fillRect(0,52,25,77)"}},
        {"walls at 13",
         13,
         [] { drawWalls(FLOOR_KINDS, 1, 1); },
         {"setFillColor(FFBB70)", "setLineColor(FFBB70)", "fillRect(0,0,12,12)",
          "fillRect(13,0,25,12)"}},
        {"walls with a negative last row",
         26,
         [] { drawWalls(FLOOR_KINDS, -1, 3); },
         {"setFillColor(FFBB70)", "setLineColor(FFBB70)"}},
        {"marker",
         26,
         [] {
             // Positions are row first, pixels x first: row 2, column 3 starts at x = 3 * 26 = 78
             // and y = 52, and the letter at x = 78 + 5 = 83.
             drawLetterMarker({2, 3}, L"C");
         },
         {"setFillColor(1F1FE2)", "setLineColor(1F1FE2)", "fillRect(78,52,103,77)",
          "setTextBackColor(1F1FE2)", "setTextStyle(26,0,楷体)", "setTextColor(FFFFFF)",
          "drawText(83,52,C)"}},
        {"marker at 13 keeps its letter 5 px in",
         13,
         [] {
             // The inset does not shrink with the cell: column 1 starts at x = 13 and the letter
             // at 18.
             drawLetterMarker({61, 1}, L"E");
         },
         {"setFillColor(1F1FE2)", "setLineColor(1F1FE2)", "fillRect(13,793,25,805)",
          "setTextBackColor(1F1FE2)", "setTextStyle(13,0,楷体)", "setTextColor(FFFFFF)",
          "drawText(18,793,E)"}},
        {"sprite",
         26,
         [] {
             drawSprite({1, 2});
         },
         {"putImage(52,26,26x26,CC0020)"}},
        {"sprite at 13",
         13,
         [] {
             drawSprite({1, 47});
         },
         {"putImage(611,13,13x13,CC0020)"}},
        {"erase",
         13,
         [] {
             eraseCell({3, 4});
         },
         {"setFillColor(FFFFFF)", "setLineColor(FFFFFF)", "fillRect(52,39,64,51)"}},
        {"caption sets no style",
         26,
         [] { drawCaption("the 8 easy levels"); },
         {"setTextColor(33302D)", "setTextBackColor(FFBB70)", "drawText(0,0,the 8 easy levels)",
          "setTextBackColor(FFFFFF)"}},
        {"caption widened from the Chinese row",
         26,
         [] {
             // Set within the drawing itself, so the choice of the Chinese row is made after
             // resetPlay has run.
             languageIndex = 0;
             drawCaption(textOf(TEXT_CAMPAIGN_CAPTION));
         },
         {"setTextColor(33302D)", "setTextBackColor(FFBB70)", "drawText(0,0,基础8关走迷宫)",
          "setTextBackColor(FFFFFF)"}},
        {"banner over the corridor's nine columns",
         26,
         [] { drawBanner(L"COMPLITE!", 8); },
         {"setFillColor(FFBB70)", "setLineColor(FFBB70)", "fillRect(0,0,233,25)",
          "setTextBackColor(FFBB70)", "setTextStyle(26,0,楷体)", "setTextColor(33302D)",
          "drawText(0,0,COMPLITE!)"}},
        {"banner at 13",
         13,
         [] { drawBanner(L"You win!", 48); },
         {"setFillColor(FFBB70)", "setLineColor(FFBB70)", "fillRect(0,0,636,12)",
          "setTextBackColor(FFBB70)", "setTextStyle(13,0,楷体)", "setTextColor(33302D)",
          "drawText(0,0,You win!)"}},
    };
    for (const ElementCase& element : cases) {
        SCOPED_TRACE(element.name);
        // Must come before the drawing, which takes its cell size from here and would otherwise
        // add to the previous case's log.
        resetPlay(element.size);
        element.draw();
        // The whole log is compared, so an extra, missing or reordered call fails too.
        EXPECT_EQ(kitLog(), element.calls);
    }
}

TEST(BoardElements, NeighbouringCellsNeitherOverlapNorLeaveAGap) {
    for (int size : {26, 13}) {
        SCOPED_TRACE(size);
        resetPlay(size);
        // drawWalls paints no floor, so the white expected of floor cells below comes from this
        // call.
        clearScreen();
        drawWalls(FLOOR_KINDS, 3, 3);
        drawLetterMarker({1, 1}, L"E");
        // The marker has just coloured this cell, so an erase that stopped a pixel short would
        // leave its colour at the edge.
        eraseCell({1, 1});
        // The erased floor cell is white to its last pixel, its wall neighbours untouched.
        EXPECT_TRUE(cellIsAll({1, 1}, COLOR_BACKGROUND));
        EXPECT_TRUE(cellIsAll({0, 1}, COLOR_WALL));
        // This wall touches the erased cell only at a corner; the ones above and to the right
        // share a side with it.
        EXPECT_TRUE(cellIsAll({2, 0}, COLOR_WALL));
        EXPECT_TRUE(cellIsAll({1, 2}, COLOR_WALL));
        EXPECT_TRUE(cellIsAll({3, 1}, COLOR_WALL));
        // Letters, '@' and NUL are floor.
        EXPECT_TRUE(cellIsAll({0, 2}, COLOR_BACKGROUND));
        EXPECT_TRUE(cellIsAll({1, 0}, COLOR_BACKGROUND));
        EXPECT_TRUE(cellIsAll({2, 2}, COLOR_BACKGROUND));
    }
}

} // namespace
