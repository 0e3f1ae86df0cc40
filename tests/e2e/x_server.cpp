#include "processes.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace e2e {

namespace {

// An X server that ends without its own clean-up (SIGKILL) leaves its socket, and its lock
// file where it keeps one, in /tmp. Once it has been waited for, the socket of its display goes
// if no server answers on it any more, and the lock if it names the server's process.
void removeServerFiles(pid_t pid, const std::string& display) {
    if (display.size() < 2) {
        return;
    }
    const std::string number = display.substr(1);
    const std::string socketPath = "/tmp/.X11-unix/X" + number;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe >= 0 &&
        connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        errno == ECONNREFUSED) {
        unlink(socketPath.c_str());
    }
    if (probe >= 0) {
        close(probe);
    }
    const std::string lockPath = "/tmp/.X" + number + "-lock";
    std::ifstream lock(lockPath);
    long owner = 0;
    if (lock >> owner && owner == pid) {
        unlink(lockPath.c_str());
    }
}

// What a program wrote to `file` so far, without its last line end.
std::string contents(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        text.append(buffer, got);
    }
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

// A window that vanished between two requests (the program ended) is no reason to abort the
// test process, which Xlib's default handler would do: the request just reads nothing.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

VirtualDisplay::VirtualDisplay(int width, int height) : width_(width), height_(height) {
    int ready[2];
    if (pipe(ready) != 0) {
        fail("pipe");
    }
    // Xvfb's own messages, in a file without a name that goes with the last descriptor.
    std::FILE* messages = std::tmpfile();
    if (!messages) {
        fail("tmpfile");
    }
    const std::string fd = std::to_string(ready[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen",  "0",
                          screen.c_str(), "-nolisten",  "tcp",      "-noreset", nullptr};
    pid_ = fork();
    if (pid_ < 0) {
        fail("fork");
    }
    if (pid_ == 0) {
        // Ended with the test process, by a signal on which it removes its socket and lock.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(ready[0]);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(fileno(messages), STDERR_FILENO);
        execvp("Xvfb", const_cast<char* const*>(argv));
        dprintf(STDERR_FILENO, "cannot run Xvfb: %s\n", std::strerror(errno));
        _exit(127);
    }
    close(ready[1]);
    // Xvfb picks a free display itself and writes its number once it accepts connections.
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    const auto deadline = Clock::now() + Millis(10000);
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
        if (poll(&wait, 1, 100) > 0) {
            char buffer[16];
            const ssize_t got = read(ready[0], buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            number.append(buffer, static_cast<std::size_t>(got));
        }
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos) {
        endChild(pid_, SIGTERM, Millis(2000));
        const std::string said = contents(messages);
        std::fclose(messages);
        errno = 0;
        fail("Xvfb did not start" + (said.empty() ? std::string() : ":\n" + said));
    }
    char name[16];
    std::snprintf(name, sizeof name, ":%d", std::atoi(number.c_str()));
    name_ = name;
    XSetErrorHandler(ignoreErrors);
    display_ = XOpenDisplay(name_.c_str());
    if (!display_) {
        endChild(pid_, SIGTERM, Millis(2000));
        removeServerFiles(pid_, name_);
        const std::string said = contents(messages);
        std::fclose(messages);
        errno = 0;
        fail("cannot connect to Xvfb on " + name_ + (said.empty() ? std::string() : ":\n" + said));
    }
    std::fclose(messages);
}

VirtualDisplay::~VirtualDisplay() {
    if (display_) {
        XCloseDisplay(display_);
    }
    endChild(pid_, SIGTERM, Millis(2000));
    removeServerFiles(pid_, name_);
}

} // namespace e2e
