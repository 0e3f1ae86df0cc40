#include "platform/linux/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include <string>

#include "platform/kit.h"
#include "platform/linux/program.h"
#include "platform/linux/x_resources.h"

namespace {

Display* xDisplay = nullptr;
::Window xWindow = 0;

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

} // namespace

// SDL puts its own handler in front and gives back the one it found when it closes its
// connections, so ours is what reads any error then. Xlib's default would end the program with
// status 1.
void handleXErrors() {
    static bool handled = false;
    if (!handled) {
        XSetErrorHandler(onXError);
        XSetIOErrorHandler(onXIoError);
        handled = true;
    }
}

// Xlib's own answer to a lost window or display depends on what SDL happens to do next; ours
// is a single line, always.
bool watchX11Window(SDL_Window* window, int flags) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return false;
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
    return true;
}

void stopWatchingX11Window() {
    if (xDisplay == nullptr) {
        return;
    }
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    SDL_SetEventFilter(nullptr, nullptr);
    xDisplay = nullptr;
    xWindow = 0;
}

float watchedScreenResourceDpi() {
    if (xDisplay == nullptr) {
        return 0;
    }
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
