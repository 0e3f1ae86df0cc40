// Finding a program's window on an X display by whatever the program sets: many set no
// _NET_WM_PID (older Xlib programs, or wine, which gives its loader's), but every one has a class
// or a name.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>

typedef struct _XDisplay Display;
using Window = unsigned long;

namespace bench {

// What names the window; an empty or negative field names nothing.
struct WindowMatch {
    pid_t pid = -1;          // _NET_WM_PID
    std::string instance;    // WM_CLASS, its first string (the instance name)
    std::string windowClass; // WM_CLASS, its second string
    std::string title;       // _NET_WM_NAME, or else WM_NAME
};

bool matches(Display* display, Window window, const WindowMatch& match);

// The largest viewable window at any depth (inside a window manager's frame too) that `match`
// names, or 0 once `timeout` has passed.
Window findMatchingWindow(Display* display, const WindowMatch& match,
                          std::chrono::milliseconds timeout);

} // namespace bench
