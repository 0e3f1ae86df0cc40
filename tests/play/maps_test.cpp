/*
 * Checks the built-in map data, and at the end the choice of exits made from it. allBoards brings
 * the levels and the corridor into one form, in a fixed order that several tests index directly.
 * The data is first compared with a printed fixture, then treated as a graph: floorNeighbours
 * gives the open cells beside a cell, and reachable floods out from one. Only '#' counts as wall
 * there, so letters, '@' and '$' are floor. The last test feeds chooseExit scripted random numbers
 * and counts its draws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "play/level.h"
#include "play/maps.h"
#include "tests/play/play_fixture.h"
#include "tests/support/scripted_platform.h"

namespace {

// The map is held by reference, so a Board can be copied out of a temporary list but must not
// outlive the map array. lastRow and lastColumn are inclusive indices.
struct Board {
    const char* name;
    const MazeMap& map;
    GridPos start;
    GridPos exit; // NO_CELL for a random one
    int lastRow;
    int lastColumn;
};

// Indices 0 to 7 are levels 1 to 8 and index 8 is the corridor. Tests rely on this order, and the
// fixture has to list its maps in the same one. names needs an entry for each level up to
// LEVEL_COUNT.
std::vector<Board> allBoards() {
    std::vector<Board> boards;
    for (int level = 1; level <= LEVEL_COUNT; ++level) {
        static const char* const names[] = {"level 1", "level 2", "level 3", "level 4",
                                            "level 5", "level 6", "level 7", "level 8"};
        const LevelParameters& p = LEVELS[level - 1];
        boards.push_back(
            {names[level - 1], LEVEL_MAPS[level - 1], p.start, p.exit, p.lastRow, p.lastColumn});
    }
    boards.push_back({"corridor", CORRIDOR_MAP, CORRIDOR_START, CORRIDOR_EXIT, CORRIDOR_LAST_ROW,
                      CORRIDOR_LAST_COLUMN});
    return boards;
}

bool inside(const Board& board, GridPos cell) {
    return cell.row >= 0 && cell.row <= board.lastRow && cell.column >= 0 &&
           cell.column <= board.lastColumn;
}

std::vector<GridPos> floorNeighbours(const Board& board, GridPos cell) {
    std::vector<GridPos> result;
    for (GridPos step : {GridPos{1, 0}, GridPos{-1, 0}, GridPos{0, -1}, GridPos{0, 1}}) {
        GridPos next{cell.row + step.row, cell.column + step.column};
        // The bounds test has to come first: an exit on the border has a neighbour outside the
        // board, which must not be used as an index.
        if (inside(board, next) && board.map[next.row][next.column] != '#') {
            result.push_back(next);
        }
    }
    return result;
}

// Every cell a walk from `from` can reach, as row * 100 + column.
std::set<int> reachable(const Board& board, GridPos from) {
    // The packing is unique while columns stay below 100: (61, 1) becomes 6101. The starting cell
    // is counted without a look at its character.
    std::set<int> seen{from.row * 100 + from.column};
    std::deque<GridPos> open{from};
    while (!open.empty()) {
        GridPos cell = open.front();
        open.pop_front();
        for (GridPos next : floorNeighbours(board, cell)) {
            // A cell is marked when it is queued, not when it is taken out, so it enters the queue
            // once and the search ends even on maps with loops.
            if (seen.insert(next.row * 100 + next.column).second) {
                open.push_back(next);
            }
        }
    }
    return seen;
}

// Scans row by row, so the result is ordered by row, then column. Both row bounds are inclusive
// and are not checked against the board.
std::vector<GridPos> cellsHolding(const Board& board, char wanted, int firstRow, int lastRow) {
    std::vector<GridPos> cells;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = 0; column <= board.lastColumn; ++column) {
            if (board.map[row][column] == wanted) {
                cells.push_back({row, column});
            }
        }
    }
    return cells;
}

// The maps as printed in the game's description, read from tests/play/fixtures/maps.txt.
struct PrintedMap {
    std::string name;
    std::vector<std::string> rows;
};

// The checks here are non-fatal because GoogleTest's ASSERT macros need a function returning void.
// An unreadable file therefore yields an empty list, and the caller's size comparison stops the
// test.
std::vector<PrintedMap> printedMaps() {
    std::ifstream in(WARRENS_MAPS_FIXTURE);
    EXPECT_TRUE(in) << "cannot read " << WARRENS_MAPS_FIXTURE;
    std::vector<PrintedMap> maps;
    std::string line;
    while (std::getline(in, line)) {
        // A line starting with '#' is a comment only before the first map name. Later it is taken
        // for a row and fails the format check.
        if (line.empty() || (maps.empty() && line.starts_with('#'))) {
            continue;
        }
        if (line.ends_with(':')) {
            maps.push_back({line.substr(0, line.size() - 1), {}});
            continue;
        }
        if (maps.empty()) {
            ADD_FAILURE() << "a row before the first map's name: " << line;
            break;
        }
        // "NN |row|": the number must follow on, the bars must be there.
        std::vector<std::string>& rows = maps.back().rows;
        std::string number = (rows.size() < 10 ? "0" : "") + std::to_string(rows.size());
        // Row 7 must start with "07 |". The length check keeps one bar from serving as both: "00
        // |" has four characters, the shortest valid row, "00 ||", has five.
        EXPECT_TRUE(line.starts_with(number + " |") && line.ends_with('|') && line.size() >= 5)
            << maps.back().name << ": " << line;
        // Drops the four leading characters and the closing bar: "00 |######|" has 11 characters,
        // of which 6 are kept.
        rows.push_back(line.substr(4, line.size() - 5));
        EXPECT_EQ(rows.back().size(), rows.front().size()) << maps.back().name << ": " << line;
    }
    return maps;
}

TEST(BuiltInMaps, EveryCellIsAsPrinted) {
    std::vector<PrintedMap> printed = printedMaps();
    std::vector<Board> boards = allBoards();
    ASSERT_EQ(printed.size(), boards.size());
    for (std::size_t index = 0; index < boards.size(); ++index) {
        const Board& board = boards[index];
        const PrintedMap& expected = printed[index];
        SCOPED_TRACE(board.name);
        ASSERT_EQ(expected.name, index < LEVEL_COUNT ? "Level " + std::to_string(index + 1)
                                                     : std::string("Corridor"));
        // The width check below calls front(), which needs at least one row.
        ASSERT_FALSE(expected.rows.empty());
        EXPECT_EQ(board.lastRow + 1, static_cast<int>(expected.rows.size()));
        EXPECT_EQ(board.lastColumn + 1, static_cast<int>(expected.rows.front().size()));
        // Past the printed rows and columns the grid holds NUL only.
        for (int row = 0; row < MAP_ROWS; ++row) {
            const std::string wanted =
                row < static_cast<int>(expected.rows.size()) ? expected.rows[row] : "";
            // strnlen stops at the row's width, so a row filling all MAP_COLUMNS without a NUL is
            // still read within its bounds.
            std::size_t length = strnlen(board.map[row], MAP_COLUMNS);
            EXPECT_EQ(std::string(board.map[row], length), wanted) << "row " << row;
            EXPECT_TRUE(std::all_of(board.map[row] + length, board.map[row] + MAP_COLUMNS,
                                    [](char c) { return c == '\0'; }))
                << "row " << row << " goes on past its NUL";
        }
    }
}

TEST(BuiltInMaps, TheBorderIsWallButForAnExitOnIt) {
    for (const Board& board : allBoards()) {
        SCOPED_TRACE(board.name);
        int openings = 0;
        for (int row = 0; row <= board.lastRow; ++row) {
            for (int column = 0; column <= board.lastColumn; ++column) {
                bool border =
                    row == 0 || row == board.lastRow || column == 0 || column == board.lastColumn;
                if (border && board.map[row][column] != '#') {
                    EXPECT_EQ((GridPos{row, column}), board.exit);
                    ++openings;
                }
            }
        }
        // Levels 6 and 7 draw their exits inside; every fixed exit lies on the border.
        EXPECT_EQ(openings, board.exit == NO_CELL ? 0 : 1);
    }
}

TEST(BuiltInMaps, EveryFixedExitCanBeWalkedTo) {
    for (const Board& board : allBoards()) {
        // A random exit has no fixed cell to look for; the tests of levels 6 and 7 cover the cells
        // it can be drawn from.
        if (board.exit == NO_CELL) {
            continue;
        }
        SCOPED_TRACE(board.name);
        EXPECT_TRUE(
            reachable(board, board.start).contains(board.exit.row * 100 + board.exit.column));
    }
}

TEST(BuiltInMaps, PlacesAreMarkedInTheData) {
    std::vector<Board> boards = allBoards();
    // Levels 4 to 8 and the corridor carry an 'O' at the start. The list for 'E' leaves out levels
    // 6 and 7, whose exits are random.
    for (int index : {3, 4, 5, 6, 7, 8}) {
        SCOPED_TRACE(boards[index].name);
        EXPECT_EQ(boards[index].map[boards[index].start.row][boards[index].start.column], 'O');
    }
    for (int index : {3, 4, 7, 8}) {
        SCOPED_TRACE(boards[index].name);
        EXPECT_EQ(boards[index].map[boards[index].exit.row][boards[index].exit.column], 'E');
    }
    EXPECT_EQ(LEVEL_MAPS[6][TELEPORT_CELL.row][TELEPORT_CELL.column], 'A');
    EXPECT_EQ(LEVEL_MAPS[4][7][14], '$');
    for (int level = 1; level <= LEVEL_COUNT; ++level) {
        GridPos marker = CORRIDOR_MARKERS[level - 1];
        // The markers are the digits '1' to '8', computed from the character code, which works for
        // single digits only.
        EXPECT_EQ(CORRIDOR_MAP[marker.row][marker.column], '0' + level);
    }
}

// Level 6 draws its exit among the blanks, so a blank cut off from the start could make a game
// impossible to win.
TEST(BuiltInMaps, LevelSixHas449BlankCellsAllWithinReach) {
    Board level6 = allBoards()[5];
    std::vector<GridPos> blanks = cellsHolding(level6, ' ', 0, 30);
    EXPECT_EQ(blanks.size(), 449u);
    std::set<int> walkable = reachable(level6, level6.start);
    for (GridPos blank : blanks) {
        EXPECT_TRUE(walkable.contains(blank.row * 100 + blank.column))
            << blank.row << "," << blank.column;
    }
}

TEST(BuiltInMaps, LevelSevensHiddenRegionIsClosedOffAndWhole) {
    Board level7 = allBoards()[6];
    // Rows 25 to 27 are the ones a drawn row can select. Since '@' occurs only in row 27 of these,
    // draws for the other two are rejected.
    std::vector<GridPos> candidates = cellsHolding(level7, '@', 25, 27);
    std::vector<int> columns;
    for (GridPos cell : candidates) {
        EXPECT_EQ(cell.row, 27);
        columns.push_back(cell.column);
    }
    EXPECT_EQ(columns, (std::vector<int>{1,  3,  4,  5,  6,  7,  8,  9,  10, 11, 13, 14, 15,
                                         16, 17, 18, 19, 20, 21, 23, 24, 25, 27, 28, 29}));

    // Now the whole board, as the region extends beyond the cells that can be drawn. Walking from
    // the start must reach the teleport but no hidden cell, while one hidden cell must lead to all
    // the others.
    std::vector<GridPos> hidden = cellsHolding(level7, '@', 0, 30);
    EXPECT_EQ(hidden.size(), 59u);
    std::set<int> walkable = reachable(level7, level7.start);
    EXPECT_TRUE(walkable.contains(TELEPORT_CELL.row * 100 + TELEPORT_CELL.column));
    std::set<int> region = reachable(level7, hidden.front());
    for (GridPos cell : hidden) {
        EXPECT_FALSE(walkable.contains(cell.row * 100 + cell.column));
        EXPECT_TRUE(region.contains(cell.row * 100 + cell.column));
    }
    EXPECT_EQ(region.size(), hidden.size()); // only '@' floor there
}

TEST(BuiltInMaps, TheCorridorIsOnePathPastTheMarkersInOrder) {
    Board corridor = allBoards()[8];
    std::vector<GridPos> path{corridor.start};
    GridPos previous = NO_CELL;
    // Follows the corridor without turning back until no way leads on. The fork check also
    // guarantees an end: coming back to a visited cell would need another opening there, which
    // would have failed on the first visit.
    while (true) {
        std::vector<GridPos> onward;
        for (GridPos next : floorNeighbours(corridor, path.back())) {
            if (!(next == previous)) {
                onward.push_back(next);
            }
        }
        ASSERT_LE(onward.size(), 1u)
            << "a fork at " << path.back().row << "," << path.back().column;
        if (onward.empty()) {
            break;
        }
        previous = path.back();
        path.push_back(onward.front());
    }
    EXPECT_EQ(path.back(), CORRIDOR_EXIT);
    EXPECT_EQ(reachable(corridor, corridor.start).size(), path.size());
    // Filled in the order the walk meets the markers, so a swapped, missing or repeated one
    // changes the list.
    std::vector<int> markersMet;
    for (GridPos cell : path) {
        for (int level = 1; level <= LEVEL_COUNT; ++level) {
            if (CORRIDOR_MARKERS[level - 1] == cell) {
                markersMet.push_back(level);
            }
        }
    }
    EXPECT_EQ(markersMet, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// randoms is the whole supply and draws the number that must be used, so stopping early fails as
// well as drawing on.
struct ExitCase {
    const char* name;
    int level;
    std::vector<int> randoms;
    GridPos exit;
    int draws;
};

TEST(ChooseExit, RandomExitsAreDrawnRowFirstUntilTheirCharacterIsMet) {
    // Values are used in pairs, row then column, and a pair that lands on the wrong character is
    // dropped whole. For level 6, 38 % 31 = 7 and 32739 % 31 = 3 give (7, 3). For level 7 the row
    // is 25 plus the value modulo 3, so 32765 gives 27, and 60 % 31 = 29 is the column.
    const ExitCase cases[] = {
        {"level 6 skips the start's 'O' and a wall", 6, {1, 1, 0, 0, 7, 3}, {7, 3}, 6},
        {"level 6 takes values modulo 31", 6, {31 + 7, 32767 - 31 + 3}, {7, 3}, 2},
        {"level 7 skips rows 25 and 26 and row 27's walls",
         7,
         {0, 1, 1, 5, 2, 2, 2, 9},
         {27, 9},
         8},
        {"level 7 takes the row modulo 3, the column modulo 31", 7, {32765, 31 + 29}, {27, 29}, 2},
        {"a fixed exit draws nothing", 8, {}, {61, 1}, 0},
        {"level 1", 1, {}, {1, 5}, 0},
    };
    for (const ExitCase& exit : cases) {
        SCOPED_TRACE(exit.name);
        resetPlay();
        scriptRandom([values = exit.randoms, next = std::size_t{0}]() mutable {
            return next < values.size() ? values[next++] : throw ScriptExhausted{};
        });
        EXPECT_EQ(chooseExit(exit.level), exit.exit);
        EXPECT_EQ(countCalls("nextRandom()"), exit.draws);
    }
}

} // namespace
