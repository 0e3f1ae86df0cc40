// The campaign's fixed mazes, the eight levels and the corridor that leads through them, with
// the places and sizes each level is played with.
#pragma once

#include "play/board.h"

constexpr int LEVEL_COUNT = 8;

// Level k is at index k - 1. Floor characters other than ' ' and '@' only mark places in the
// data; what is drawn there comes from the positions below, never from the map.
extern const MazeMap LEVEL_MAPS[LEVEL_COUNT];
extern const MazeMap CORRIDOR_MAP;

// A cell drawn at random, row first, from a band of rows, until the map holds `wanted` there.
struct RandomCellRule {
    int firstRow;
    int rowCount;
    int columnCount;
    char wanted;
};

constexpr RandomCellRule FIXED_EXIT{0, 0, 0, '\0'};
constexpr RandomCellRule ANY_BLANK_CELL{0, 31, 31, ' '};
// Level 7's walled-off band, for its exit and for its teleport's destination alike.
constexpr RandomCellRule HIDDEN_CELL{25, 3, 31, '@'};

constexpr GridPos NO_CELL{-1, -1};

struct LevelParameters {
    GridPos start; // also where R takes the player back to
    GridPos exit;  // NO_CELL where the exit is drawn anew for each start
    RandomCellRule randomExit;
    int lastRow;
    int lastColumn;
    int cellSize;
};

extern const LevelParameters LEVELS[LEVEL_COUNT];

// Draws from nextRandom until `rule` meets its character; the maps hold enough of them.
GridPos pickRandomCell(const MazeMap& map, RandomCellRule rule);
// The exit of `level` for one start: its fixed cell, or one drawn by its rule.
GridPos chooseExit(int level);

constexpr int CORRIDOR_LAST_ROW = 16;
constexpr int CORRIDOR_LAST_COLUMN = 8;
constexpr int CORRIDOR_CELL_SIZE = 26;
constexpr GridPos CORRIDOR_START{1, 1};
constexpr GridPos CORRIDOR_EXIT{15, 0};
// The marker of level k is at index k - 1; the path meets them in that order.
constexpr GridPos CORRIDOR_MARKERS[LEVEL_COUNT] = {
    {1, 4}, {3, 4}, {5, 4}, {7, 4}, {9, 4}, {11, 4}, {13, 4}, {15, 4},
};
