#include "platform/linux/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/helper_thread.h"
#include "platform/keyboard.h"
#include "platform/linux/keys.h"
#include "platform/linux/video_driver.h"
#include "platform/linux/wayland_buffers.h"
#include "platform/linux/x_resources.h"
#include "platform/scaling.h"

namespace {

SDL_Window* window = nullptr;
bool drawnSincePresent = false;
// The window system lost what the window showed (it was covered, say): show it all again.
bool wholeWindowLost = false;
// The window's surface is new (first shown, or resized by a window manager): send the whole
// canvas, with black beyond it.
bool surfaceResized = false;
// Makes the first surface's memory ready in the background.
std::thread surfacePreparation;
// The size the canvas is shown at; scaled when it is not the canvas's own (see scaling.h).
PictureSize shownSize{CANVAS_WIDTH, CANVAS_HEIGHT};
bool scaled = false;
std::vector<Color> shownPixels; // one shown row at a time
struct sigaction sigintBefore {};
struct sigaction sigpipeBefore {};

bool onWayland = false;
Display* xDisplay = nullptr;
::Window xWindow = 0;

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

// Only while the window is open and watched is an X error the loss of the game window. Before,
// SDL checks what it does itself; while the window closes and after, SDL may still send to the
// window it destroys (from its second connection, whose answer comes only when SDL closes it),
// and that is no failure of a quit.
int onXError(Display* display, XErrorEvent* error) {
    if (xWindow == 0) {
        return 0;
    }
    char text[128] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    endProgram(std::string("lost the game window (X error: ") + text + ")");
}

int onXIoError(Display*) {
    endProgram("lost the connection to the display");
}

// Removes the close box and the Close command where the window manager honours Motif hints;
// whatever it does, a close request is ignored.
void removeCloseCommand() {
    constexpr unsigned long HINT_FUNCTIONS = 1, HINT_DECORATIONS = 2;
    constexpr unsigned long FUNCTION_MOVE = 4, FUNCTION_MINIMIZE = 8;
    constexpr unsigned long DECORATION_BORDER = 2, DECORATION_TITLE = 8, DECORATION_MENU = 16,
                            DECORATION_MINIMIZE = 32;
    const unsigned long hints[5] = {
        HINT_FUNCTIONS | HINT_DECORATIONS,
        FUNCTION_MOVE | FUNCTION_MINIMIZE,
        DECORATION_BORDER | DECORATION_TITLE | DECORATION_MENU | DECORATION_MINIMIZE,
        0,
        0,
    };
    Atom motifHints = XInternAtom(xDisplay, "_MOTIF_WM_HINTS", False);
    XChangeProperty(xDisplay, xWindow, motifHints, motifHints, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
}

void onSystemEvent(const SDL_SysWMmsg& message) {
    if (message.subsystem == SDL_SYSWM_X11 && message.msg.x11.event.type == DestroyNotify &&
        message.msg.x11.event.xdestroywindow.window == xWindow) {
        endProgram("the game window was destroyed from outside");
    }
}

// Sees the X events before they are queued: a destroyed window ends the program; the rest
// are dropped, so that they never wake a waiting game.
int filterSystemEvents(void*, SDL_Event* event) {
    if (event->type != SDL_SYSWMEVENT) {
        return 1;
    }
    onSystemEvent(*event->syswm.msg);
    return 0;
}

// On X11: end the program when the window or the display goes away from outside. Xlib's own
// answer depends on what SDL happens to do next; this one is a single line, always.
void watchX11Window(int flags) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    xDisplay = info.info.x11.display;
    xWindow = info.info.x11.window;
    // The server paints the window black from the moment it is mapped, so the game's first
    // screen is the first picture we have to send.
    XSetWindowBackground(xDisplay, xWindow, BlackPixel(xDisplay, DefaultScreen(xDisplay)));
    SDL_SetEventFilter(filterSystemEvents, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    if ((flags & WINDOW_NO_CLOSE) != 0) {
        removeCloseCommand();
    }
}

// Before the window is destroyed: its own destruction is no news.
void stopWatchingX11Window() {
    if (xDisplay == nullptr) {
        return;
    }
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    SDL_SetEventFilter(nullptr, nullptr);
    xDisplay = nullptr;
    xWindow = 0;
}

// Once for the process, before SDL's X11 driver starts: SDL puts its own handler in front and
// gives back the one it found when it closes its connections, so ours is what reads any error
// then. Xlib's default would end the program with status 1.
void handleXErrors() {
    static bool handled = false;
    if (!handled) {
        XSetErrorHandler(onXError);
        XSetIOErrorHandler(onXIoError);
        handled = true;
    }
}

// The dots per inch that the screen's X resources give as Xft.dpi (what desktops set for
// their scale), 0 when none.
float resourceDpi() {
    Atom resourceManager = XInternAtom(xDisplay, "RESOURCE_MANAGER", True);
    if (resourceManager == None) {
        return 0;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(xDisplay, DefaultRootWindow(xDisplay), resourceManager, 0, 1 << 16,
                           False, XA_STRING, &type, &format, &count, &after, &data) != Success ||
        data == nullptr) {
        return 0;
    }
    const float dpi = xftDpiOf(std::string(reinterpret_cast<const char*>(data), count));
    XFree(data);
    return dpi;
}

// Writes `count` pixels packed like the canvas's colours to the surface from (x, y) on.
void writePixels(SDL_Surface* surface, int x, int y, const Color* source, int count) {
    const SDL_PixelFormat* format = surface->format;
    const int bytes = format->BytesPerPixel;
    auto* target = static_cast<Uint8*>(surface->pixels) + y * surface->pitch + x * bytes;
    if (format->format == SDL_PIXELFORMAT_XBGR8888) {
        std::memcpy(target, source, static_cast<std::size_t>(count) * sizeof(Color));
        return;
    }
    if (format->format == SDL_PIXELFORMAT_XRGB8888) {
        for (int i = 0; i < count; ++i) {
            Color color = source[i];
            Uint32 pixel = (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
            std::memcpy(target + 4 * i, &pixel, 4);
        }
        return;
    }
    for (int i = 0; i < count; ++i, target += bytes) {
        Color color = source[i];
        Uint8 red = color & 0xFF, green = (color >> 8) & 0xFF, blue = (color >> 16) & 0xFF;
        Uint32 pixel;
        if (bytes == 1) {
            pixel = SDL_MapRGB(format, red, green, blue);
        } else {
            pixel = static_cast<Uint32>(red >> format->Rloss) << format->Rshift |
                    static_cast<Uint32>(green >> format->Gloss) << format->Gshift |
                    static_cast<Uint32>(blue >> format->Bloss) << format->Bshift | format->Amask;
        }
        switch (bytes) {
        case 4:
            std::memcpy(target, &pixel, 4);
            break;
        case 3: {
            const Uint8 parts[3] = {Uint8(pixel), Uint8(pixel >> 8), Uint8(pixel >> 16)};
            bool littleEndian = SDL_BYTEORDER == SDL_LIL_ENDIAN;
            target[0] = littleEndian ? parts[0] : parts[2];
            target[1] = parts[1];
            target[2] = littleEndian ? parts[2] : parts[0];
            break;
        }
        case 2: {
            auto half = static_cast<Uint16>(pixel);
            std::memcpy(target, &half, 2);
            break;
        }
        default:
            *target = static_cast<Uint8>(pixel);
            break;
        }
    }
}

std::size_t surfaceBytes(const SDL_Surface* surface) {
    return static_cast<std::size_t>(surface->pitch) * static_cast<std::size_t>(surface->h);
}

// A new surface's pages at one go instead of one by one as the first copy touches them.
void prefault(SDL_Surface* surface) {
    preparePages(surface->pixels, surfaceBytes(surface));
}

// The canvas pixel for pixel: its rows straight to the surface.
void copyPixels(SDL_Surface* surface, const SDL_Rect& area) {
    for (int y = area.y; y < area.y + area.h; ++y) {
        writePixels(surface, area.x, y, canvasRow(y) + area.x, area.w);
    }
}

// The canvas scaled: the shown pixels that the canvas pixels `area` reach, computed anew.
SDL_Rect copyScaledPixels(SDL_Surface* surface, const SDL_Rect& area) {
    const CanvasRect reached =
        shownArea({area.x, area.y, area.x + area.w - 1, area.y + area.h - 1});
    const SDL_Rect target{reached.left, reached.top, reached.right - reached.left + 1,
                          reached.bottom - reached.top + 1};
    const SDL_Rect whole{0, 0, surface->w, surface->h};
    SDL_Rect shown{};
    if (!SDL_IntersectRect(&target, &whole, &shown)) {
        return SDL_Rect{};
    }
    shownPixels.resize(static_cast<std::size_t>(shown.w));
    for (int y = shown.y; y < shown.y + shown.h; ++y) {
        shownRow(y, shown.x, shown.x + shown.w - 1, shownPixels.data());
        writePixels(surface, shown.x, y, shownPixels.data(), shown.w);
    }
    return shown;
}

// A window larger than the picture shows black beyond it.
void clearBeyondPicture(SDL_Surface* surface) {
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    if (surface->w > shownSize.width) {
        const SDL_Rect right{shownSize.width, 0, surface->w - shownSize.width, surface->h};
        SDL_FillRect(surface, &right, black);
    }
    if (surface->h > shownSize.height) {
        const SDL_Rect below{0, shownSize.height, surface->w, surface->h - shownSize.height};
        SDL_FillRect(surface, &below, black);
    }
}

// The one place where the picture reaches the window: only what changed, clipped to the
// window's surface, whatever size a window manager forced on it.
void present() {
    if (window == nullptr || (!drawnSincePresent && !wholeWindowLost && !surfaceResized)) {
        return;
    }
    CanvasRect damage = canvasTakeDamage();
    drawnSincePresent = false;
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
    SDL_Rect area{damage.left, damage.top, damage.right - damage.left + 1,
                  damage.bottom - damage.top + 1};
    if (wholeWindowLost || surfaceResized) {
        area = SDL_Rect{0, 0, CANVAS_WIDTH, CANVAS_HEIGHT};
        damage = CanvasRect{0, 0, CANVAS_WIDTH - 1, CANVAS_HEIGHT - 1};
    }
    if (surfaceResized) {
        // Quick when the first surface's helper has done it already.
        prefault(surface);
    }
    const SDL_Rect whole{0, 0, surface->w, surface->h};
    SDL_Rect shown{};
    bool visible = false;
    if (scaled) {
        shown = copyScaledPixels(surface, area);
        visible = shown.w > 0;
    } else {
        visible = SDL_IntersectRect(&area, &whole, &shown);
        if (visible) {
            copyPixels(surface, shown);
        }
    }
    if (surfaceResized) {
        clearBeyondPicture(surface);
    }
    if (mustLock) {
        SDL_UnlockSurface(surface);
    }
    if (inBuffers) {
        if (surfaceResized) {
            shown = whole;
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

void handleQueued() {
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        handle(event);
    }
}

} // namespace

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

void windowOpen(int width, int height, int flags) {
    if (window != nullptr) {
        return;
    }
    setSdlHints();
    onWayland = startVideoOrEnd(handleXErrors);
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
    watchX11Window(flags);
    if (screenKnown && xDisplay != nullptr) {
        // The X resources tell the desktop's scale where the screen tells no size of its own.
        const int resourceDensity = displayDensity(resourceDpi());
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
    shownSize = size;
    scaled = size.width != CANVAS_WIDTH || size.height != CANVAS_HEIGHT;
    if (scaled) {
        setShownSize(size);
    }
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

void windowClose() {
    if (window == nullptr) {
        return;
    }
    finishHelper(surfacePreparation);
    stopWatchingX11Window();
    waylandBuffersStop();
    SDL_DestroyWindow(window);
    window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    onWayland = false;
    sigaction(SIGINT, &sigintBefore, nullptr);
    sigaction(SIGPIPE, &sigpipeBefore, nullptr);
    drawnSincePresent = wholeWindowLost = surfaceResized = false;
    shownSize = PictureSize{CANVAS_WIDTH, CANVAS_HEIGHT};
    scaled = false;
}

bool windowIsOpen() {
    return window != nullptr;
}

SDL_Window* gameWindow() {
    return window;
}

void windowNoteDrawing() {
    drawnSincePresent = true;
    noteActivity();
}

void windowPumpEvents() {
    if (window == nullptr) {
        return;
    }
    handleQueued();
    present();
}

void windowWaitForEvent() {
    if (window == nullptr) {
        return;
    }
    present();
    SDL_Event event;
    if (SDL_WaitEvent(&event) != 0) {
        handle(event);
    }
    handleQueued();
    present();
}

void windowWaitForEventFor(int ms) {
    if (window == nullptr) {
        return;
    }
    present();
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, ms) != 0) {
        handle(event);
    }
    handleQueued();
    present();
}
