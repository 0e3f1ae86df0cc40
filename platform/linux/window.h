// The game window on SDL, behind the window primitives of front_end.h.
#pragma once

#include "platform/front_end.h"
#include "platform/window.h"

// Hints that every SDL subsystem of ours wants in force before it starts.
void setSdlHints();

struct SDL_Window;
// The window while it is open, else null.
SDL_Window* gameWindow();
