/*
 * Draws the main menu and runs its key loop until Esc returns to the caller. The chosen screen
 * runs inside runRow, so the loop waits for it and then paints the whole menu again, in whatever
 * language is then in force.
 */
#include "shell/main_menu.h"

#include "platform/kit.h"
#include "platform/services.h"
#include "play/campaign.h"
#include "play/random_maze.h"
#include "shell/look.h"
#include "shell/menu_screen.h"
#include "shell/settings.h"
#include "shell/settings_screen.h"
#include "shell/texts.h"

namespace {

// The box stands beside the end of the longest row text, which is wider in English.
int boxLeft() {
    return languageIndex == 0 ? 500 : 1000;
}

void runRow(int row) {
    if (row == 1) {
        runCampaign();
    } else if (row == 2) {
        runRandomMap();
    } else {
        runSettings();
    }
}

} // namespace

void drawMainMenu(int row) {
    beginMenuScreen();
    drawText(50, 50, toWide(textOf(TEXT_MENU_CAMPAIGN)));
    drawText(50, 150, toWide(textOf(TEXT_MENU_RANDOM_MAP)));
    drawText(50, 250, toWide(textOf(TEXT_MENU_SETTINGS)));
    // A label only: the box stops at row 3.
    drawText(50, 350, toWide(textOf(TEXT_MENU_COMING_SOON)));

    setFillColor(COLOR_MENU);
    drawMenuBox(row, boxLeft());
}

void runMainMenu() {
    int row = 1;
    drawMainMenu(row);
    for (;;) {
        // The column is worked out on each pass, because the settings screen can change the
        // language and with it the column, from 500 to 1000.
        moveMenuBox(&row, boxLeft());
        if (keyTapped(KEY_H)) {
            runRow(row);
            drawMainMenu(row);
        }
        if (keyTapped(KEY_ESC)) {
            return;
        }
    }
}
