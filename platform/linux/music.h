// The music player on SDL's audio, behind startMusic and stopMusic. Both only say what is wanted
// and return at once; a thread of the player's own opens and closes the sound device, which can
// take a tenth of a second and more, so that the game's own thread never waits for it.
#pragma once

#include <cstddef>
#include <span>

// startMusic with the samples given, which must outlive the playing.
void startMusicFrom(std::span<const std::byte> samples);

// Waits until the sound device is as the last start or stop asked, or has failed to open for
// it: before SDL is shut down, and in tests.
void waitForMusicDevice();

// For tests: called on the thread about to open the sound device, just before it does.
extern void (*beforeMusicDeviceOpens)();
