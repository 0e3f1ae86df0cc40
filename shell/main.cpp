/*
 * Starts the game: the loaded settings decide whether music plays, and the window stays open until
 * the main menu returns.
 */
#include "platform/kit.h"
#include "platform/services.h"
#include "shell/main_menu.h"
#include "shell/player_sprite.h"
#include "shell/settings.h"

int main() {
    loadSettings();
    if (bgmOn != 0) {
        startMusic();
    } else {
        stopMusic();
    }
    openWindow(1400, 820, WINDOW_NO_CLOSE);
    loadImageResource(&playerSprite, L"IMAGE", L"MARIO", 0, 0, false);
    seedRandom();
    runMainMenu();
    closeWindow();
    return 0;
}
