// Which of SDL's video drivers the game runs on, and the one line that says why, when none can
// be started or the window is lost.
#pragma once

#include <string>
#include <vector>

// The program file's name without directory and extension.
std::string programName();
// The same for the program file at `path`: its last extension goes, unless the name is nothing
// else, and so does the " (deleted)" that the system adds to a file removed since the start.
std::string programNameOf(std::string path);
// Ends the program with one line on stderr, "<program>: <why>", and exit status 1.
[[noreturn]] void endProgram(const std::string& why);
// The same for a window that cannot be opened, once SDL is shut down.
[[noreturn]] void failToOpen(const std::string& why);
// The environment variable's value; null when it is unset or empty.
const char* environment(const char* name);

// The drivers to try, in order: those SDL_VIDEODRIVER names that SDL knows, else those a display
// is there for, X11 first (its unaccelerated surface is the quicker way to the screen). Ends the
// program, saying why, when there is none.
std::vector<std::string> videoDrivers();

// Starts SDL's video on the first driver that runs (those SDL_VIDEODRIVER names, else X11
// where there is a DISPLAY, then Wayland), or ends the program naming why each failed. The
// font is looked up on a helper thread meanwhile. `beforeX11` runs just before SDL's X11
// driver starts. True when the game runs on Wayland.
bool startVideoAndFontLookupOrEnd(void (*beforeX11)());
