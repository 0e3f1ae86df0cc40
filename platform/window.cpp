/*
 * Drawing only raises a flag, which the next present lowers and hands to the front end. Pumping,
 * waiting and closing all present, and all three do nothing while the window is closed.
 */
#include "platform/window.h"

#include <algorithm>
#include <utility>

#include "platform/front_end.h"
#include "platform/keyboard.h"
#include "platform/shown_picture.h"

namespace {

bool isOpen = false;
bool drawnSincePresent = false;

void present() {
    presentChanges(std::exchange(drawnSincePresent, false));
}

void waitThenPresent(int ms) {
    if (!isOpen) {
        return;
    }
    // Finished drawing must show before a sleep that may have no time limit; the second present
    // serves what the events changed, such as a resize in the browser.
    present();
    waitForEvent(ms);
    takeQueuedEvents();
    present();
}

} // namespace

void windowOpen(int width, int height, int flags) {
    if (isOpen) {
        return;
    }
    openSystemWindow(width, height, flags);
    isOpen = true;
}

void windowClose() {
    if (!isOpen) {
        return;
    }
    present();
    closeSystemWindow();
    showPictureAt({CANVAS_WIDTH, CANVAS_HEIGHT});
    isOpen = false;
    drawnSincePresent = false;
}

bool windowIsOpen() {
    return isOpen;
}

void windowNoteDrawing() {
    drawnSincePresent = true;
    noteActivity();
}

void windowPumpEvents() {
    if (!isOpen) {
        return;
    }
    takeQueuedEvents();
    present();
}

void windowWaitForEvent() {
    waitThenPresent(-1);
}

void windowWaitForEventFor(int ms) {
    waitThenPresent(std::max(ms, 0));
}
