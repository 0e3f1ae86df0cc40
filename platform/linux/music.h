// The music player on SDL's audio, behind startMusic and stopMusic. Both only say what is wanted
// and return at once; a thread of the player's own opens and closes the sound device, which can
// take a tenth of a second and more (or never end, on a device that hangs), and SDL's audio
// thread renders the piece block by block as it plays, so that the game's own thread never
// waits for either.
#pragma once

#include <chrono>

#include "platform/carried_music.h"

// Waits, up to `limit`, until the sound device is as the last start or stop asked, or has failed
// to open for it; true if it is. Before SDL is shut down, and in tests.
bool waitForMusicDevice(std::chrono::milliseconds limit);
