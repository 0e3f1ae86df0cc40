/*
 * Plays built-in levels on a scripted platform and checks the recorded drawing calls, key queries
 * and canvas pixels. The order inside a play test matters: resetPlay first, then the scripted
 * random numbers and taps, then playBuiltIn, which runs until the player wins or leaves and so
 * needs its script ready. Expected coordinates follow from cell positions: at 26 pixels, row 1,
 * column 5 covers 130,26 to 155,51. The caption test plays no level and only switches
 * languageIndex.
 */
#include <gtest/gtest.h>

#include "play/level.h"
#include "play/maps.h"
#include "shell/settings.h"
#include "shell/texts.h"
#include "tests/play/play_fixture.h"
#include "tests/support/scripted_platform.h"

namespace {

// Levels count from 1 but the tables from 0, so level must be at least 1. The start also serves as
// the reset point, so R leads back to wherever the test began. The exit comes from the caller,
// even for levels that would draw one at random.
void playBuiltIn(int level, GridPos start, GridPos exit) {
    const LevelParameters& p = LEVELS[level - 1];
    playLevel(level, LEVEL_MAPS[level - 1], start, start, exit, p.lastRow, p.lastColumn);
}

// The source yields `values` once, then fails the test by ending its loop.
void scriptRandomValues(std::vector<int> values) {
    // The mutable lambda owns the values and its position in them, so the count carries on between
    // draws. With an empty list the first draw already throws.
    scriptRandom([values, next = std::size_t{0}]() mutable {
        return next < values.size() ? values[next++] : throw ScriptExhausted{};
    });
}

// walls counts the fillRect calls expected after the ten opening calls, and afterWalls is the
// entire log behind them, so one call too many or too few shifts the comparison and fails.
struct CompositionCase {
    const char* name;
    int level;
    int size;
    GridPos exit;
    // Level 7 uses them in row, column pairs for its destination: 0, 5 is rejected, then 2, 3
    // gives row 27, column 3.
    std::vector<int> randoms;
    std::string boardRect;
    int walls;
    std::vector<std::string> afterWalls;
};

TEST(PlayLevel, ComposesItsBoardInOrderAndF11LeavesAtOnce) {
    const CompositionCase cases[] = {
        {"level 1",
         1,
         26,
         {1, 5},
         {},
         "fillRect(0,0,155,155)",
         24,
         {"putImage(52,26,26x26,CC0020)", "setFillColor(1F1FE2)", "setLineColor(1F1FE2)",
          "fillRect(130,26,155,51)", "setTextBackColor(1F1FE2)", "setTextStyle(26,0,楷体)",
          "setTextColor(FFFFFF)", "drawText(135,26,E)", "setTextColor(33302D)",
          "setTextBackColor(FFBB70)", "drawText(0,0,the 1 level,welcome!)",
          "setTextBackColor(FFFFFF)"}},
        {"level 7 draws its destination after the walls, then the teleport marker",
         7,
         26,
         {27, 9},
         {0, 5, 2, 3},
         "fillRect(0,0,805,805)",
         513,
         {"nextRandom()=0",
          "nextRandom()=5",
          "nextRandom()=2",
          "nextRandom()=3",
          "setFillColor(1F1FE2)",
          "setLineColor(1F1FE2)",
          "fillRect(390,624,415,649)",
          "setTextBackColor(1F1FE2)",
          "setTextStyle(26,0,楷体)",
          "setTextColor(FFFFFF)",
          "drawText(395,624,A)",
          "putImage(26,26,26x26,CC0020)",
          "setFillColor(1F1FE2)",
          "setLineColor(1F1FE2)",
          "fillRect(234,702,259,727)",
          "setTextBackColor(1F1FE2)",
          "setTextStyle(26,0,楷体)",
          "setTextColor(FFFFFF)",
          "drawText(239,702,E)",
          "setTextColor(33302D)",
          "setTextBackColor(FFBB70)",
          "drawText(0,0,the 7 level,transfer at point A,the exit is random,good luck!)",
          "setTextBackColor(FFFFFF)"}},
        {"level 8 at 13-pixel cells",
         8,
         13,
         {61, 1},
         {},
         "fillRect(0,0,636,805)",
         1571,
         {"putImage(611,13,13x13,CC0020)", "setFillColor(1F1FE2)", "setLineColor(1F1FE2)",
          "fillRect(13,793,25,805)", "setTextBackColor(1F1FE2)", "setTextStyle(13,0,楷体)",
          "setTextColor(FFFFFF)", "drawText(18,793,E)", "setTextColor(33302D)",
          "setTextBackColor(FFBB70)",
          "drawText(0,0,the 8 level,the map is very big,more difficult!)",
          "setTextBackColor(FFFFFF)"}},
    };
    for (const CompositionCase& composition : cases) {
        SCOPED_TRACE(composition.name);
        resetPlay(composition.size);
        scriptRandomValues(composition.randoms);
        // Tapped before play begins, so the tap waits through the whole composition and is found
        // by the first pass over the keys.
        tapNow(KEY_F11);
        const LevelParameters& p = LEVELS[composition.level - 1];
        playBuiltIn(composition.level, p.start, composition.exit);

        // Ten calls precede the walls: the window is cleared, the board's rectangle is filled, and
        // the two wall colours are set. Of these, only the eighth entry differs between the cases.
        std::vector<std::string> head(kitLog().begin(), kitLog().begin() + 10);
        EXPECT_EQ(head,
                  (std::vector<std::string>{"setTextBackColor(FFFFFF)", "setFillColor(FFFFFF)",
                                            "setLineColor(FFFFFF)", "fillRect(0,0,1399,819)",
                                            "setTextBackColor(FFFFFF)", "setFillColor(FFFFFF)",
                                            "setLineColor(FFFFFF)", composition.boardRect,
                                            "setFillColor(FFBB70)", "setLineColor(FFBB70)"}));
        std::vector<std::string> walls = kitLogFrom(10);
        // Leaves just the expected number of walls to check. If the log were too short, resize
        // would pad it with empty strings, which fail the prefix check below.
        walls.resize(composition.walls);
        for (const std::string& wall : walls) {
            ASSERT_TRUE(wall.starts_with("fillRect(")) << wall;
        }
        EXPECT_EQ(kitLogFrom(10 + composition.walls), composition.afterWalls);
        // One pass, every key of level play queried once, F11 last.
        EXPECT_EQ(keyLog().size(), 10u);
        EXPECT_EQ(keyLog().back(), "122!");

        // The walls landed on the map's '#' cells and nowhere else.
        const MazeMap& map = LEVEL_MAPS[composition.level - 1];
        for (int row = 0; row <= p.lastRow; ++row) {
            for (int column = 0; column <= p.lastColumn; ++column) {
                GridPos cell{row, column};
                // These cells can hold the sprite, the exit or the marker instead of a plain
                // colour. TELEPORT_CELL is skipped on level 8 too, although no marker is drawn
                // there.
                if (cell == p.start || cell == composition.exit || cell == TELEPORT_CELL) {
                    continue;
                }
                int x = column * cellSize + cellSize / 2;
                int y = row * cellSize + cellSize / 2;
                if (row == 0) {
                    continue; // under the caption
                }
                EXPECT_EQ(canvasPixel(x, y),
                          map[row][column] == '#' ? COLOR_WALL : COLOR_BACKGROUND)
                    << row << "," << column;
            }
        }
    }
}

TEST(PlayLevel, CaptionsNameTheLevelAndGiveItsHint) {
    struct CaptionCase {
        int language;
        int level;
        const char* caption;
    };
    // Language 1 is English and 0 is Chinese. The comparison is exact down to punctuation: Chinese
    // level 1 has an ASCII comma and exclamation mark, levels 5 to 8 the full-width forms.
    const CaptionCase cases[] = {
        {1, 1, "the 1 level,welcome!"},
        {1, 2, "the 2 level"},
        {1, 3, "the 3 level"},
        {1, 4, "the 4 level"},
        {1, 5, "the 5 level,try to find some different"},
        {1, 6, "the 6 level,the exit is random,good luck!"},
        {1, 7, "the 7 level,transfer at point A,the exit is random,good luck!"},
        {1, 8, "the 8 level,the map is very big,more difficult!"},
        {0, 1, "第1关,欢迎!"},
        {0, 4, "第4关"},
        {0, 5, "第5关，看看和上一关有什么不同"},
        {0, 6, "第6关，随机终点，祝你好运！"},
        {0, 7, "第7关，A点传送，随机终点，祝你好运！"},
        {0, 8, "第8关，地图非常大，加大难度！"},
    };
    for (const CaptionCase& caption : cases) {
        SCOPED_TRACE(caption.caption);
        languageIndex = caption.language;
        EXPECT_EQ(narrowUtf8(toWide(levelCaption(caption.level))), caption.caption);
    }
    // languageIndex is global and outlives this test, while the other tests here expect English
    // captions.
    languageIndex = 1;
}

// One tap per step leads from (1, 2) to (1, 1), down to row 4, across to column 4, up to (1, 4)
// and onto the exit at (1, 5), mixing letter and arrow keys.
TEST(PlayLevel, WalkingToTheExitWinsWithTheBannerAndAPause) {
    resetPlay();
    std::vector<ScriptStep> walk;
    for (int key : {KEY_A, KEY_S, KEY_DOWN, KEY_D, KEY_S, KEY_D, KEY_RIGHT, KEY_W, KEY_UP, KEY_W}) {
        walk.push_back({.taps = {key}});
    }
    // A step's check runs before its own tap acts, so the sprite is still one cell from the exit
    // and the top line has shown the caption only.
    walk.push_back({.taps = {KEY_D}, .check = [] { EXPECT_EQ(topLineTexts().size(), 1u); }});
    scriptKeys(std::move(walk));
    playBuiltIn(1, {1, 2}, {1, 5});

    // One sprite for the starting position and one for each of the eleven moves.
    EXPECT_EQ(countCalls("putImage("), 12);
    // Eleven entries reach back into the last move: most of the erase of column 4, the sprite on
    // the exit, then the banner over row 0 and the pause.
    std::vector<std::string> tail = kitLogFrom(kitLog().size() - 11);
    EXPECT_EQ(tail, (std::vector<std::string>{"setLineColor(FFFFFF)", "fillRect(104,26,129,51)",
                                              "putImage(130,26,26x26,CC0020)",
                                              "setFillColor(FFBB70)", "setLineColor(FFBB70)",
                                              "fillRect(0,0,155,25)", "setTextBackColor(FFBB70)",
                                              "setTextStyle(26,0,楷体)", "setTextColor(33302D)",
                                              "drawText(0,0,You win!)", "sleepMs(1000)"}));
    EXPECT_EQ(virtualClockMs(), 1000);
}

// Just above the teleport cell, so one S steps onto it.
constexpr GridPos ABOVE_TELEPORT{23, 15};
// The cell that the draws 2, 3 select: 2 picks the last of rows 25 to 27, and 3 is the column.
constexpr GridPos DESTINATION{27, 3};

// The exit is the very cell the destination draw picks, so a single S has to step onto the
// teleport, jump and win without a second round of key queries.
TEST(Teleport, ADestinationOnTheExitWinsInThePassThatStepsOntoTheTeleport) {
    resetPlay();
    scriptRandomValues({2, 3}); // DESTINATION
    tapNow(KEY_S);
    playBuiltIn(7, ABOVE_TELEPORT, DESTINATION);

    // The 2 skips the caption itself and the text background reset after it, leaving only the
    // calls made during play.
    std::size_t afterCaption =
        findCall("drawText(0,0,the 7 level,transfer at point A,the exit is random,good luck!)") + 2;
    EXPECT_EQ(kitLogFrom(afterCaption),
              (std::vector<std::string>{
                  "setFillColor(FFFFFF)", "setLineColor(FFFFFF)", "fillRect(390,598,415,623)",
                  "putImage(390,624,26x26,CC0020)", "setFillColor(FFFFFF)", "setLineColor(FFFFFF)",
                  "fillRect(390,624,415,649)", "putImage(78,702,26x26,CC0020)",
                  "setFillColor(FFBB70)", "setLineColor(FFBB70)", "fillRect(0,0,805,25)",
                  "setTextBackColor(FFBB70)", "setTextStyle(26,0,楷体)", "setTextColor(33302D)",
                  "drawText(0,0,You win!)", "sleepMs(1000)"}));
    // Won in the first pass: the keys after S were never asked.
    EXPECT_EQ(keyLog(), (std::vector<std::string>{"83!"}));
}

// A second trip needs R in between, which returns the sprite to ABOVE_TELEPORT. Each check sees
// the result of the step before it: the one beside R looks at the first jump, the one beside F11
// at the second. The exit lies at (27, 29) so that arriving at DESTINATION does not win.
TEST(Teleport, LeadsToTheSameCellEveryTimeAndItsMarkerStaysErased) {
    resetPlay();
    scriptRandomValues({2, 3}); // any further draw ends the test
    scriptKeys({
        {.taps = {KEY_S},
         .check = [] { EXPECT_EQ(canvasPixel(15 * 26 + 1, 24 * 26 + 1), COLOR_MARKER); }},
        {.taps = {KEY_R},
         .check =
             [] {
                 EXPECT_TRUE(cellIsAll(TELEPORT_CELL, COLOR_BACKGROUND));
                 EXPECT_TRUE(cellIsAll(DESTINATION, SPRITE_COLOR));
             }},
        {.taps = {KEY_S},
         .check =
             [] {
                 EXPECT_TRUE(cellIsAll(ABOVE_TELEPORT, SPRITE_COLOR));
                 EXPECT_TRUE(cellIsAll(DESTINATION, COLOR_BACKGROUND));
             }},
        {.taps = {KEY_F11},
         .check =
             [] {
                 EXPECT_TRUE(cellIsAll(TELEPORT_CELL, COLOR_BACKGROUND));
                 EXPECT_TRUE(cellIsAll(ABOVE_TELEPORT, COLOR_BACKGROUND));
                 EXPECT_TRUE(cellIsAll(DESTINATION, SPRITE_COLOR));
             }},
    });
    playBuiltIn(7, ABOVE_TELEPORT, {27, 29});

    // Two arrivals but only one pair of draws: the destination is chosen once and kept.
    EXPECT_EQ(countCalls("putImage(78,702,"), 2);
    EXPECT_EQ(countCalls("nextRandom()"), 2);
    EXPECT_EQ(topLineTexts().size(), 1u); // the caption, no banner
    EXPECT_EQ(countCalls("sleepMs("), 0);
}

} // namespace
