// SDL's key events in the game's key codes.
#pragma once

#include <SDL.h>

// The game's key code for an SDL key, or 0 when the game does not read that key.
int gameKeyOf(const SDL_Keysym& key);
