// Which of SDL's video drivers the game runs on, and the one line that says why, when none can
// be started or the window is lost.
#pragma once

#include <string>

// The program file's name without directory and extension.
std::string programName();
// Ends the program with one line on stderr, "<program>: <why>", and exit status 1.
[[noreturn]] void endProgram(const std::string& why);
// The same for a window that cannot be opened, once SDL is shut down.
[[noreturn]] void failToOpen(const std::string& why);
// The environment variable's value; null when it is unset or empty.
const char* environment(const char* name);

// Starts SDL's video on the first driver that runs (those SDL_VIDEODRIVER names, else X11
// where there is a DISPLAY, then Wayland), or ends the program naming why each failed. The
// font is looked up on a helper thread meanwhile. `beforeX11` runs just before SDL's X11
// driver starts. True when the game runs on Wayland.
bool startVideoOrEnd(void (*beforeX11)());
