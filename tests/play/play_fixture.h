// Shared set-up and log readers for the tests of boards, movement, levels and the corridor.
#pragma once

#include <string>
#include <vector>

#include "play/board.h"

// A colour no board uses, so the sprite's pixels are told apart from walls and floor.
constexpr Color SPRITE_COLOR = 0x00C000;

// A fresh scripted run in English with `size`-pixel cells and a plain sprite of that size.
void resetPlay(int size = 26);

// The kit calls logged from `first` on.
std::vector<std::string> kitLogFrom(std::size_t first);
// The index of the first kit call at or after `from` that equals `call`, or the log's size.
std::size_t findCall(const std::string& call, std::size_t from = 0);
// How many logged kit calls begin with `prefix`.
int countCalls(const std::string& prefix);
// Every text written at the board's top-left corner: the captions and banners, in order.
std::vector<std::string> topLineTexts();

// The seven calls of a marker with `letter` at `cell`, at the current cell size.
std::vector<std::string> markerCalls(GridPos cell, const std::string& letter);

// Every pixel of `cell`'s square is `color`.
bool cellIsAll(GridPos cell, Color color);
