/*
 * Searches an X display for a program's window by polling until one fits or time runs out. Each
 * round hands the display's windows to the matching test, which tries process id, then class, then
 * title, and accepts the first that agrees.
 */
#include "find_window.h"
#include "x_properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <thread>

namespace bench {

namespace {

pid_t windowPid(Display* display, Window window) {
    const xprops::Property pid = xprops::windowProperty(
        display, window, xprops::atom(display, "_NET_WM_PID"), XA_CARDINAL, 1);
    // The -1 for a missing or malformed property can't match, since the caller compares only ids
    // above 0.
    if (!pid.read || pid.count != 1 || pid.format != 32 || pid.items.empty()) {
        return -1;
    }
    return static_cast<pid_t>(pid.items[0]);
}

} // namespace

bool matches(Display* display, Window window, const WindowMatch& match) {
    if (match.pid > 0 && windowPid(display, window) == match.pid) {
        return true;
    }
    if (!match.instance.empty() || !match.windowClass.empty()) {
        XClassHint hint{};
        if (XGetClassHint(display, window, &hint)) {
            // Either string is enough: with both asked for, a window agreeing on just one still
            // matches.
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
    return !match.title.empty() && xprops::windowTitle(display, window) == match.title;
}

Window findMatchingWindow(Display* display, const WindowMatch& match,
                          std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (const Window found = xprops::largestViewable(
                display, [&](Window window) { return matches(display, window, match); })) {
            return found;
        }
        // Checked after a search, so even a zero timeout looks once.
        if (std::chrono::steady_clock::now() >= deadline) {
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace bench
