// Another X client acting on the game's window, kept apart from the game's own headers (Xlib
// has a KeyCode of its own).
#pragma once

// Destroys the game's window through a connection of its own to the same display.
void destroyGameWindowFromOutside();

// Queues, unflushed, a request that fails with BadWindow, as SDL may still send to the window it
// destroys: on SDL's own connection, whose answer comes while the window closes, or on a second
// one, whose answer comes only when readLateAnswers reads it (SDL reads its second connection
// only when it closes it, after it has given back the error handler it found).
void sendToAWindowThatIsGone(bool onSdlsConnection);
void readLateAnswers();

// Whether an X server answers on `display` (":N").
bool displayAnswers(const char* display);
