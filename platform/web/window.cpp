// The window is the page's <canvas id="screen">. The game thread is the page's own: a wait
// hands the browser back its thread until a key, a resize or the time asked for comes
// (-sASYNCIFY turns the awaited promise into a return to the page and back), so an idle game
// costs nothing and no key is ever polled for.
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "platform/canvas.h"
#include "platform/front_end.h"
#include "platform/keyboard.h"
#include "platform/scaling.h"
#include "platform/shown_picture.h"
#include "platform/web/figure.h"
#include "platform/web/page_events.h"

// The page's side of the front end (site/*.js).
EM_JS(void, pageOpen, (int width, int height), { Module.page.screen.open(width, height); });
EM_JS(void, pageClose, (), { Module.page.screen.close(); });
// The room for the picture in device pixels and the device pixels per CSS pixel.
EM_JS(void, pageMeasure, (int* width, int* height, float* ratio), {
    const room = Module.page.screen.room();
    HEAP32[width >> 2] = room.width;
    HEAP32[height >> 2] = room.height;
    HEAPF32[ratio >> 2] = room.ratio;
});
EM_JS(void, pageResize, (int width, int height), { Module.page.screen.resize(width, height); });
// Canvas pixels shown `factor` times as large (each a square of factor × factor), or, with factor
// 1, shown pixels as they are.
EM_JS(void, pageShow, (const void* pixels, int left, int top, int width, int height, int factor), {
    Module.page.screen.show(HEAPU8.subarray(pixels, pixels + width * height * 4), left, top, width,
                            height, factor);
});
// The next key (a game key code), EVENT_RESIZE, or EVENT_NONE when none is queued.
EM_JS(int, pageNextEvent, (), { return Module.page.events.next(); });
// Resolves at the next event, or after `ms` milliseconds when `ms` is not negative.
EM_ASYNC_JS(void, pageWait, (int ms), { await Module.page.events.wait(ms); });

namespace {

constexpr float NORMAL_DPI = 96;

// The page's canvas starts over at each new size: the next present sends the whole picture.
bool wholeDue = false;
// The size the canvas is shown at, in device pixels. Scaled down, the shared area filter makes
// the shown pixels; scaled up by a whole factor, the page enlarges the canvas's own pixels,
// which is the same picture for a quarter of the work or less.
PictureSize pageSize{CANVAS_WIDTH, CANVAS_HEIGHT};
int factor = 1;
// Pixels on their way to the page, as the canvas element's ImageData holds them (RGBA bytes).
std::vector<std::uint32_t> outgoing;

// Canvas colours are 0x00BBGGRR: in memory R, G, B and a zero alpha, which must be opaque.
std::uint32_t rgbaPixel(Color color) {
    return color | 0xFF000000U;
}

// Sends `area` (inclusive) to the page: shown pixels when scaled down, else canvas pixels. At
// most the canvas's own size either way, and in one piece: the page then draws it at one go.
void sendArea(const CanvasRect& area) {
    const int width = area.right - area.left + 1;
    const int height = area.bottom - area.top + 1;
    if (width <= 0 || height <= 0) {
        return;
    }
    copyShownArea(area, rgbaPixel, outgoing);
    pageShow(outgoing.data(), area.left, area.top, width, height, factor);
}

CanvasRect wholePicture() {
    const PictureSize sent = shownPictureSize();
    return CanvasRect{0, 0, sent.width - 1, sent.height - 1};
}

// Fitted to the room the page gives it: scaled down to fit, pixel for pixel where it fits, a
// whole factor larger on a dense screen; then shown whole at the next present.
void fit() {
    int width = 0;
    int height = 0;
    float ratio = 1;
    pageMeasure(&width, &height, &ratio);
    const PictureSize size =
        fitPicture(PictureSize{CANVAS_WIDTH, CANVAS_HEIGHT}, PictureSize{width, height},
                   desktopScale(ratio * NORMAL_DPI, nullptr, nullptr));
    if (size.width != pageSize.width || size.height != pageSize.height) {
        pageSize = size;
        const bool scaledDown = size.width < CANVAS_WIDTH || size.height < CANVAS_HEIGHT;
        factor = scaledDown ? 1 : size.width / CANVAS_WIDTH;
        showPictureAt(scaledDown ? size : PictureSize{CANVAS_WIDTH, CANVAS_HEIGHT});
    }
    pageResize(pageSize.width, pageSize.height);
    wholeDue = true;
}

} // namespace

// The one place where new drawing reaches the page: only what changed.
void presentChanges(bool drawn) {
    if (!drawn && !wholeDue) {
        return;
    }
    const CanvasRect damage = canvasTakeDamage();
    if (wholeDue) {
        wholeDue = false;
        sendArea(wholePicture());
        trackFigure(CanvasRect{0, 0, CANVAS_WIDTH - 1, CANVAS_HEIGHT - 1}, true);
        return;
    }
    sendArea(shownDamage(damage));
    trackFigure(damage, damage.left <= 0 && damage.top <= 0 && damage.right >= CANVAS_WIDTH - 1 &&
                            damage.bottom >= CANVAS_HEIGHT - 1);
}

void takeQueuedEvents() {
    bool refit = false;
    for (int event = pageNextEvent(); event != EVENT_NONE; event = pageNextEvent()) {
        if (event == EVENT_RESIZE) {
            refit = true;
        } else {
            markKey(event);
        }
    }
    if (refit) {
        fit();
    }
}

void waitForEvent(int ms) {
    pageWait(ms);
}

void openSystemWindow(int width, int height, int) {
    // The browser gives the program its memory as it is: nothing to make ready.
    canvasPrepare(nullptr);
    pageOpen(width, height);
    fit();
}

void closeSystemWindow() {
    wholeDue = false;
    pageSize = PictureSize{CANVAS_WIDTH, CANVAS_HEIGHT};
    factor = 1;
    pageClose();
}
