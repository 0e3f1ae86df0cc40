/*
 * Builds a level's caption and runs the level from first drawing to win or leave. playLevel paints
 * the board once, then lets stepPlayer move and redraw the player, checking the position after
 * each pass that doesn't leave. Only the teleport level adds a jump between the move and the exit
 * test.
 */
#include "play/level.h"

#include "platform/services.h"
#include "play/maps.h"
#include "play/movement.h"
#include "shell/texts.h"

namespace {

constexpr int TELEPORT_LEVEL = 7;
constexpr int NO_HINT = -1;

// The hint appended to the caption of level k, at index k - 1.
constexpr int CAPTION_HINTS[LEVEL_COUNT] = {
    NO_HINT,           NO_HINT,           NO_HINT,           NO_HINT,
    TEXT_HINT_LEVEL_5, TEXT_HINT_LEVEL_6, TEXT_HINT_LEVEL_7, TEXT_HINT_LEVEL_8,
};

} // namespace

std::string levelCaption(int level) {
    if (level == 1) {
        return textOf(TEXT_LEVEL_1_CAPTION);
    }
    std::string caption = textOf(TEXT_LEVEL_PREFIX);
    // Yields one digit, which suffices for levels 1 to 8.
    caption += static_cast<char>('0' + level);
    caption += textOf(TEXT_LEVEL_SUFFIX);
    if (CAPTION_HINTS[level - 1] != NO_HINT) {
        caption += textOf(CAPTION_HINTS[level - 1]);
    }
    return caption;
}

void playLevel(int level, const MazeMap& map, GridPos start, GridPos resetPoint, GridPos exit,
               int lastRow, int lastColumn) {
    bool teleports = level == TELEPORT_LEVEL;
    GridPos destination = NO_CELL;

    clearScreen();
    clearBoard(lastRow, lastColumn);
    drawWalls(map, lastRow, lastColumn);
    if (teleports) {
        // Fixed for the whole call, so every return to the teleport leads to the same cell.
        destination = pickRandomCell(map, HIDDEN_CELL);
        drawLetterMarker(TELEPORT_CELL, L"A");
    }
    drawSprite(start);
    drawLetterMarker(exit, L"E");
    // Comes after the exit marker because drawCaption writes in the text style that marker sets.
    drawCaption(levelCaption(level));

    GridPos position = start;
    while (!stepPlayer(map, &position, &resetPoint, KEY_F11)) {
        if (teleports && position == TELEPORT_CELL) {
            // stepPlayer has already drawn the sprite here, so it's wiped before the player
            // reappears at the destination.
            eraseCell(TELEPORT_CELL);
            position = destination;
            drawSprite(position);
        }
        // Tested after the jump, so landing directly on the exit wins in the same pass.
        if (position == exit) {
            drawBanner(L"You win!", lastColumn);
            sleepMs(1000);
            return;
        }
    }
}
