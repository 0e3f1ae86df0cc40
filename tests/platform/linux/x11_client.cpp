#include "tests/platform/linux/x11_client.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "platform/linux/window.h"

void destroyGameWindowFromOutside() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_GetWindowWMInfo(gameWindow(), &info);
    Display* other = XOpenDisplay(nullptr);
    XDestroyWindow(other, info.info.x11.window);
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
