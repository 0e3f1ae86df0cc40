// Keyboard, music, timing and random services of the platform.
#pragma once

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
