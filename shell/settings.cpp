#include "shell/settings.h"

#include <string>

#include "platform/services.h"

int languageIndex = 0;
int mapSizeIndex = 0;
int bgmOn = 0;

namespace {

const std::string SETTINGS_FILE = std::string("./") + SETTINGS_FILE_NAME;

// A value the game has no text or maze size for reads as 0, and 0 is written back: past the
// last valid value the one-character form would no longer even be a digit.
int readSetting(const char* key, int largest) {
    int value = readProfileInt(SETTINGS_FILE, SETTINGS_SECTION, key, 0);
    return (value >= 0 && value <= largest) ? value : 0;
}

} // namespace

void loadSettings() {
    // A start is the time to clear what a killed run left behind, and one look is enough.
    clearProfileLeftovers(SETTINGS_FILE);
    languageIndex = readSetting(LANGUAGE_KEY, 1);
    saveSetting(LANGUAGE_KEY, languageIndex);
    mapSizeIndex = readSetting(MAP_SIZE_KEY, 5);
    saveSetting(MAP_SIZE_KEY, mapSizeIndex);
    bgmOn = readSetting(MUSIC_KEY, 1);
    saveSetting(MUSIC_KEY, bgmOn);
}

void saveSetting(const char* key, int value) {
    // A failed write leaves the change in force for this run only.
    writeProfileString(SETTINGS_FILE, SETTINGS_SECTION, key,
                       std::string(1, static_cast<char>('0' + value)));
}
