// Windows' virtual-key codes in the game's key codes.
#pragma once

// The game's key code for a virtual key, or 0 when the game does not read that key. The game
// has always numbered its keys as Windows does, so a key it reads keeps its code.
int gameKeyOf(unsigned virtualKey);
