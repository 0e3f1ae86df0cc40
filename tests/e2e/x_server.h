// A private Xvfb on a free display, `-nolisten tcp`: the end-to-end harness's, and the X11 unit
// tests'.
#pragma once

#include <csignal>
#include <functional>
#include <string>
#include <sys/types.h>

namespace e2e {

struct XServer {
    pid_t pid = -1;
    std::string display; // ":N"
};

// Starts Xvfb with one screen of `width` × `height` and waits until it has taken a free display
// and `answers` finds it answering there. Throws, with what Xvfb said, when it does not come up;
// nothing of it is left then.
XServer startXServer(int width, int height,
                     const std::function<bool(const std::string& display)>& answers);
// Ends the server with `signal` (SIGKILL after a grace), waits for it, and removes what a server
// ended without its own clean-up leaves in /tmp.
void stopXServer(const XServer& server, int signal = SIGTERM);

} // namespace e2e
