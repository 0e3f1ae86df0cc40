/*
 * Reads a maze back from a picture of the window: once the far walls show, cells become a grid of
 * walls, which can be counted or searched for a way out.
 */
#include "maze_view.h"

#include "board_view.h"

namespace e2e {

bool mazeDrawn(const Picture& picture, const MazeSize& maze) {
    const int last = maze.side + 1;
    const int cell = maze.cellPixels;
    // For side 5 and 20-pixel cells, `last` is 6: the bottom strip starts at y 120 and is 140
    // wide.
    const Rect bottom = {0, last * cell, (last + 1) * cell, cell};
    const Rect right = {last * cell, cell, cell, last * cell};
    return picture.all(bottom, WALL) && picture.all(right, WALL);
}

Walls readMaze(const Picture& picture, const MazeSize& maze) {
    const int last = maze.side + 1;
    const int cell = maze.cellPixels;
    // Everything starts as wall; the loops skip the outer ring, so it stays so.
    Walls walls(last + 1, std::vector<bool>(last + 1, true));
    for (int r = 1; r < last; ++r) {
        for (int c = 1; c < last; ++c) {
            walls[r][c] = picture.at(c * cell + cell / 2, r * cell + cell / 2) == WALL;
        }
    }
    return walls;
}

int floorCells(const Walls& walls) {
    int floor = 0;
    // Adding to r, not subtracting from the unsigned size, keeps an empty grid from wrapping
    // round.
    for (std::size_t r = 1; r + 1 < walls.size(); ++r) {
        for (std::size_t c = 1; c + 1 < walls.size(); ++c) {
            floor += walls[r][c] ? 0 : 1;
        }
    }
    return floor;
}

std::optional<std::vector<int>> wayOut(const Walls& walls) {
    const int n = static_cast<int>(walls.size());
    const int side = n - 2;
    return maze::wayThrough(n, n, [&walls](int row, int column) { return !walls[row][column]; },
                            {1, 1}, {side, side});
}

} // namespace e2e
