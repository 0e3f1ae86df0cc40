/*
 * Draws a menu's selection box and moves it by key, painting the old place in the background
 * colour before the new one.
 */
#include "shell/menu_box.h"

#include "platform/kit.h"
#include "platform/services.h"
#include "play/board.h"
#include "shell/main_menu.h"

namespace {

constexpr int FIRST_ROW = 1;
constexpr int LAST_ROW = 3;

void moveBoxTo(int* row, int newRow, int left) {
    setFillColor(COLOR_BACKGROUND);
    drawMenuBox(*row, left);
    *row = newRow;
    setFillColor(COLOR_MENU);
    drawMenuBox(*row, left);
}

} // namespace

void drawMenuBox(int row, int left) {
    fillRect(left, row * 100 - 30, left + 20, row * 100 - 10);
}

void moveMenuBox(int* row, int left) {
    if (keyTapped(KEY_W) || keyTapped(KEY_UP)) {
        // On the first row the number stays as it is and the box is redrawn in place.
        moveBoxTo(row, *row > FIRST_ROW ? *row - 1 : *row, left);
    }
    if (keyTapped(KEY_S) || keyTapped(KEY_DOWN)) {
        moveBoxTo(row, *row < LAST_ROW ? *row + 1 : *row, left);
    }
}
