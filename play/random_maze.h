// The random-maze mode: a fresh maze of the chosen size each time.
#pragma once

// The edge of a cell in pixels on the largest mazes: the smallest cells the game draws, which
// the page's view of a small screen keeps large enough to see.
constexpr int SMALL_CELL = 13;

void runRandomMap();
