/*
 * Finds the windows of a program under test, reads their state, and drives them with focus
 * changes, close requests and faked keys. Finding repeats its search until a viewable window turns
 * up or the time runs out. Focus takes one of two ways, depending on whether a window manager
 * announces itself on the root window: straight through the server, or by a message to the
 * manager. Functions that change something end their requests with XSync, so that the server has
 * processed them before anything else is asked.
 */
#include "harness.h"
#include "x_properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace e2e {

namespace {

std::optional<unsigned long> cardinalProperty(Display* display, Window window, Atom property,
                                              Atom kind = XA_CARDINAL) {
    // Only one unit is requested, so a longer list passes as its first value. A missing property
    // has type 0 and is turned away by the type check.
    const xprops::Property value = xprops::windowProperty(display, window, property, kind, 1);
    if (!value.read || value.type != kind || value.format != 32 || value.count != 1) {
        return std::nullopt;
    }
    return static_cast<unsigned long>(value.items[0]);
}

bool windowManagerRuns(Display* display) {
    return cardinalProperty(display, DefaultRootWindow(display),
                            xprops::atom(display, "_NET_SUPPORTING_WM_CHECK"), XA_WINDOW)
        .has_value();
}

// The viewable window of `pid` among `parent`'s children, or theirs (a window manager's frames
// hold the clients).
Window windowOfProcess(Display* display, Window parent, Atom pidAtom, pid_t pid, int depth) {
    const std::vector<Window> children = xprops::childrenOf(display, parent);
    for (const Window child : children) {
        XWindowAttributes attributes;
        // A child without the property yields nothing, which equals no process number.
        if (cardinalProperty(display, child, pidAtom) == static_cast<unsigned long>(pid) &&
            XGetWindowAttributes(display, child, &attributes) &&
            attributes.map_state == IsViewable) {
            return child;
        }
    }
    // The whole level is checked before any child is entered, so a direct child wins over a nested
    // one.
    for (std::size_t i = 0; i < children.size() && depth > 0; ++i) {
        if (const Window found = windowOfProcess(display, children[i], pidAtom, pid, depth - 1)) {
            return found;
        }
    }
    return None;
}

// Whether the focus lies on `window` or on a child of it (wine's client area).
bool focusWithin(Display* display, Window window) {
    // The root ends the climb, and None and PointerRoot are markers, not windows whose parent
    // could be asked for.
    const Window root = DefaultRootWindow(display);
    Window focus = focusedWindow(display);
    while (focus != None && focus != PointerRoot && focus != root) {
        if (focus == window) {
            return true;
        }
        const xprops::Tree tree = xprops::treeOf(display, focus);
        if (!tree.known) {
            return false;
        }
        focus = tree.parent;
    }
    return false;
}

} // namespace

Window findWindow(Display* display, pid_t pid, Millis timeout) {
    const Atom pidAtom = xprops::atom(display, "_NET_WM_PID");
    Window found = None;
    waitUntil(
        [&] {
            // Depth 2 searches three levels: the root's children, their children and those below
            // them. That reaches a client inside a frame.
            found = windowOfProcess(display, DefaultRootWindow(display), pidAtom, pid, 2);
            return found != None;
        },
        timeout, Millis(2));
    return found;
}

Window findWindowByTitle(Display* display, const std::string& title, Millis timeout) {
    Window found = None;
    waitUntil(
        [&] {
            // The title must be equal as a whole. Where several windows bear it, the largest is
            // taken.
            found = xprops::largestViewable(
                display, [&](Window window) { return windowTitle(display, window) == title; });
            return found != None;
        },
        timeout, Millis(20));
    return found;
}

std::string windowTitle(Display* display, Window window) {
    return xprops::windowTitle(display, window);
}

Rect windowGeometry(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
        return {};
    }
    int x = 0;
    int y = 0;
    Window child = None;
    // The attributes give a position relative to the parent, which may be a frame, so the window's
    // own origin is translated to the root. A client at 4, 24 in a borderless frame at 100, 50 is
    // reported at 104, 74.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

// True for an unmapped or minimised window too, unlike windowViewable.
bool windowExists(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0;
}

std::optional<Frame> frameExtents(Display* display, Window window) {
    const xprops::Property extents = xprops::windowProperty(
        display, window, xprops::atom(display, "_NET_FRAME_EXTENTS"), XA_CARDINAL, 4);
    if (extents.count != 4 || extents.format != 32 || extents.items.size() != 4) {
        return std::nullopt;
    }
    const std::vector<long>& values = extents.items;
    // The property lists left, right, top and bottom, and the values are passed on in that order.
    return Frame{values[0], values[1], values[2], values[3]};
}

bool windowViewable(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

void minimiseWindow(Display* display, Window window) {
    // This only asks the window manager, which acts in its own time. The window may still be
    // viewable on return.
    XIconifyWindow(display, window, DefaultScreen(display));
    XSync(display, False);
}

void focusWindow(Display* display, Window window) {
    if (!windowManagerRuns(display)) {
        // The server refuses the focus to a window that is not viewable, so the window must be
        // mapped by now.
        XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
        return;
    }
    // A window manager activates the window itself; wine takes the focus only that way.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = xprops::atom(display, "_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // from a pager: honoured without a time stamp
    event.xclient.data.l[1] = CurrentTime;
    // The message goes to the root with the substructure masks, because the manager listens there
    // and not on the window.
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
    // XSync covers only the server, not the manager's reaction, hence the wait. Its outcome is not
    // returned; a caller that depends on the focus has to ask for it.
    waitUntil([&] { return focusWithin(display, window); });
}

Window focusedWindow(Display* display) {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus;
}

Window createFocusThief(Display* display) {
    const int screen = DefaultScreen(display);
    const int size = 10;
    // Ten pixels square in the bottom right corner, to cover little of the picture: on a 1600 ×
    // 900 screen it lies at 1590, 890.
    const Window thief = XCreateSimpleWindow(
        display, RootWindow(display, screen), DisplayWidth(display, screen) - size,
        DisplayHeight(display, screen) - size, size, size, 0, 0, 0);
    // Under a window manager it is an ordinary window that the manager activates.
    if (!windowManagerRuns(display)) {
        // This has to be set before the window is mapped. A manager leaves such windows alone, so
        // under one it could not be activated.
        XSetWindowAttributes attributes;
        attributes.override_redirect = True;
        XChangeWindowAttributes(display, thief, CWOverrideRedirect, &attributes);
    }
    XStoreName(display, thief, "focus thief");
    XMapRaised(display, thief);
    XSync(display, False);
    // Mapping may go through the manager and take a while, and focusing the window before it is
    // viewable would fail.
    waitUntil([&] {
        XWindowAttributes state;
        return XGetWindowAttributes(display, thief, &state) && state.map_state == IsViewable;
    });
    focusWindow(display, thief);
    return thief;
}

void sendCloseRequest(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = xprops::atom(display, "WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(xprops::atom(display, "WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window. It is a request: the program itself decides whether to close.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

void pressKey(Display* display, unsigned long keysym) {
    // The server takes key codes, not symbols. No modifier is pressed along with it, so a capital
    // letter presses the same key as the small one. The key goes to whichever window has the focus
    // and stays down until releaseKey.
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), True, CurrentTime);
    XSync(display, False);
}

void releaseKey(Display* display, unsigned long keysym) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), False, CurrentTime);
    XSync(display, False);
}

void tapKey(Display* display, unsigned long keysym) {
    pressKey(display, keysym);
    releaseKey(display, keysym);
}

} // namespace e2e
