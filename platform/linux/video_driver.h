// Which of SDL's video drivers the game runs on, and the one line that says why, when none can
// be started or the window is lost.
#pragma once

#include <string>
#include <vector>

// Ends the program as endProgram does, saying that the window cannot be opened and why, once
// SDL is shut down.
[[noreturn]] void failToOpen(const std::string& why);

// The drivers to try, in order: those SDL_VIDEODRIVER names that SDL knows, else those a display
// is there for, X11 first (its unaccelerated surface is the quicker way to the screen). Ends the
// program, saying why, when there is none.
std::vector<std::string> videoDrivers();

// Starts SDL's video on the first driver that runs (those SDL_VIDEODRIVER names, else X11
// where there is a DISPLAY, then Wayland), or ends the program naming why each failed. The
// font is looked up on a helper thread meanwhile. `beforeX11` runs just before SDL's X11
// driver starts. True when the game runs on Wayland.
bool startVideoAndFontLookupOrEnd(void (*beforeX11)());
