#include "play/campaign.h"

#include "platform/services.h"
#include "play/level.h"
#include "play/maps.h"
#include "play/movement.h"
#include "shell/player_sprite.h"
#include "shell/texts.h"

namespace {

void loadSpriteAt(int size) {
    loadImageResource(&playerSprite, L"IMAGE", L"MARIO", size, size, true);
}

void startLevel(int level) {
    const LevelParameters& parameters = LEVELS[level - 1];
    // Drawn before the call, so ahead of any random draw the level itself makes.
    GridPos exit = chooseExit(level);
    bool smallCells = parameters.cellSize != CORRIDOR_CELL_SIZE;
    if (smallCells) {
        cellSize = parameters.cellSize;
        loadSpriteAt(parameters.cellSize);
    }
    playLevel(level, LEVEL_MAPS[level - 1], parameters.start, parameters.start, exit,
              parameters.lastRow, parameters.lastColumn);
    if (smallCells) {
        loadSpriteAt(CORRIDOR_CELL_SIZE);
        cellSize = CORRIDOR_CELL_SIZE;
    }
}

// The level whose marker is at `position`, or 0.
int markerLevel(GridPos position) {
    for (int level = 1; level <= LEVEL_COUNT; ++level) {
        if (CORRIDOR_MARKERS[level - 1] == position) {
            return level;
        }
    }
    return 0;
}

} // namespace

void drawCampaignMap(int lastRow, int lastColumn, GridPos player, GridPos exit) {
    clearScreen();
    drawWalls(CORRIDOR_MAP, lastRow, lastColumn);
    // Played levels keep their markers: the corridor shows no progress.
    for (GridPos marker : CORRIDOR_MARKERS) {
        drawLetterMarker(marker, L"C");
    }
    drawSprite(player);
    drawLetterMarker(exit, L"E");
    drawCaption(textOf(TEXT_CAMPAIGN_CAPTION));
}

void runCampaign() {
    GridPos position = CORRIDOR_START;
    // Levels started so far this visit, won or left alike.
    int played = 0;
    drawCampaignMap(CORRIDOR_LAST_ROW, CORRIDOR_LAST_COLUMN, position, CORRIDOR_EXIT);
    while (!stepPlayer(CORRIDOR_MAP, &position, nullptr, KEY_ESC)) {
        int level = markerLevel(position);
        if (level != 0 && played < level) {
            startLevel(level);
            ++played;
            drawCampaignMap(CORRIDOR_LAST_ROW, CORRIDOR_LAST_COLUMN, position, CORRIDOR_EXIT);
        }
        if (position == CORRIDOR_EXIT) {
            drawBanner(L"COMPLITE!", CORRIDOR_LAST_COLUMN);
            sleepMs(2000);
            return;
        }
    }
}
