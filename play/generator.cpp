/*
 * Grows a maze from room (1, 1) by repeatedly picking a random wall from the frontier and opening
 * it if the room behind is still solid. Rooms lie on odd rows and columns, with the walls between
 * them on even ones. The limits, currentCell and workGrid are shared state that generateMaze
 * resets before the first addFrontier.
 */
#include "play/generator.h"

#include "platform/services.h"
#include "shell/settings.h"

std::vector<FrontierEntry> frontier;
MazeMap randomMazeMap;

namespace {

int workGrid[WORK_GRID_SIZE][WORK_GRID_SIZE];
int rowLimit = 0;
int columnLimit = 0;
GridPos currentCell{1, 1};

GridPos stepped(int row, int column, int direction) {
    switch (direction) {
    case DIR_DOWN:
        return {row + 1, column};
    case DIR_RIGHT:
        return {row, column + 1};
    case DIR_LEFT:
        return {row, column - 1};
    default:
        return {row - 1, column};
    }
}

// The order of these tests fixes the maze for a given random sequence.
void addFrontier() {
    const int r = currentCell.row;
    const int c = currentCell.column;
    // Row and column 0 and limit + 1 are never listed, so the border stays solid.
    if (r + 1 <= rowLimit && workGrid[r + 1][c] == CELL_SOLID) {
        frontier.push_back({r + 1, c, DIR_DOWN});
    }
    if (c + 1 <= columnLimit && workGrid[r][c + 1] == CELL_SOLID) {
        frontier.push_back({r, c + 1, DIR_RIGHT});
    }
    if (r - 1 >= 1 && workGrid[r - 1][c] == CELL_SOLID) {
        frontier.push_back({r - 1, c, DIR_UP});
    }
    if (c - 1 >= 1 && workGrid[r][c - 1] == CELL_SOLID) {
        frontier.push_back({r, c - 1, DIR_LEFT});
    }
}

} // namespace

int mazeSize() {
    const int index = mapSizeIndex >= 0 && mapSizeIndex <= 5 ? mapSizeIndex : 0;
    // The side must be odd: index 2 gives 25, so a wall at 24 leads to a room at 25, not into the
    // border.
    return index * 10 + 5;
}

GeneratedMaze generateMaze() {
    const int size = mazeSize();
    rowLimit = size;
    columnLimit = size;

    currentCell = {1, 1};
    frontier.clear();
    for (auto& row : workGrid) {
        for (int& cell : row) {
            cell = CELL_SOLID;
        }
    }
    workGrid[1][1] = CELL_CARVED;
    addFrontier();

    while (!frontier.empty()) {
        const int count = static_cast<int>(frontier.size());
        const int i = nextRandom() % count;
        // A copy: addFrontier may grow the list and move its entries.
        const FrontierEntry entry = frontier[i];
        currentCell = stepped(entry.row, entry.column, entry.direction);
        // A wall can be listed from both sides, or its far room reached another way; opening it
        // then would make a loop.
        if (workGrid[currentCell.row][currentCell.column] == CELL_SOLID) {
            workGrid[currentCell.row][currentCell.column] = CELL_CARVED;
            // Carved before addFrontier runs, so the new room doesn't list the wall it was entered
            // through.
            workGrid[entry.row][entry.column] = CELL_CARVED;
            addFrontier();
        }
        // Index i still names this entry, since addFrontier only appends.
        frontier.erase(frontier.begin() + i);
    }

    for (int r = 0; r <= rowLimit + 1; ++r) {
        for (int c = 0; c <= columnLimit + 1; ++c) {
            randomMazeMap[r][c] = workGrid[r][c] == CELL_CARVED ? ' ' : '#';
        }
    }
    // The exit is the far corner room, both coordinates being odd.
    return {{1, 1}, {1, 1}, {rowLimit, columnLimit}, rowLimit + 1, columnLimit + 1};
}
