// The choice of buffer for each picture on Wayland and what each buffer lacks, with a compositor
// stood in that holds and gives back buffers as each case says.
#include "platform/linux/wayland_buffer_slots.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const CanvasRect WHOLE{0, 0, CANVAS_WIDTH - 1, CANVAS_HEIGHT - 1};

BufferSlot slots[MOST_BUFFERS];
std::vector<int> dropped;
int madeCount = 0;
bool makeWorks = true;
int waits = 0;
int releaseOnWait = -1; // the slot the compositor gives back at the first wait, or none
// Far beyond any reasonable number of short waits: a loop past it would never end by itself.
constexpr int UNENDING_WAITS = 1000;

void drop(int slot) {
    dropped.push_back(slot);
}

bool make(int, int, int) {
    madeCount += makeWorks ? 1 : 0;
    return makeWorks;
}

bool awaitRelease() {
    ++waits;
    if (releaseOnWait >= 0) {
        slots[releaseOnWait].busy = false;
        releaseOnWait = -1;
    }
    return waits < UNENDING_WAITS;
}

const SlotCalls CALLS = {drop, make, awaitRelease};

class WaylandBufferSlots : public testing::Test {
  protected:
    void SetUp() override {
        for (BufferSlot& slot : slots) {
            slot = BufferSlot{};
        }
        dropped.clear();
        madeCount = 0;
        makeWorks = true;
        waits = 0;
        releaseOnWait = -1;
    }
};

// Draws a picture of `drawn` into the next slot and shows it; the slot, or -1.
int drawAndShow(const CanvasRect& drawn, int width = 800, int height = 600) {
    const int slot = slotToDraw(slots, width, height, CALLS);
    if (slot >= 0) {
        slotShown(slots, slot, drawn);
    }
    return slot;
}

void expectRect(const CanvasRect& expected, const CanvasRect& actual) {
    EXPECT_EQ(expected.left, actual.left);
    EXPECT_EQ(expected.top, actual.top);
    EXPECT_EQ(expected.right, actual.right);
    EXPECT_EQ(expected.bottom, actual.bottom);
}

TEST_F(WaylandBufferSlots, NoMoreThanThreeBuffersAndNoEndlessWaitWhenTheCompositorHoldsThemAll) {
    for (int picture = 0; picture < 3; ++picture) {
        ASSERT_GE(drawAndShow(WHOLE), 0) << picture;
    }
    EXPECT_EQ(3, madeCount);
    EXPECT_EQ(0, waits);
    // All three held and none given back: no picture now, after a bounded wait.
    EXPECT_EQ(-1, slotToDraw(slots, 800, 600, CALLS));
    EXPECT_EQ(3, madeCount);
    EXPECT_GE(waits, 1);
    EXPECT_LT(waits, UNENDING_WAITS);
    EXPECT_TRUE(dropped.empty());
    // Nothing was drawn into any, so what each lacks stays as it was.
    for (const BufferSlot& slot : slots) {
        EXPECT_TRUE(slot.busy);
    }
}

TEST_F(WaylandBufferSlots, AWaitThatBreaksOffOrABufferThatCannotBeMadeGivesNoPicture) {
    for (int picture = 0; picture < 3; ++picture) {
        ASSERT_GE(drawAndShow(WHOLE), 0);
    }
    waits = UNENDING_WAITS - 1; // the next wait breaks off
    EXPECT_EQ(-1, slotToDraw(slots, 800, 600, CALLS));
    EXPECT_EQ(UNENDING_WAITS, waits);

    SetUp();
    makeWorks = false;
    EXPECT_EQ(-1, slotToDraw(slots, 800, 600, CALLS));
    EXPECT_FALSE(slots[0].made);
}

TEST_F(WaylandBufferSlots, ANewBufferLacksAllAndAReusedOneWhatWasShownSinceItWasLastDrawn) {
    const CanvasRect first{10, 10, 19, 19};
    const CanvasRect second{100, 50, 109, 59};
    const CanvasRect third{5, 200, 7, 210};

    const int a = slotToDraw(slots, 800, 600, CALLS);
    ASSERT_GE(a, 0);
    expectRect(WHOLE, slots[a].missing);
    slotShown(slots, a, first);
    expectRect(CanvasRect{}, slots[a].missing);

    // `a` held: a second buffer, new and so lacking all.
    const int b = slotToDraw(slots, 800, 600, CALLS);
    ASSERT_GE(b, 0);
    ASSERT_NE(a, b);
    expectRect(WHOLE, slots[b].missing);
    slotShown(slots, b, second);
    expectRect(second, slots[a].missing);

    // A third, and then `a` given back while the others are held: it is used again, lacking only
    // what the others showed since.
    const int c = slotToDraw(slots, 800, 600, CALLS);
    ASSERT_GE(c, 0);
    slotShown(slots, c, third);
    slots[a].busy = false;
    slots[b].busy = false;
    slots[c].busy = false;
    expectRect(unitedRect(second, third), slots[a].missing);
    expectRect(third, slots[b].missing);
    slots[b].busy = true;
    slots[c].busy = true;
    EXPECT_EQ(a, slotToDraw(slots, 800, 600, CALLS));
    EXPECT_EQ(3, madeCount);
}

TEST_F(WaylandBufferSlots, AHeldBufferGivenBackDuringTheWaitIsUsedWithWhatItLacks) {
    const CanvasRect later{300, 300, 320, 310};
    ASSERT_EQ(0, drawAndShow(WHOLE));
    ASSERT_EQ(1, drawAndShow(WHOLE));
    ASSERT_EQ(2, drawAndShow(later));
    releaseOnWait = 1;
    EXPECT_EQ(1, slotToDraw(slots, 800, 600, CALLS));
    EXPECT_EQ(1, waits);
    expectRect(later, slots[1].missing);
}

TEST_F(WaylandBufferSlots, BuffersOfAnotherSizeAreDroppedOnceGivenBack) {
    ASSERT_EQ(0, drawAndShow(WHOLE));
    ASSERT_EQ(1, drawAndShow(WHOLE));
    slots[0].busy = false; // `1` still held
    const int resized = slotToDraw(slots, 1024, 768, CALLS);
    ASSERT_GE(resized, 0);
    EXPECT_EQ(std::vector<int>{0}, dropped);
    EXPECT_EQ(1024, slots[resized].width);
    EXPECT_EQ(768, slots[resized].height);
    expectRect(WHOLE, slots[resized].missing);
    EXPECT_TRUE(slots[1].made); // held, so kept until given back
    slotShown(slots, resized, WHOLE);

    slots[1].busy = false;
    const int next = slotToDraw(slots, 1024, 768, CALLS);
    EXPECT_EQ((std::vector<int>{0, 1}), dropped);
    ASSERT_GE(next, 0);
    EXPECT_EQ(1024, slots[next].width);
    expectRect(WHOLE, slots[next].missing);
}

} // namespace
