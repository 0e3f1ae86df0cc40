// Another X client acting on the game's window, kept apart from the game's own headers (Xlib
// has a KeyCode of its own).
#pragma once

// Destroys the game's window through a connection of its own to the same display.
void destroyGameWindowFromOutside();

// Queues, unflushed on the game's own connection, a request that fails with BadWindow: what SDL
// may still send while the window closes.
void sendToTheWindowAboutToClose();

// Whether an X server answers on `display` (":N").
bool displayAnswers(const char* display);
