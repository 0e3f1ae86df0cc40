// What the canvas tests draw with and count: their colours, the Kai face, and one text drawn
// alone on a cleared canvas.
#pragma once

#include <string_view>

#include "platform/canvas.h"

constexpr Color BLACK = 0x000000;
constexpr Color WHITE = 0xFFFFFF;
constexpr Color MENU_BLUE = 0xFF901E; // RGB(30,144,255)
constexpr Color RED = 0x0000FF;
constexpr Color GREEN = 0x00FF00;
constexpr std::wstring_view KAI = L"楷体";

// How many pixels of the rectangle (inclusive corners) have `color`.
int countColor(int left, int top, int right, int bottom, Color color);
// The whole canvas in `color`, with no damage left.
void paintCanvas(Color color);
// The box of one drawText on a green canvas, in red on blue.
CanvasRect drawTextBox(int x, int y, int height, std::wstring_view text);
