// The key marks behind keyTapped, set by a front end from its key events, and the idle rule
// that lets a polling game sleep.
#pragma once

// One slot per key code of services.h; codes outside it are never marked.
constexpr int KEY_SLOTS = 256;

// A press or an auto-repeat of a game key: marks it until its next query.
void markKey(int key);
// Forgets every mark and what the idle rule has seen, as at start.
void resetKeys();

// Something happened that may change what the game's loop does next (an event, a drawing, a
// pause): the loop has to ask its keys again before it may be put to sleep.
void noteActivity();
