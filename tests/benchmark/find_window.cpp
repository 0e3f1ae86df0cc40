#include "find_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <thread>
#include <vector>

namespace bench {

namespace {

pid_t windowPid(Display* display, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    pid_t pid = -1;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && count == 1 && format == 32) {
        pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data) {
        XFree(data);
    }
    return pid;
}

// _NET_WM_NAME, or else WM_NAME.
std::string windowTitle(Display* display, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024,
                           False, XInternAtom(display, "UTF8_STRING", False), &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 8) {
        title.assign(reinterpret_cast<char*>(data), count);
    } else {
        char* name = nullptr;
        if (XFetchName(display, window, &name) && name) {
            title = name;
        }
        XFree(name);
    }
    if (data) {
        XFree(data);
    }
    return title;
}

// The largest viewable window that `match` names, or 0.
Window largestMatching(Display* display, const WindowMatch& match) {
    Window found = 0;
    long largest = 0;
    std::vector<Window> open = {DefaultRootWindow(display)};
    while (!open.empty()) {
        const Window window = open.back();
        open.pop_back();
        XWindowAttributes attributes;
        if (window != DefaultRootWindow(display) &&
            XGetWindowAttributes(display, window, &attributes) &&
            attributes.map_state == IsViewable &&
            static_cast<long>(attributes.width) * attributes.height > largest &&
            matches(display, window, match)) {
            largest = static_cast<long>(attributes.width) * attributes.height;
            found = window;
        }
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count)) {
            open.insert(open.end(), children, children + count);
        }
        if (children) {
            XFree(children);
        }
    }
    return found;
}

} // namespace

bool matches(Display* display, Window window, const WindowMatch& match) {
    if (match.pid > 0 && windowPid(display, window) == match.pid) {
        return true;
    }
    if (!match.instance.empty() || !match.windowClass.empty()) {
        XClassHint hint{};
        if (XGetClassHint(display, window, &hint)) {
            const bool same =
                (!match.instance.empty() && hint.res_name && match.instance == hint.res_name) ||
                (!match.windowClass.empty() && hint.res_class &&
                 match.windowClass == hint.res_class);
            XFree(hint.res_name);
            XFree(hint.res_class);
            if (same) {
                return true;
            }
        }
    }
    return !match.title.empty() && windowTitle(display, window) == match.title;
}

Window findMatchingWindow(Display* display, const WindowMatch& match,
                          std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (const Window found = largestMatching(display, match)) {
            return found;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace bench
