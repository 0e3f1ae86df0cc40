/*
 * Runs the random maze mode, runRandomMap, on scripted keys and compares the kit calls, key
 * queries and pixels it leaves with values worked out here. Small text helpers spell single log
 * entries, composition strings them into a full board, and path turns the maze into one key per
 * move. Both composition and path read the global randomMazeMap, so a maze must be generated
 * first. The mode also changes the globals cellSize and playerSprite, so each test checks that
 * cellSize is 26 again afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "play/board.h"
#include "play/generator.h"
#include "play/random_maze.h"
#include "shell/player_sprite.h"
#include "shell/settings.h"
#include "tests/support/maze_way.h"
#include "tests/support/scripted_platform.h"

namespace {

constexpr Color SPRITE_COLOR = 0x00C000;

std::string rect(int left, int top, int right, int bottom) {
    return "fillRect(" + std::to_string(left) + "," + std::to_string(top) + "," +
           std::to_string(right) + "," + std::to_string(bottom) + ")";
}

// Columns give x and rows give y, and right and bottom are the last pixels inside the cell: {1, 1}
// at 13 pixels is fillRect(13,13,25,25).
std::string cellRect(GridPos cell, int size) {
    const int left = cell.column * size;
    const int top = cell.row * size;
    return rect(left, top, left + size - 1, top + size - 1);
}

std::string spriteAt(GridPos cell, int size) {
    return "putImage(" + std::to_string(cell.column * size) + "," +
           std::to_string(cell.row * size) + "," + std::to_string(size) + "x" +
           std::to_string(size) + ",CC0020)";
}

std::string spriteLoad(int size) {
    return "loadImageResource(IMAGE,MARIO," + std::to_string(size) + "," + std::to_string(size) +
           ",1)";
}

// The calls that compose a board of side `size` from the maze now in randomMazeMap, in
// English, at `pixels`-pixel cells.
std::vector<std::string> composition(int size, int pixels) {
    // The ring adds a cell on either side, so the board spans 0 to last. For size 5 at 26 pixels,
    // last is 6 and edge, the board's last pixel, is 7 * 26 - 1 = 181.
    const int last = size + 1;
    const int edge = (last + 1) * pixels - 1;
    const std::string style = "setTextStyle(" + std::to_string(pixels) + ",0,楷体)";
    std::vector<std::string> calls = {"setTextBackColor(FFFFFF)", "setFillColor(FFFFFF)",
                                      "setLineColor(FFFFFF)",     rect(0, 0, 1399, 819),
                                      "setTextBackColor(FFFFFF)", "setFillColor(FFFFFF)",
                                      "setLineColor(FFFFFF)",     rect(0, 0, edge, edge),
                                      "setFillColor(FFBB70)",     "setLineColor(FFBB70)"};
    // Only walls are filled, as floor keeps the white laid before. The lists are compared in
    // order, so the walls must come row by row, left to right.
    for (int r = 0; r <= last; ++r) {
        for (int c = 0; c <= last; ++c) {
            if (randomMazeMap[r][c] == '#') {
                calls.push_back(cellRect({r, c}, pixels));
            }
        }
    }
    const GridPos exit{size, size};
    // The caption is drawn last, on the wall colour because it lies over row 0. The exit's letter
    // sits 5 pixels in from the marker's left edge: for size 5 at 26 pixels, at (135,130).
    const std::vector<std::string> tail = {spriteAt({1, 1}, pixels),
                                           "setFillColor(1F1FE2)",
                                           "setLineColor(1F1FE2)",
                                           cellRect(exit, pixels),
                                           "setTextBackColor(1F1FE2)",
                                           style,
                                           "setTextColor(FFFFFF)",
                                           "drawText(" + std::to_string(size * pixels + 5) + "," +
                                               std::to_string(size * pixels) + ",E)",
                                           "setTextColor(33302D)",
                                           "setTextBackColor(FFBB70)",
                                           "drawText(0,0,random map)",
                                           "setTextBackColor(FFFFFF)"};
    calls.insert(calls.end(), tail.begin(), tail.end());
    return calls;
}

// The kit calls without the random draws, which the generator's tests count.
std::vector<std::string> drawingCalls() {
    std::vector<std::string> calls;
    for (const std::string& call : kitLog()) {
        if (!call.starts_with("nextRandom()")) {
            calls.push_back(call);
        }
    }
    return calls;
}

struct PathStep {
    int key;
    GridPos to;
};

// The moves from (1, 1) to (size, size) through the maze now in randomMazeMap, one key each;
// letters and arrows take turns, the last move's a letter. A maze without that way throws.
std::vector<PathStep> path(int size) {
    // way[i] indexes both tables and maze::MOVES, so the three must keep one order of directions:
    // down, up, left, right.
    const int letters[] = {KEY_S, KEY_W, KEY_A, KEY_D};
    const int arrows[] = {KEY_DOWN, KEY_UP, KEY_LEFT, KEY_RIGHT};
    const std::vector<int> way =
        maze::wayThrough(MAP_ROWS, MAP_COLUMNS,
                         [](int row, int column) { return randomMazeMap[row][column] != '#'; },
                         {1, 1}, {size, size})
            .value();
    std::vector<PathStep> steps;
    GridPos cell{1, 1};
    for (std::size_t i = 0; i < way.size(); ++i) {
        const maze::Move& move = maze::MOVES[way[i]];
        cell = {cell.row + move.rowStep, cell.column + move.columnStep};
        // Counted from the end, so the last move is a letter whatever the length: of 8 moves, i =
        // 7 gives 0 and a letter, i = 0 gives 7 % 2 = 1 and an arrow.
        const bool letter = (way.size() - 1 - i) % 2 == 0;
        steps.push_back({letter ? letters[way[i]] : arrows[way[i]], cell});
    }
    return steps;
}

class RandomMaze : public testing::Test {
  protected:
    // Called again by the tests that loop over sizes, so that each size starts from a fresh log,
    // clock and random sequence and from normal cells.
    void SetUp() override {
        resetScriptedPlatform();
        languageIndex = 1;
        cellSize = 26;
        playerSprite = IMAGE{26, 26, std::vector<Color>(26 * 26, SPRITE_COLOR)};
    }
    void TearDown() override {
        mapSizeIndex = 0;
        languageIndex = 0;
        cellSize = 26;
    }
};

TEST_F(RandomMaze, ComposesEverySizeAndLeavesOnEscAtNormalCells) {
    for (int index = 0; index <= 5; ++index) {
        SCOPED_TRACE(testing::Message() << "size index " << index);
        SetUp();
        mapSizeIndex = index;
        const int size = index * 10 + 5;
        // From size 35 on the cells halve: 37 cells of 26 pixels would need 962, more than the 820
        // pixels cleared from top to bottom, while the largest board, 57 cells of 13, takes 741.
        const int pixels = index >= 3 ? 13 : 26;
        // Esc is down before the mode starts, so its first pass over the keys ends it.
        tapNow(KEY_ESC);
        runRandomMap();

        // Built after the run, because it reads the maze that the mode left in randomMazeMap.
        std::vector<std::string> expected = composition(size, pixels);
        if (index >= 3) {
            expected.insert(expected.begin(), spriteLoad(13));
            expected.push_back(spriteLoad(26));
        }
        EXPECT_EQ(drawingCalls(), expected);
        // One pass, ended by Esc before anything moved.
        EXPECT_EQ(keyLog().size(), 10u);
        EXPECT_EQ(keyLog().back(), "27!");
        EXPECT_EQ(cellSize, 26);
        EXPECT_EQ(playerSprite.width, 26);
        EXPECT_EQ(playerSprite.height, 26);
        // The exit marker on the picture, at the cell size of the game.
        EXPECT_EQ(canvasPixel(size * pixels + pixels - 1, size * pixels), COLOR_MARKER);
        // The first pixel diagonally past the board, which ends at (size + 2) * pixels - 1; it
        // must still be background.
        EXPECT_EQ(canvasPixel((size + 2) * pixels, (size + 2) * pixels), COLOR_BACKGROUND);
    }
}

TEST_F(RandomMaze, WalkingToTheExitShowsTheBannerPausesAndRestoresTheCells) {
    for (int index : {0, 2, 3, 5}) {
        SCOPED_TRACE(testing::Message() << "size index " << index);
        SetUp();
        mapSizeIndex = index;
        const int size = index * 10 + 5;
        const int pixels = index >= 3 ? 13 : 26;
        // The same random sequence gives the mode the maze generated here.
        generateMaze();
        const std::vector<PathStep> steps = path(size);
        // Rewinds the random sequence after generateMaze has used it; without this the mode would
        // draw on from there and build a maze that the steps do not fit.
        resetScriptedPlatform();

        std::vector<ScriptStep> script;
        for (const PathStep& step : steps) {
            // The check runs while the mode is still going, since after the return the cell size
            // is 26 again for every board.
            script.push_back({.taps = {step.key}, .check = [pixels] {
                                  EXPECT_EQ(cellSize, pixels);
                                  EXPECT_EQ(playerSprite.width, pixels);
                              }});
        }
        scriptKeys(std::move(script));
        runRandomMap();

        // The move onto the exit, the banner over row 0 across the board, the pause.
        std::vector<std::string> ending = {spriteAt({size, size}, pixels),
                                           "setFillColor(FFBB70)",
                                           "setLineColor(FFBB70)",
                                           rect(0, 0, (size + 2) * pixels - 1, pixels - 1),
                                           "setTextBackColor(FFBB70)",
                                           "setTextStyle(" + std::to_string(pixels) + ",0,楷体)",
                                           "setTextColor(33302D)",
                                           "drawText(0,0,You win!)",
                                           "sleepMs(1000)"};
        if (index >= 3) {
            ending.push_back(spriteLoad(26));
        }
        const std::vector<std::string>& calls = kitLog();
        ASSERT_GE(calls.size(), ending.size());
        EXPECT_EQ(
            std::vector<std::string>(calls.end() - static_cast<long>(ending.size()), calls.end()),
            ending);
        EXPECT_EQ(virtualClockMs(), 1000);
        // The loop ends in the pass that reaches the exit: the last query is the move.
        EXPECT_EQ(keyLog().back(), std::to_string(steps.back().key) + "!");
        EXPECT_EQ(cellSize, 26);
        EXPECT_EQ(playerSprite.width, 26);
    }
}

TEST_F(RandomMaze, RReturnsThePlayerToTheStartFromAnywhere) {
    mapSizeIndex = 3;
    generateMaze();
    const std::vector<PathStep> steps = path(35);
    resetScriptedPlatform();
    // R erases the cell the player stands on, then draws the sprite at (1, 1); in this order, R on
    // the start itself does not wipe the sprite.
    const std::vector<std::string> fromThirdCell = {"setFillColor(FFFFFF)", "setLineColor(FFFFFF)",
                                                    cellRect(steps[2].to, 13),
                                                    spriteAt({1, 1}, 13)};
    const std::vector<std::string> inPlace = {"setFillColor(FFFFFF)", "setLineColor(FFFFFF)",
                                              cellRect({1, 1}, 13), spriteAt({1, 1}, 13)};
    // Three cells along the way, back with R, then R again on the start itself.
    scriptKeys({{.taps = {steps[0].key}},
                {.taps = {steps[1].key}},
                {.taps = {steps[2].key}},
                {.taps = {KEY_R}, .check = clearKitLog},
                {.taps = {KEY_R},
                 .check =
                     [&] {
                         // A step's check sees what the step before it caused: this one reads the
                         // calls of the first R, then empties the log so that the Esc step's check
                         // sees the second R alone.
                         EXPECT_EQ(kitLog(), fromThirdCell);
                         clearKitLog();
                     }},
                {.taps = {KEY_ESC}, .check = [&] { EXPECT_EQ(kitLog(), inPlace); }}});
    runRandomMap();
    EXPECT_EQ(cellSize, 26);
}

} // namespace
