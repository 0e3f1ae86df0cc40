// What the tests of the SDL music player see of it beyond music.h.
#pragma once

#include "platform/linux/music.h"

// Called on the thread about to open the sound device, just before it does; and on
// SDL's audio thread after each block is rendered, before it goes to the device.
extern void (*beforeMusicDeviceOpens)();
extern void (*afterMusicBlock)();
