#include "platform/linux/window.h"

#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/canvas.h"
#include "platform/helper_thread.h"
#include "platform/keyboard.h"
#include "platform/linux/keys.h"
#include "platform/linux/program.h"
#include "platform/linux/surface_pixels.h"
#include "platform/linux/video_driver.h"
#include "platform/linux/wayland_buffers.h"
#include "platform/linux/x11_window.h"
#include "platform/pages.h"
#include "platform/scaling.h"
#include "platform/shown_picture.h"

namespace {

SDL_Window* window = nullptr;
// The window system lost what the window showed (it was covered, say): show it all again.
bool wholeWindowLost = false;
// The window's surface is new (first shown, or resized by a window manager): send the whole
// canvas, with black beyond it.
bool surfaceResized = false;
// Makes the first surface's memory ready in the background.
std::thread surfacePreparation;
struct sigaction sigintBefore {};
struct sigaction sigpipeBefore {};

bool onWayland = false;

// Events the game never needs; dropping them keeps a waiting game asleep.
const SDL_EventType UNUSED_EVENTS[] = {
    SDL_KEYUP,
    SDL_TEXTINPUT,
    SDL_TEXTEDITING,
    SDL_KEYMAPCHANGED,
    SDL_MOUSEMOTION,
    SDL_MOUSEBUTTONDOWN,
    SDL_MOUSEBUTTONUP,
    SDL_MOUSEWHEEL,
    SDL_FINGERDOWN,
    SDL_FINGERUP,
    SDL_FINGERMOTION,
    SDL_DROPFILE,
    SDL_DROPTEXT,
    SDL_DROPBEGIN,
    SDL_DROPCOMPLETE,
    SDL_CLIPBOARDUPDATE,
    SDL_AUDIODEVICEADDED,
    SDL_AUDIODEVICEREMOVED,
    SDL_QUIT,
};

std::size_t surfaceBytes(const SDL_Surface* surface) {
    return static_cast<std::size_t>(surface->pitch) * static_cast<std::size_t>(surface->h);
}

// A new surface's pages at one go instead of one by one as the first copy touches them.
void prefault(SDL_Surface* surface) {
    preparePages(surface->pixels, surfaceBytes(surface));
}

// The shown pixels that the canvas pixels `damage` reach, clipped to the surface; the area
// they cover.
SDL_Rect copyShownPixels(SDL_Surface* surface, const CanvasRect& damage) {
    const CanvasRect reached = shownDamage(damage);
    const SDL_Rect target{reached.left, reached.top, reached.right - reached.left + 1,
                          reached.bottom - reached.top + 1};
    const SDL_Rect whole{0, 0, surface->w, surface->h};
    SDL_Rect shown{};
    if (!SDL_IntersectRect(&target, &whole, &shown)) {
        return SDL_Rect{};
    }
    for (int y = shown.y; y < shown.y + shown.h; ++y) {
        writePixels(surface, shown.x, y, shownPixels(y, shown.x, shown.x + shown.w - 1), shown.w);
    }
    return shown;
}

// A window larger than the picture shows black beyond it.
void clearBeyondPicture(SDL_Surface* surface) {
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    const PictureSize shownSize = shownPictureSize();
    if (surface->w > shownSize.width) {
        const SDL_Rect right{shownSize.width, 0, surface->w - shownSize.width, surface->h};
        SDL_FillRect(surface, &right, black);
    }
    if (surface->h > shownSize.height) {
        const SDL_Rect below{0, shownSize.height, surface->w, surface->h - shownSize.height};
        SDL_FillRect(surface, &below, black);
    }
}

// Drivers that show nothing have no screen to fit, whatever size they report.
bool hasScreen() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "dummy") != 0 &&
           std::strcmp(driver, "offscreen") != 0;
}

// The desktop's scale as a whole factor: from the screen's size where it tells one, else
// from `fallbackDpi` (0 when unknown), and the toolkits' settings. On Wayland the compositor
// enlarges the window for a dense output itself.
int displayDensity(float fallbackDpi) {
    if (onWayland) {
        return 1;
    }
    float dpi = 0;
    if (SDL_GetDisplayDPI(0, nullptr, &dpi, nullptr) != 0 || !(dpi > 0)) {
        dpi = fallbackDpi;
    }
    return desktopScale(dpi, std::getenv("GDK_SCALE"), std::getenv("QT_SCALE_FACTOR"));
}

int centeredIn(int start, int length, int size) {
    return length > 0 ? start + (length - size) / 2 : static_cast<int>(SDL_WINDOWPOS_CENTERED);
}

// The window's frame is known only once the window is shown, if at all: when window and frame
// together do not fit the usable area, the window is made smaller still.
PictureSize fitWithFrame(const SDL_Rect& usable, PictureSize drawingArea, int density,
                         PictureSize size) {
    SDL_PumpEvents();
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0 ||
        top + left + bottom + right == 0) {
        return size;
    }
    const PictureSize inside{usable.w - left - right, usable.h - top - bottom};
    const PictureSize framed = fitPicture(drawingArea, inside, density);
    if (framed.width == size.width && framed.height == size.height) {
        return size;
    }
    SDL_SetWindowSize(window, framed.width, framed.height);
    SDL_SetWindowPosition(window, usable.x + left + (inside.width - framed.width) / 2,
                          usable.y + top + (inside.height - framed.height) / 2);
    return framed;
}

void onWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED:
        wholeWindowLost = true;
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        surfaceResized = true;
        break;
    default:
        // The close request among them: the game has no close command.
        break;
    }
}

void handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
        // SDL reports keys only while our window has the keyboard focus, as it should.
        markKey(gameKeyOf(event.key.keysym));
        break;
    case SDL_WINDOWEVENT:
        onWindowEvent(event.window);
        break;
    case SDL_QUIT:
        // On Wayland SDL sends it when its connection broke (see windowOpen).
        if (onWayland) {
            endProgram("lost the connection to the Wayland display");
        }
        break;
    default:
        break;
    }
}

} // namespace

// The one place where the picture reaches the window: only what changed, clipped to the
// window's surface, whatever size a window manager forced on it.
void presentChanges(bool drawn) {
    if (window == nullptr || (!drawn && !wholeWindowLost && !surfaceResized)) {
        return;
    }
    CanvasRect damage = canvasTakeDamage();
    // Before SDL may replace the surface whose memory the helper is making ready.
    finishHelper(surfacePreparation);
    const bool inBuffers = waylandBuffersRunning();
    CanvasRect missing{};
    SDL_Surface* surface = nullptr;
    if (inBuffers) {
        int width = 0, height = 0;
        SDL_GetWindowSize(window, &width, &height);
        surface = waylandBufferToDraw(width, height, missing);
    } else {
        surface = SDL_GetWindowSurface(window);
    }
    bool mustLock = surface != nullptr && SDL_MUSTLOCK(surface);
    if (surface == nullptr || (mustLock && SDL_LockSurface(surface) != 0)) {
        // What was drawn is in the canvas still: show all of it at the next chance.
        wholeWindowLost = true;
        return;
    }
    // A buffer shows what was drawn since it was last shown, too.
    damage = unitedRect(damage, missing);
    if (wholeWindowLost || surfaceResized) {
        damage = CanvasRect{0, 0, CANVAS_WIDTH - 1, CANVAS_HEIGHT - 1};
    }
    if (surfaceResized) {
        // Quick when the first surface's helper has done it already.
        prefault(surface);
    }
    SDL_Rect shown = copyShownPixels(surface, damage);
    bool visible = shown.w > 0;
    if (surfaceResized) {
        clearBeyondPicture(surface);
    }
    if (mustLock) {
        SDL_UnlockSurface(surface);
    }
    if (inBuffers) {
        if (surfaceResized) {
            shown = SDL_Rect{0, 0, surface->w, surface->h};
            visible = true;
        }
        if (visible) {
            waylandBufferShow(shown, damage);
        }
    } else if (surfaceResized) {
        SDL_UpdateWindowSurface(window);
    } else if (visible) {
        SDL_UpdateWindowSurfaceRects(window, &shown, 1);
    }
    wholeWindowLost = false;
    surfaceResized = false;
}

void takeQueuedEvents() {
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        handle(event);
    }
}

void setSdlHints() {
    // Once: the music's thread may be reading them by the time the window opens.
    static bool set = false;
    if (set) {
        return;
    }
    set = true;
    // SIGINT and SIGTERM keep their own meaning; SDL would turn them into quit events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // A maze game on its menu has no reason to keep the screen awake.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The close request is ignored; it must not come back as a quit event either.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_APP_NAME, programName().c_str());
}

void openSystemWindow(int width, int height, int flags) {
    setSdlHints();
    onWayland = startVideoAndFontLookupOrEnd(handleXErrors);
    const PictureSize drawingArea{width, height};
    SDL_Rect usable{};
    const bool screenKnown = hasScreen() && SDL_GetDisplayUsableBounds(0, &usable) == 0;
    int density = screenKnown ? displayDensity(0) : 1;
    PictureSize size =
        screenKnown ? fitPicture(drawingArea, {usable.w, usable.h}, density) : drawingArea;
    window = SDL_CreateWindow(programName().c_str(), centeredIn(usable.x, usable.w, size.width),
                              centeredIn(usable.y, usable.h, size.height), size.width, size.height,
                              SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        failToOpen(SDL_GetError());
    }
    SDL_StopTextInput();
    for (SDL_EventType type : UNUSED_EVENTS) {
        SDL_EventState(type, SDL_IGNORE);
    }
    if (onWayland) {
        // Set only when the connection to the compositor breaks: the game has no close
        // command, so SDL must not make one of the last window's close request.
        SDL_EventState(SDL_QUIT, SDL_ENABLE);
    }
    const bool onX11 = watchX11Window(window, flags);
    if (screenKnown && onX11) {
        // The X resources tell the desktop's scale where the screen tells no size of its own.
        const int resourceDensity = displayDensity(watchedScreenResourceDpi());
        if (resourceDensity != density) {
            density = resourceDensity;
            size = fitPicture(drawingArea, {usable.w, usable.h}, density);
            SDL_SetWindowSize(window, size.width, size.height);
            SDL_SetWindowPosition(window, centeredIn(usable.x, usable.w, size.width),
                                  centeredIn(usable.y, usable.h, size.height));
        }
    }
    SDL_ShowWindow(window);
    if (screenKnown) {
        size = fitWithFrame(usable, drawingArea, density, size);
    }
    showPictureAt(size);
    // The surface's memory is made ready while the first screen is drawn.
    if (onWayland && waylandBuffersStart(window)) {
        // Drawn into buffers of our own.
    } else if (SDL_Surface* surface = SDL_GetWindowSurface(window)) {
        startHelper(surfacePreparation, [pixels = surface->pixels, bytes = surfaceBytes(surface)] {
            preparePages(pixels, bytes);
        });
    } else if (onWayland) {
        // No other way to show a picture there: a window that stays empty would be worse.
        failToOpen(std::string("nothing to draw the window with on Wayland (") + SDL_GetError() +
                   ")");
    }

    // Ctrl+C in the terminal does not end the game while its window is open. A display that
    // shuts down would end it by SIGPIPE, silently, on the next write to its socket: ignored,
    // the write fails and the lost connection is reported like any other.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &sigintBefore);
    sigaction(SIGPIPE, &ignore, &sigpipeBefore);

    // Whatever the canvas holds goes up whole at the first chance.
    surfaceResized = true;
}

void closeSystemWindow() {
    finishHelper(surfacePreparation);
    stopWatchingX11Window();
    waylandBuffersStop();
    SDL_DestroyWindow(window);
    window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    onWayland = false;
    sigaction(SIGINT, &sigintBefore, nullptr);
    sigaction(SIGPIPE, &sigpipeBefore, nullptr);
    wholeWindowLost = surfaceResized = false;
}

SDL_Window* gameWindow() {
    return window;
}

void waitForEvent(int ms) {
    SDL_Event event;
    if ((ms < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, ms)) != 0) {
        handle(event);
    }
}
