// Reading the settings file with POSIX calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/front_end.h"

// Rule: only a regular file of at most LARGEST_READABLE_FILE bytes is read. Anything else that
// bears the name (a link to a device, a pipe, a folder, a link to nowhere, a huge file) reads as
// a file that cannot be read, so the defaults hold and it is never written. Nothing is opened
// before it is known to be a regular file, since merely opening some devices acts on them, and
// the open does not wait, so a pipe swapped in meanwhile cannot block the start.
std::optional<std::string> readWholeFile(const std::string& path) {
    struct stat named;
    if (stat(path.c_str(), &named) != 0) {
        struct stat link;
        bool missing = errno == ENOENT && lstat(path.c_str(), &link) != 0 && errno == ENOENT;
        return missing ? std::optional<std::string>("") : std::nullopt;
    }
    constexpr off_t LIMIT = static_cast<off_t>(LARGEST_READABLE_FILE);
    if (!S_ISREG(named.st_mode) || named.st_size > LIMIT) {
        return std::nullopt;
    }
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? std::optional<std::string>("") : std::nullopt;
    }
    struct stat opened;
    std::optional<std::string> contents;
    if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_size <= LIMIT) {
        // Room for one byte more than the file holds shows one that grew meanwhile; it may
        // grow up to one byte past the limit, which marks it as too large.
        std::string bytes(static_cast<size_t>(opened.st_size) + 1, '\0');
        size_t got = 0;
        bool failed = false;
        for (;;) {
            if (got == bytes.size()) {
                if (bytes.size() > LARGEST_READABLE_FILE) {
                    break;
                }
                bytes.resize(std::min(2 * bytes.size(), LARGEST_READABLE_FILE + 1));
            }
            ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                failed = n < 0;
                break;
            }
            got += static_cast<size_t>(n);
        }
        if (!failed && got <= LARGEST_READABLE_FILE) {
            bytes.resize(got);
            contents = std::move(bytes);
        }
    }
    close(fd);
    return contents;
}
