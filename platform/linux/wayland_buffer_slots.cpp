#include "platform/linux/wayland_buffer_slots.h"

namespace {

// With the compositor's short waits, a picture that cannot go up waits a fraction of a second
// at most: one that keeps them all (a hidden window, say) gets the whole picture later instead.
constexpr int MOST_RELEASE_WAITS = 4;

} // namespace

int slotToDraw(BufferSlot (&slots)[MOST_BUFFERS], int width, int height, const SlotCalls& calls) {
    for (int wait = 0; wait < MOST_RELEASE_WAITS; ++wait) {
        int unused = -1;
        for (int i = 0; i < MOST_BUFFERS; ++i) {
            BufferSlot& slot = slots[i];
            // One of another size is of no more use once the compositor has it back.
            if (slot.made && !slot.busy && (slot.width != width || slot.height != height)) {
                calls.drop(i);
                slot = BufferSlot{};
            }
            if (slot.made && !slot.busy) {
                return i;
            }
            if (!slot.made && unused < 0) {
                unused = i;
            }
        }
        if (unused >= 0) {
            if (!calls.make(unused, width, height)) {
                return -1;
            }
            slots[unused] = BufferSlot{true, false, width, height,
                                       CanvasRect{0, 0, CANVAS_WIDTH - 1, CANVAS_HEIGHT - 1}};
            return unused;
        }
        if (!calls.awaitRelease()) {
            return -1;
        }
    }
    return -1;
}

void slotShown(BufferSlot (&slots)[MOST_BUFFERS], int shown, const CanvasRect& drawn) {
    for (int i = 0; i < MOST_BUFFERS; ++i) {
        if (i != shown && slots[i].made) {
            slots[i].missing = unitedRect(slots[i].missing, drawn);
        }
    }
    slots[shown].missing = CanvasRect{};
    slots[shown].busy = true;
}
