/*
 * Checks the maze generator against boards worked out for fixed random sources. Generation takes
 * its size from mapSizeIndex and its choices from the scripted platform, writes the shared
 * randomMazeMap and returns the positions and bounds. As map, index and frontier outlive a call,
 * the tests set the index and random source first, and also check what one maze leaves for the
 * next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "play/generator.h"
#include "shell/settings.h"
#include "tests/support/scripted_platform.h"

namespace {

// The block of randomMazeMap that a maze of extent `last` uses, one text per row.
std::vector<std::string> block(int last) {
    std::vector<std::string> rows;
    for (int r = 0; r <= last; ++r) {
        // Built from a pointer range because the rows carry no terminator; last is inclusive, so 6
        // gives seven characters.
        rows.emplace_back(randomMazeMap[r], randomMazeMap[r] + last + 1);
    }
    return rows;
}

long draws() {
    return std::count_if(kitLog().begin(), kitLog().end(),
                         [](const std::string& line) { return line.starts_with("nextRandom()"); });
}

void fillMap(char fill) {
    for (auto& row : randomMazeMap) {
        std::fill(std::begin(row), std::end(row), fill);
    }
}

struct SmallBoard {
    const char* name;
    std::function<int()> source; // null: the platform's default, counting 0, 1, 2, ...
    std::vector<std::string> rows;
};

// Other tests pick these by position, counting first and zeros second. In both, eight openings
// join the nine cells at odd coordinates, leaving one path between any two.
const SmallBoard SMALL_BOARDS[] = {
    {"counting",
     nullptr,
     {"#######", "# #   #", "# # # #", "# # # #", "# # # #", "#   # #", "#######"}},
    {"zeros",
     [] { return 0; },
     {"#######", "#     #", "# #####", "#     #", "# #####", "#     #", "#######"}},
};

class GeneratorTest : public testing::Test {
  protected:
    void SetUp() override {
        resetScriptedPlatform();
        mapSizeIndex = 0;
    }
    void TearDown() override { mapSizeIndex = 0; }
};

TEST_F(GeneratorTest, FixedSourcesGiveTheExactSmallBoards) {
    for (const SmallBoard& board : SMALL_BOARDS) {
        SCOPED_TRACE(board.name);
        // Clears the draws logged for the board before and must precede scriptRandom, which sets
        // this board's source.
        resetScriptedPlatform();
        if (board.source) {
            scriptRandom(board.source);
        }
        // No expected board contains this character, so a cell left unwritten inside the block or
        // written outside it is noticed.
        fillMap('?');
        const GeneratedMaze maze = generateMaze();
        EXPECT_EQ(block(6), board.rows);
        EXPECT_EQ(draws(), 16);
        EXPECT_EQ(maze.start, (GridPos{1, 1}));
        EXPECT_EQ(maze.resetPoint, (GridPos{1, 1}));
        EXPECT_EQ(maze.exit, (GridPos{5, 5}));
        EXPECT_EQ(maze.lastRow, 6);
        EXPECT_EQ(maze.lastColumn, 6);
        // No terminator and nothing else past the block.
        EXPECT_EQ(randomMazeMap[0][7], '?');
        EXPECT_EQ(randomMazeMap[7][0], '?');
    }
}

TEST_F(GeneratorTest, SmallMazeAfterLargestRewritesItsBlockAndKeepsFrontierStorage) {
    mapSizeIndex = 5;
    const GeneratedMaze large = generateMaze();
    EXPECT_EQ(large.exit, (GridPos{55, 55}));
    EXPECT_EQ(large.lastRow, 56);
    EXPECT_TRUE(frontier.empty());
    const std::size_t capacity = frontier.capacity();
    EXPECT_GT(capacity, 0u);

    // The map is not refilled here: the small maze has to overwrite what the large one left in its
    // block.
    mapSizeIndex = 0;
    // Replaces the counting source, whose next value depends on how many draws the large maze
    // took.
    scriptRandom([] { return 0; });
    generateMaze();
    EXPECT_EQ(block(6), SMALL_BOARDS[1].rows);
    EXPECT_TRUE(frontier.empty());
    EXPECT_EQ(frontier.capacity(), capacity);
}

TEST_F(GeneratorTest, SizeIndexOutsideItsRangeGivesTheSmallestMaze) {
    // Valid indices end at 5, so 6 is the first one past the range and -1 the last one before it.
    for (int index : {-1, 6, 9, 1000}) {
        SCOPED_TRACE(index);
        resetScriptedPlatform();
        mapSizeIndex = index;
        fillMap('?');
        const GeneratedMaze maze = generateMaze();
        EXPECT_EQ(maze.exit, (GridPos{5, 5}));
        EXPECT_EQ(maze.lastColumn, 6);
        EXPECT_EQ(block(6), SMALL_BOARDS[0].rows);
        EXPECT_EQ(randomMazeMap[7][7], '?');
    }
}

} // namespace
