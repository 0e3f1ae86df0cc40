/*
 * Copies what Xlib answers about properties and the window tree into plain values, so that no
 * caller holds an Xlib buffer. The title lookup is built on the property reader, and the search
 * for the largest window on the tree query, one request per window. A failed request leaves
 * default or empty values.
 */
#include "x_properties.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace xprops {

AtomId atom(Display* display, const char* name) {
    return XInternAtom(display, name, False);
}

Property windowProperty(Display* display, Window window, AtomId property, AtomId type,
                        long length) {
    Property result;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units whatever the format, so 1024 units hold up to 4096 bytes of
    // text.
    result.read = XGetWindowProperty(display, window, property, 0, length, False,
                                     type == 0 ? AnyPropertyType : type, &result.type,
                                     &result.format, &result.count, &after, &data) == Success;
    result.held = data != nullptr;
    // Xlib hands format 32 over as an array of long, eight bytes each where long has 64 bits, so
    // it must not be read as 32-bit integers. Format 16 fills neither `items` nor `text`.
    if (data && result.format == 32) {
        const auto* values = reinterpret_cast<const long*>(data);
        result.items.assign(values, values + result.count);
    } else if (data && result.format == 8) {
        result.text.assign(reinterpret_cast<const char*>(data), result.count);
    }
    if (data) {
        XFree(data);
    }
    return result;
}

Tree treeOf(Display* display, Window window) {
    Tree tree;
    Window* children = nullptr;
    unsigned int count = 0;
    tree.known = XQueryTree(display, window, &tree.root, &tree.parent, &children, &count) != 0;
    if (tree.known && children) {
        tree.children.assign(children, children + count);
    }
    if (children) {
        XFree(children);
    }
    return tree;
}

std::vector<Window> childrenOf(Display* display, Window window) {
    return treeOf(display, window).children;
}

Window largestViewable(Display* display, const std::function<bool(Window)>& match) {
    Window found = 0;
    long largest = 0;
    std::vector<Window> open = {DefaultRootWindow(display)};
    while (!open.empty()) {
        const Window window = open.back();
        open.pop_back();
        XWindowAttributes attributes;
        // The comparison is strict, so of two equal areas the one met first stays. `match` comes
        // last and is asked only about windows that would win.
        if (window != DefaultRootWindow(display) &&
            XGetWindowAttributes(display, window, &attributes) &&
            attributes.map_state == IsViewable &&
            static_cast<long>(attributes.width) * attributes.height > largest && match(window)) {
            largest = static_cast<long>(attributes.width) * attributes.height;
            found = window;
        }
        const std::vector<Window> children = childrenOf(display, window);
        open.insert(open.end(), children.begin(), children.end());
    }
    return found;
}

std::string windowTitle(Display* display, Window window) {
    const Property name = windowProperty(display, window, atom(display, "_NET_WM_NAME"),
                                         atom(display, "UTF8_STRING"), 1024);
    // A property of another type comes back without a value and falls through to the older name.
    if (name.read && name.held && name.format == 8) {
        return name.text;
    }
    std::string title;
    char* old = nullptr;
    if (XFetchName(display, window, &old) && old) {
        title = old;
        XFree(old);
    }
    return title;
}

} // namespace xprops
