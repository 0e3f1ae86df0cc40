// Reading a window's properties and its place in the window tree, with Xlib's buffers freed
// here once: the harness and the benchmark both walk the tree and read the same properties.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Xlib's own header defines macros (None, Bool, Status) that clash with GoogleTest, so users
// see the display and its windows only by these names.
typedef struct _XDisplay Display;
using Window = unsigned long;

namespace xprops {

using AtomId = unsigned long;

// One property as the server answered; nothing read when `read` is false.
struct Property {
    bool read = false; // the request succeeded
    AtomId type = 0;   // its actual type; 0 when the window has no such property
    int format = 0;    // 8, 16 or 32
    unsigned long count = 0;
    bool held = false;       // a value came back (none when the type differs)
    std::vector<long> items; // format 32, as Xlib hands them over
    std::string text;        // format 8
};

AtomId atom(Display* display, const char* name);

// At most `length` 32-bit units of `property`, of `type` (0: any type).
Property windowProperty(Display* display, Window window, AtomId property, AtomId type, long length);

struct Tree {
    bool known = false; // false when the window is gone
    Window root = 0;
    Window parent = 0;
    std::vector<Window> children; // bottom to top
};
Tree treeOf(Display* display, Window window);
std::vector<Window> childrenOf(Display* display, Window window);

// The largest viewable window below the root, at any depth (a window manager puts the
// programs' windows into frames of its own), that `match` takes; 0 when none.
Window largestViewable(Display* display, const std::function<bool(Window)>& match);

// _NET_WM_NAME, or else WM_NAME.
std::string windowTitle(Display* display, Window window);

} // namespace xprops
