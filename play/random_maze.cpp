#include "play/random_maze.h"

#include "platform/kit.h"
#include "platform/services.h"
#include "play/board.h"
#include "play/generator.h"
#include "play/movement.h"
#include "shell/player_sprite.h"
#include "shell/settings.h"
#include "shell/texts.h"

namespace {

constexpr int NORMAL_CELL = 26;
// From this size index on, the board would not fit the window at normal cells.
constexpr int FIRST_SMALL_CELL_SIZE_INDEX = 3;

void useCellSize(int size) {
    cellSize = size;
    loadImageResource(&playerSprite, L"IMAGE", L"MARIO", size, size, true);
}

} // namespace

void runRandomMap() {
    // Decided once, so that leaving in any way undoes the switch.
    const bool smallCells = mapSizeIndex >= FIRST_SMALL_CELL_SIZE_INDEX;
    if (smallCells) {
        useCellSize(SMALL_CELL);
    }

    const GeneratedMaze maze = generateMaze();
    clearScreen();
    clearBoard(maze.lastRow, maze.lastColumn);
    drawWalls(randomMazeMap, maze.lastRow, maze.lastColumn);
    drawSprite(maze.start);
    drawLetterMarker(maze.exit, L"E");
    drawCaption(textOf(TEXT_RANDOM_MAP_CAPTION));

    GridPos position = maze.start;
    while (!stepPlayer(randomMazeMap, &position, &maze.resetPoint, KEY_ESC)) {
        if (position == maze.exit) {
            drawBanner(L"You win!", maze.lastColumn);
            sleepMs(1000);
            break;
        }
    }

    if (smallCells) {
        useCellSize(NORMAL_CELL);
    }
}
