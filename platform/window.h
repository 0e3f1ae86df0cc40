// The game window on SDL. It is driven from the game thread alone: keyTapped and sleepMs pump
// its events and present what was drawn, so no lock and no thread of our own are needed.
#pragma once

// Hints that every SDL subsystem of ours wants in force before it starts.
void setSdlHints();

// Opens the window or ends the program with one line on stderr and exit status 1. The window
// shows the drawing area pixel for pixel where the screen has room for it; on a smaller screen
// it is made smaller and the picture scaled down to fit, on a dense one with room to spare
// larger by a whole factor (see scaling.h).
void windowOpen(int width, int height, int flags);
void windowClose();
bool windowIsOpen();

struct SDL_Window;
// The window while it is open, else null.
SDL_Window* gameWindow();

// The canvas has changed: present it at the next chance.
void windowNoteDrawing();
// Handles every queued event, then presents what changed.
void windowPumpEvents();
// Presents what changed, then sleeps until the next event and handles it and those queued.
void windowWaitForEvent();
// Like windowWaitForEvent, but returns after `ms` milliseconds at the latest.
void windowWaitForEventFor(int ms);
