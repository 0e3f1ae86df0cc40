// The canvas's colours written into an SDL surface of whatever format the window system gave.
#pragma once

#include "platform/kit.h"

struct SDL_Surface;

// Writes `count` colours packed as the canvas packs them to the surface's row y from x on,
// each as SDL_MapRGB maps it. The two formats of every current screen are copied directly;
// the rare others SDL converts.
void writePixels(SDL_Surface* surface, int x, int y, const Color* source, int count);
