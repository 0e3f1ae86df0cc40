#include "harness.h"
#include "processes.h"

#include <X11/Xlib.h>

#include <sys/wait.h>

namespace e2e {

namespace {

// A window that vanished between two requests (the program ended) is no reason to abort the
// test process, which Xlib's default handler would do: the request just reads nothing.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

VirtualDisplay::VirtualDisplay(int width, int height) : width_(width), height_(height) {
    XSetErrorHandler(ignoreErrors);
    server_ = startXServer(width, height, [this](const std::string& name) {
        display_ = XOpenDisplay(name.c_str());
        return display_ != nullptr;
    });
}

VirtualDisplay::~VirtualDisplay() {
    if (display_) {
        XCloseDisplay(display_);
    }
    stopXServer(server_);
}

int runOnDisplay(const VirtualDisplay& display, const std::vector<std::string>& argv) {
    const pid_t pid = startProgram(argv, {{"DISPLAY", display.name()}}, "/dev/null");
    const auto status = waitChild(pid, Millis(10000));
    if (!status) {
        endChild(pid, SIGKILL, Millis(1000));
        return -1;
    }
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

} // namespace e2e
