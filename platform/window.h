// The window as the kit and the services drive it, from the game thread alone: keyTapped and
// sleepMs pump its events and present what was drawn, so an idle game costs nothing and no
// lock is needed. The policy of when to pump, wait and present is here, once; each front end
// supplies the primitives of front_end.h.
#pragma once

// Opens the window or ends the program, saying why, with exit status 1. The window shows the
// drawing area pixel for pixel where the screen has room for it; on a smaller screen it is made
// smaller and the picture scaled down to fit, on a dense one with room to spare larger by a
// whole factor (see scaling.h).
void windowOpen(int width, int height, int flags);
// Shows what was drawn last, then closes the window.
void windowClose();
bool windowIsOpen();
// The canvas has changed: present it at the next chance.
void windowNoteDrawing();
// Handles every queued event, then presents what changed.
void windowPumpEvents();
// Presents what changed, then sleeps until the next event and handles it and those queued.
void windowWaitForEvent();
// Like windowWaitForEvent, but returns after `ms` milliseconds at the latest.
void windowWaitForEventFor(int ms);
