// One built-in level: its board, the walk to the exit or F11, and the win banner.
#pragma once

#include <string>

#include "play/board.h"

// The cell on level 7 that sends the player into the walled-off band.
constexpr GridPos TELEPORT_CELL{24, 15};

// The level's name and hint in the current language.
std::string levelCaption(int level);

// Returns after "You win!" and its pause, or at once on F11; the caller cannot tell which.
void playLevel(int level, const MazeMap& map, GridPos start, GridPos resetPoint, GridPos exit,
               int lastRow, int lastColumn);
