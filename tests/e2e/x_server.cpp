#include "x_server.h"

#include "processes.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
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

} // namespace

XServer startXServer(int width, int height,
                     const std::function<bool(const std::string& display)>& answers) {
    int ready[2];
    if (pipe(ready) != 0) {
        fail("pipe");
    }
    // Xvfb's own messages, in a file without a name that goes with the last descriptor.
    std::FILE* messages = std::tmpfile();
    if (!messages) {
        fail("tmpfile");
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    Launch launch;
    launch.argv = {"Xvfb",      "-displayfd", std::to_string(ready[1]),
                   "-screen",   "0",          screen,
                   "-nolisten", "tcp",        "-noreset"};
    launch.output = "/dev/null";
    launch.errorsTo = fileno(messages);
    // Ended with the test process, by a signal on which it removes its socket and lock.
    launch.deathSignal = SIGTERM;
    XServer server;
    server.pid = startProgram(launch);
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
    std::string trouble;
    if (number.find('\n') == std::string::npos) {
        trouble = "Xvfb did not start";
    } else {
        server.display = ":" + std::to_string(std::atoi(number.c_str()));
        if (!answers(server.display)) {
            trouble = "cannot connect to Xvfb on " + server.display;
        }
    }
    const std::string said = trouble.empty() ? std::string() : contents(messages);
    std::fclose(messages);
    if (!trouble.empty()) {
        stopXServer(server);
        errno = 0;
        fail(trouble + (said.empty() ? std::string() : ":\n" + said));
    }
    return server;
}

void stopXServer(const XServer& server, int signal) {
    endChild(server.pid, signal, Millis(2000));
    removeServerFiles(server.pid, server.display);
}

} // namespace e2e
