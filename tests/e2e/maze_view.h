// A random maze as the window shows it: whether it is drawn whole, its walls read off the
// picture, and the way from its start to its exit.
#pragma once

#include "harness.h"
#include "screens.h"
#include "tests/support/maze_way.h"

#include <optional>
#include <vector>

namespace e2e {

// Rows of cells, true for a wall, over the board and its outer walls.
using Walls = std::vector<std::vector<bool>>;

// The whole board is drawn: its bottom row and, below row 0, its right column are wall.
bool mazeDrawn(const Picture& picture, const MazeSize& maze);
// Each cell told by its middle pixel; the outer walls are taken as they must be (row 0 carries
// the caption over them).
Walls readMaze(const Picture& picture, const MazeSize& maze);
// Floor cells inside the outer walls: a perfect maze of (side + 1) / 2 rooms a side has
// 2 × rooms² − 1 of them.
int floorCells(const Walls& walls);
// The moves (indices into maze::MOVES) from (1, 1) to (side, side), or nullopt.
std::optional<std::vector<int>> wayOut(const Walls& walls);

} // namespace e2e
