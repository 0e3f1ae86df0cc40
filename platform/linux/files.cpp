// Reading and atomically replacing a file with POSIX calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/front_end.h"

namespace {

// No settings file is anywhere near this: a larger one is not ours to read or to rewrite.
constexpr off_t LARGEST_FILE = 1 << 20;

// A file that nobody may write is kept as it is, even where renaming over it would work.
bool isReadOnly(const struct stat& status) {
    return (status.st_mode & 0222) == 0;
}

} // namespace

// A new file beside `path`, renamed over it: a crash or a full disk at any moment leaves either
// the old file or the new one.
bool replaceWholeFile(const std::string& path, const std::string& contents) {
    // Write through a link to its target, so a linked settings file stays linked.
    std::string target = path;
    if (char* resolved = realpath(path.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    size_t slash = target.rfind('/');
    std::string directory = slash == std::string::npos ? "." : target.substr(0, slash);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary = directory + "/." + name + ".XXXXXX";

    struct stat old;
    mode_t mode = 0644;
    const bool exists = stat(target.c_str(), &old) == 0;
    if (exists && (!S_ISREG(old.st_mode) || old.st_size > LARGEST_FILE || isReadOnly(old) ||
                   access(target.c_str(), W_OK) != 0)) {
        return false;
    }
    if (!exists && errno != ENOENT) {
        return false;
    }
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    if (exists) {
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    bool written = fchmod(fd, mode) == 0;
    for (size_t done = 0; written && done < contents.size();) {
        ssize_t n = write(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        written = n > 0;
        done += written ? static_cast<size_t>(n) : 0;
    }
    written = written && fsync(fd) == 0;
    written = (close(fd) == 0) && written;
    if (!written || std::rename(temporary.c_str(), target.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::optional<std::string> readWholeFile(const std::string& path) {
    // Non-blocking, so that a pipe or a device in the file's place cannot hold the game up.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return errno == ENOENT ? std::optional<std::string>("") : std::nullopt;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > LARGEST_FILE) {
        close(fd);
        return std::nullopt;
    }
    std::string contents;
    char buffer[4096];
    bool failed = false;
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            failed = got < 0;
            break;
        }
        contents.append(buffer, static_cast<size_t>(got));
        // One byte past the limit at most: a file growing meanwhile is caught too.
        if (static_cast<off_t>(contents.size()) > LARGEST_FILE) {
            failed = true;
            break;
        }
    }
    close(fd);
    if (failed) {
        return std::nullopt;
    }
    return contents;
}
