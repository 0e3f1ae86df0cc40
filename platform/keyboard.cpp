#include "platform/keyboard.h"

#include <array>
#include <chrono>
#include <cstdint>

#include "platform/services.h"
#include "platform/window.h"

namespace {

using Clock = std::chrono::steady_clock;

// Window events are fetched at most this often while the game polls without a pause.
constexpr auto PUMP_INTERVAL = std::chrono::milliseconds(1);

struct KeyBinding {
    SDL_Keycode sdlKey;
    int gameKey;
};

const KeyBinding KEY_BINDINGS[] = {
    {SDLK_w, KEY_W},       {SDLK_s, KEY_S},         {SDLK_a, KEY_A},        {SDLK_d, KEY_D},
    {SDLK_h, KEY_H},       {SDLK_r, KEY_R},         {SDLK_UP, KEY_UP},      {SDLK_DOWN, KEY_DOWN},
    {SDLK_LEFT, KEY_LEFT}, {SDLK_RIGHT, KEY_RIGHT}, {SDLK_ESCAPE, KEY_ESC}, {SDLK_F11, KEY_F11},
};

// The keypad's arrows while Num Lock is off.
const KeyBinding KEYPAD_BINDINGS[] = {
    {SDLK_KP_8, KEY_UP},
    {SDLK_KP_2, KEY_DOWN},
    {SDLK_KP_4, KEY_LEFT},
    {SDLK_KP_6, KEY_RIGHT},
};

// Letters by their place on the keyboard, for layouts whose letter keys are not Latin.
const struct {
    SDL_Scancode scancode;
    int gameKey;
} LETTER_PLACES[] = {
    {SDL_SCANCODE_W, KEY_W}, {SDL_SCANCODE_S, KEY_S}, {SDL_SCANCODE_A, KEY_A},
    {SDL_SCANCODE_D, KEY_D}, {SDL_SCANCODE_H, KEY_H}, {SDL_SCANCODE_R, KEY_R},
};

std::array<bool, KEY_SLOTS> marks{};
int pendingMarks = 0;

// The idle rule. Every activity starts a new round; a key asked in the current round has
// been answered false once already. Once the loop asks a key a second time in a round, it
// has asked every key it cares about, and each answer would be false again until an event
// comes: it may sleep until then.
std::uint32_t currentRound = 1;
std::array<std::uint32_t, KEY_SLOTS> askedInRound{};
std::array<std::uint8_t, KEY_SLOTS> asksThisRound{};

Clock::time_point lastPump;

bool takeMark(int key) {
    marks[key] = false;
    --pendingMarks;
    noteActivity();
    return true;
}

bool isLatinLetter(SDL_Keycode code) {
    return code >= SDLK_a && code <= SDLK_z;
}

} // namespace

int gameKeyOf(const SDL_Keysym& key) {
    for (const KeyBinding& binding : KEY_BINDINGS) {
        if (binding.sdlKey == key.sym) {
            return binding.gameKey;
        }
    }
    if ((key.mod & KMOD_NUM) == 0) {
        for (const KeyBinding& binding : KEYPAD_BINDINGS) {
            if (binding.sdlKey == key.sym) {
                return binding.gameKey;
            }
        }
    }
    // A letter key that types no Latin letter still stands for the letter printed at its
    // place on a US keyboard; one that types another Latin letter is that letter.
    if (!isLatinLetter(key.sym) && (key.sym & SDLK_SCANCODE_MASK) == 0 && key.sym >= 0x80) {
        for (const auto& place : LETTER_PLACES) {
            if (place.scancode == key.scancode) {
                return place.gameKey;
            }
        }
    }
    return 0;
}

void markKey(int key) {
    if (key <= 0 || key >= KEY_SLOTS) {
        return;
    }
    if (!marks[key]) {
        marks[key] = true;
        ++pendingMarks;
    }
    noteActivity();
}

void resetKeys() {
    marks.fill(false);
    pendingMarks = 0;
    askedInRound.fill(0);
    asksThisRound.fill(0);
    noteActivity();
}

void noteActivity() {
    ++currentRound;
}

bool keyTapped(int key) {
    if (key <= 0 || key >= KEY_SLOTS) {
        return false;
    }
    if (marks[key]) {
        return takeMark(key);
    }
    if (!windowIsOpen()) {
        return false;
    }
    Clock::time_point now = Clock::now();
    if (now - lastPump >= PUMP_INTERVAL) {
        lastPump = now;
        windowPumpEvents();
        if (marks[key]) {
            return takeMark(key);
        }
    }
    if (askedInRound[key] != currentRound) {
        askedInRound[key] = currentRound;
        asksThisRound[key] = 1;
        return false;
    }
    if (asksThisRound[key] < 3) {
        ++asksThisRound[key];
    }
    // While taps are pending for keys not yet asked this round, a loop that asks some key
    // twice in one pass may not have reached them yet: give it one pass more.
    bool cycleComplete = pendingMarks == 0 || asksThisRound[key] >= 3;
    if (!cycleComplete) {
        return false;
    }
    windowWaitForEvent();
    lastPump = Clock::now();
    if (marks[key]) {
        return takeMark(key);
    }
    return false;
}
