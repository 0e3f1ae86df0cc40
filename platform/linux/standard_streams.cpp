#include "platform/linux/standard_streams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

void holdStandardStreams() {
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        if (fcntl(stream, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The lowest free descriptor, which is this one: those below it are open by now.
        const int opened = open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened != stream && opened >= 0) {
            dup2(opened, stream);
            close(opened);
        }
    }
}

namespace {

// Before anything of the program opens a file: ahead of every static object of the game and
// of main. (The libraries' own start-up opens nothing that stays open.)
[[gnu::constructor(101)]] void holdAtStart() {
    holdStandardStreams();
}

} // namespace
