#include "platform/windows/keys.h"

#include "platform/services.h"

namespace {

// Only these are marked: other keys would count as taps the game never asks for. With Num Lock
// off the keypad's arrows come as the arrow keys themselves.
constexpr int GAME_KEYS[] = {
    KEY_ESC, KEY_LEFT, KEY_UP, KEY_RIGHT, KEY_DOWN, KEY_A,
    KEY_D,   KEY_H,    KEY_R,  KEY_S,     KEY_W,    KEY_F11,
};

} // namespace

int gameKeyOf(unsigned virtualKey) {
    for (int key : GAME_KEYS) {
        if (static_cast<unsigned>(key) == virtualKey) {
            return key;
        }
    }
    return 0;
}
