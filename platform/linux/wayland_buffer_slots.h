// Which of the window's shared-memory buffers the next picture goes into and what of the canvas
// each lacks, apart from the Wayland calls that make, hand over and drop them.
#pragma once

#include "platform/canvas.h"

// Two are enough while the compositor gives each back before the next picture; a third for
// when it holds on to two.
constexpr int MOST_BUFFERS = 3;

struct BufferSlot {
    bool made = false;
    bool busy = false; // held by the compositor
    int width = 0;
    int height = 0;
    CanvasRect missing{}; // what of the canvas it lacks
};

// What choosing a slot needs done to the buffers themselves.
struct SlotCalls {
    void (*drop)(int slot);
    bool (*make)(int slot, int width, int height); // its memory black; false when it cannot be
    // A short wait for the compositor to give one back; false when that wait broke off.
    bool (*awaitRelease)();
};

// The slot to draw a picture of `width` × `height` into, made if need be; -1 when none can be
// had, the compositor holding them all after a few short waits.
int slotToDraw(BufferSlot (&slots)[MOST_BUFFERS], int width, int height, const SlotCalls& calls);
// `shown` has gone to the compositor with `drawn` of the canvas new in it.
void slotShown(BufferSlot (&slots)[MOST_BUFFERS], int shown, const CanvasRect& drawn);
