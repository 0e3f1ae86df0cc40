// The maze generator: randomized Prim's algorithm on a grid of cell states, written out as a
// board of '#' walls and ' ' floor in randomMazeMap.
#pragma once

#include <vector>

#include "play/board.h"

constexpr int WORK_GRID_SIZE = 100;

constexpr int CELL_SOLID = -1;
constexpr int CELL_CARVED = 2;

// Direction of the step from a carved room to a wall cell next to it.
constexpr int DIR_DOWN = 1;
constexpr int DIR_RIGHT = 2;
constexpr int DIR_LEFT = 4;
constexpr int DIR_UP = 8;

// A wall cell next to a carved room; one more step in `direction` reaches the room beyond.
struct FrontierEntry {
    int row;
    int column;
    int direction;
};

// What a board needs beside its map.
struct GeneratedMaze {
    GridPos start;
    GridPos resetPoint;
    GridPos exit;
    int lastRow;
    int lastColumn;
};

// Empty between generations; its storage is kept for the next one.
extern std::vector<FrontierEntry> frontier;
// Every maze lands in its top-left (N + 2) x (N + 2) block, rows without a terminator.
extern MazeMap randomMazeMap;

// The side N of the maze that mapSizeIndex selects: 5, 15, ..., 55. Any index outside 0..5
// reads as 0, so the grids are never overrun.
int mazeSize();
// Carves a fresh maze of side mazeSize() into randomMazeMap, one nextRandom per step.
GeneratedMaze generateMaze();
