/*
 * Paints the page both menus start from and moves their selection box. A move fills the old square
 * with the background colour and then draws the new one, so `left` must be the column the box was
 * last drawn at.
 */
#include "shell/menu_screen.h"

#include "platform/kit.h"
#include "platform/services.h"
#include "shell/look.h"
#include "shell/texts.h"

namespace {

constexpr Color COLOR_TITLE = 0x000000;
constexpr int FIRST_ROW = 1;
constexpr int LAST_ROW = 3;

// At either end newRow equals *row, and the box is simply erased and redrawn in place.
void moveBoxTo(int* row, int newRow, int left) {
    setFillColor(COLOR_BACKGROUND);
    drawMenuBox(*row, left);
    *row = newRow;
    setFillColor(COLOR_MENU);
    drawMenuBox(*row, left);
}

} // namespace

void beginMenuScreen() {
    setTextBackColor(COLOR_BACKGROUND);
    setFillColor(COLOR_BACKGROUND);
    setLineColor(COLOR_BACKGROUND);
    fillRect(0, 0, 1399, 819);

    setTextColor(COLOR_TITLE);
    setTextStyle(30, 0, KAI_FACE);
    drawText(0, 0, toWide(textOf(TEXT_TITLE)));

    setTextStyle(60, 0, KAI_FACE);
    setTextColor(COLOR_MENU);
}

void drawMenuBox(int row, int left) {
    // Row 2 gives y 170 to 190, level with the text drawn at y 150.
    fillRect(left, row * 100 - 30, left + 20, row * 100 - 10);
}

void moveMenuBox(int* row, int left) {
    if (keyTapped(KEY_W) || keyTapped(KEY_UP)) {
        moveBoxTo(row, *row > FIRST_ROW ? *row - 1 : *row, left);
    }
    if (keyTapped(KEY_S) || keyTapped(KEY_DOWN)) {
        moveBoxTo(row, *row < LAST_ROW ? *row + 1 : *row, left);
    }
}
