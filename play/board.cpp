/*
 * Paints mazes by turning grid positions into pixel rectangles scaled by the shared cellSize.
 * Whoever changes cellSize must also load playerSprite at the new size, because drawSprite passes
 * no size. The drawing functions set the colours they depend on, but drawCaption relies on the
 * text style left by an earlier call.
 */
#include "play/board.h"

#include "shell/player_sprite.h"
#include "shell/texts.h"

int cellSize = 26;

namespace {

struct CellRect {
    int left;
    int top;
    int right;
    int bottom;
};

// Right and bottom are the cell's own last pixels, so neighbours don't overlap. With 26-pixel
// cells, row 2, column 3 spans x 78 to 103 and y 52 to 77.
CellRect cellRect(GridPos cell) {
    int left = cell.column * cellSize;
    int top = cell.row * cellSize;
    return {left, top, left + cellSize - 1, top + cellSize - 1};
}

void fillCell(GridPos cell) {
    CellRect rect = cellRect(cell);
    fillRect(rect.left, rect.top, rect.right, rect.bottom);
}

void useFillAndLine(Color color) {
    setFillColor(color);
    setLineColor(color);
}

} // namespace

void clearScreen() {
    setTextBackColor(COLOR_BACKGROUND);
    useFillAndLine(COLOR_BACKGROUND);
    fillRect(0, 0, 1399, 819);
}

void clearBoard(int lastRow, int lastColumn) {
    setTextBackColor(COLOR_BACKGROUND);
    useFillAndLine(COLOR_BACKGROUND);
    // The last indices are inclusive, hence the + 1: lastColumn 8 means nine columns, ending at
    // pixel 233 with 26-pixel cells.
    fillRect(0, 0, (lastColumn + 1) * cellSize - 1, (lastRow + 1) * cellSize - 1);
}

void drawWalls(const MazeMap& map, int lastRow, int lastColumn) {
    useFillAndLine(COLOR_WALL);
    for (int row = 0; row <= lastRow; ++row) {
        for (int column = 0; column <= lastColumn; ++column) {
            if (map[row][column] == '#') {
                fillCell({row, column});
            }
        }
    }
}

void drawLetterMarker(GridPos cell, std::wstring_view letter) {
    useFillAndLine(COLOR_MARKER);
    fillCell(cell);
    setTextBackColor(COLOR_MARKER);
    setTextStyle(cellSize, 0, KAI_FACE);
    setTextColor(COLOR_BACKGROUND);
    CellRect rect = cellRect(cell);
    drawText(rect.left + 5, rect.top, letter);
}

void drawSprite(GridPos cell) {
    CellRect rect = cellRect(cell);
    putImage(rect.left, rect.top, &playerSprite, PUT_COPY);
}

void eraseCell(GridPos cell) {
    useFillAndLine(COLOR_BACKGROUND);
    fillCell(cell);
}

void drawCaption(const std::string& text) {
    setTextColor(COLOR_BANNER_TEXT);
    setTextBackColor(COLOR_WALL);
    drawText(0, 0, toWide(text));
    // Wall colour was only for the caption's strip; later text gets the plain background again.
    setTextBackColor(COLOR_BACKGROUND);
}

void drawBanner(std::wstring_view text, int lastColumn) {
    useFillAndLine(COLOR_WALL);
    fillRect(0, 0, (lastColumn + 1) * cellSize - 1, cellSize - 1);
    setTextBackColor(COLOR_WALL);
    setTextStyle(cellSize, 0, KAI_FACE);
    setTextColor(COLOR_BANNER_TEXT);
    drawText(0, 0, text);
}
