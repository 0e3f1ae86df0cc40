// How a maze board is drawn: its types, the cell geometry, the colours and the eight drawing
// elements from which the play screens compose their pictures.
#pragma once

#include <string>
#include <string_view>

#include "platform/kit.h"
#include "shell/look.h"

constexpr int MAP_ROWS = 80;
constexpr int MAP_COLUMNS = 80;

// Rows of single-byte characters; only '#' is a wall. The used part runs to lastRow and
// lastColumn, which travel beside the map and bound every read.
using MazeMap = char[MAP_ROWS][MAP_COLUMNS];

struct GridPos {
    int row;
    int column;
    bool operator==(const GridPos&) const = default;
};

constexpr Color COLOR_WALL = 0xFFBB70;
constexpr Color COLOR_MARKER = 0x1F1FE2;
constexpr Color COLOR_BANNER_TEXT = 0x33302D;

// The edge of a cell in pixels: 26, or 13 on the largest boards.
extern int cellSize;

void clearScreen();
void clearBoard(int lastRow, int lastColumn);
void drawWalls(const MazeMap& map, int lastRow, int lastColumn);
void drawLetterMarker(GridPos cell, std::wstring_view letter);
void drawSprite(GridPos cell);
void eraseCell(GridPos cell);
// Writes in the text style in force, which every screen leaves at its exit marker's.
void drawCaption(const std::string& text);
void drawBanner(std::wstring_view text, int lastColumn);
