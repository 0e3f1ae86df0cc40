/*
 * Acts on the game's X11 window through Xlib itself, taking the window and SDL's connection from
 * SDL's window information, so the window must be open under the X11 driver. An error provoked on
 * a second connection waits in `lateConnection` until a later sync reads it.
 */
#include "tests/platform/linux/x11_client.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "platform/linux/window.h"

void destroyGameWindowFromOutside() {
    SDL_SysWMinfo info;
    // SDL checks this version before it fills in the rest.
    SDL_VERSION(&info.version);
    SDL_GetWindowWMInfo(gameWindow(), &info);
    Display* other = XOpenDisplay(nullptr);
    XDestroyWindow(other, info.info.x11.window);
    // Closing also flushes the queued destroy request to the server.
    XCloseDisplay(other);
}

bool displayAnswers(const char* display) {
    Display* connection = XOpenDisplay(display);
    if (connection == nullptr) {
        return false;
    }
    XCloseDisplay(connection);
    return true;
}

namespace {

Display* lateConnection = nullptr;

} // namespace

void sendToAWindowThatIsGone(bool onSdlsConnection) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_GetWindowWMInfo(gameWindow(), &info);
    Display* display = onSdlsConnection ? info.info.x11.display : XOpenDisplay(nullptr);
    if (!onSdlsConnection) {
        lateConnection = display;
    }
    const ::Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    // Queued ahead of the event, so the server finds the window gone when it handles the send.
    XDestroyWindow(display, window);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.format = 32;
    XSendEvent(display, window, False, NoEventMask, &event);
}

void readLateAnswers() {
    if (lateConnection != nullptr) {
        XSync(lateConnection, False);
    }
}
