/*
 * Shows the three settings and runs the loop that changes them. H steps the selected row's setting
 * to its next value, which is saved at once, and the page is then redrawn from the globals. Esc
 * therefore has nothing left to save.
 */
#include "shell/settings_screen.h"

#include "platform/kit.h"
#include "platform/services.h"
#include "shell/look.h"
#include "shell/menu_screen.h"
#include "shell/settings.h"
#include "shell/texts.h"

namespace {

// Unlike the main menu's, this box keeps its column in both languages.
constexpr int BOX_LEFT = 1000;

struct ScreenText {
    int id;
    const int* offset; // the setting whose value picks the entry, or none for a label
    int x;
    int y;
};

const ScreenText SCREEN_TEXTS[] = {
    {TEXT_LANGUAGE, nullptr, 50, 50},  {TEXT_LANGUAGE_VALUE, &languageIndex, 550, 50},
    {TEXT_MAP_SIZE, nullptr, 50, 150}, {TEXT_MAP_SIZE_VALUE, &mapSizeIndex, 550, 150},
    {TEXT_BGM, nullptr, 50, 250},      {TEXT_BGM_VALUE, &bgmOn, 550, 250},
};

// Values wrap round: map size 5 goes to (5 + 1) % 6 = 0, which keeps each one inside its range of
// texts.
void stepSetting(int row) {
    if (row == 1) {
        languageIndex = (languageIndex + 1) % 2;
        saveSetting(LANGUAGE_KEY, languageIndex);
    } else if (row == 2) {
        mapSizeIndex = (mapSizeIndex + 1) % 6;
        saveSetting(MAP_SIZE_KEY, mapSizeIndex);
    } else {
        bgmOn = (bgmOn + 1) % 2;
        // Music follows the new value at once, without waiting for the next start.
        if (bgmOn != 0) {
            startMusic();
        } else {
            stopMusic();
        }
        saveSetting(MUSIC_KEY, bgmOn);
    }
}

} // namespace

void drawSettingsScreen(int row) {
    beginMenuScreen();
    for (const ScreenText& text : SCREEN_TEXTS) {
        // The offset is read at each draw: mapSizeIndex 3 gives entry 18 + 3 = 21, "35 by 35" in
        // English.
        const int id = text.id + (text.offset != nullptr ? *text.offset : 0);
        drawText(text.x, text.y, toWide(textOf(id)));
    }

    setFillColor(COLOR_MENU);
    drawMenuBox(row, BOX_LEFT);
}

void runSettings() {
    int row = 1;
    drawSettingsScreen(row);
    for (;;) {
        moveMenuBox(&row, BOX_LEFT);
        if (keyTapped(KEY_H)) {
            stepSetting(row);
            // A new language changes every text, the title included, so the whole page is drawn
            // again.
            drawSettingsScreen(row);
        }
        if (keyTapped(KEY_ESC)) {
            return;
        }
    }
}
