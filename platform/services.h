// Keyboard, music, timing, random, settings-file and text services of the platform.
#pragma once

#include <string>
#include <string_view>

// Key codes, as the game has always numbered them.
enum KeyCode : int {
    KEY_ESC = 27,
    KEY_LEFT = 37,
    KEY_UP = 38,
    KEY_RIGHT = 39,
    KEY_DOWN = 40,
    KEY_A = 65,
    KEY_D = 68,
    KEY_H = 72,
    KEY_R = 82,
    KEY_S = 83,
    KEY_W = 87,
    KEY_F11 = 122,
};

// True when `key` went down (a press or an auto-repeat) since the previous query of that key;
// the query clears that key's mark only.
bool keyTapped(int key);

// Plays the carried music from its beginning, looped without end, and returns at once.
void startMusic();
// Silences the music; harmless when nothing plays.
void stopMusic();

// Blocks the game for `ms` milliseconds; taps made meanwhile wait for their next query.
void sleepMs(int ms);

// Seeds the random source with the calendar time in whole seconds.
void seedRandom();
// The next value of the seeded sequence, 0 to 32767.
int nextRandom();

// The settings file, read and written the way initialisation files always have been: "[section]"
// lines and "key=value" lines, section and key names matched without regard to case.

// Clears what replacements of the file cut short by a kill have left beside it: once, at the
// start, before it is read.
void clearProfileLeftovers(const std::string& path);
// The key's value as a leading decimal integer, or `fallback` when the file, the section, the
// key or a number is missing.
int readProfileInt(const std::string& path, std::string_view section, std::string_view key,
                   int fallback);
// Sets the key's value, adding the section or the key when missing; every other byte of the
// file stays as it was. The file is replaced atomically, so it is never left half written.
// Returns false, with the file untouched, when it cannot be written.
bool writeProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);

// A text in GBK (code page 936; ASCII reads as itself) as wide characters. A byte that is no
// GBK becomes U+FFFD and the rest still converts.
std::wstring widenGbk(std::string_view gbk);
