#include "platform/linux/keys.h"

#include "platform/services.h"

namespace {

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
