// The one step that every play loop runs per pass.
#pragma once

#include "play/board.h"

// Polls the direction keys in their fixed order and moves the player by at most one cell, or
// back to `*resetPoint` on R when the loop has one (null otherwise). Returns whether
// `leaveKey` was tapped, which is queried only when nothing else acted.
bool stepPlayer(const MazeMap& map, GridPos* position, const GridPos* resetPoint, int leaveKey);
