// Reading and replacing the settings file with POSIX calls. The rules, each of which the Windows
// front end keeps as well, are given where they are applied.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <vector>

#include "platform/front_end.h"
#include "platform/temporary_name.h"

const char NEW_FILE_LINE_END[] = "\n";

namespace {

// A temporary file beside "name" is called "." + name + "." + its suffix (temporary_name.h).
std::string temporaryHead(const std::string& name) {
    return "." + name + ".";
}

struct Place {
    std::string directory;
    std::string name;
};

// Where the bytes of `path` live. Rule: a symbolic link is written through to its target, so a
// linked settings file stays linked; a link whose target is missing is left alone (a file
// created wherever a link points is how links are abused, and a missing target is more likely
// a settings store not mounted than one to be made).
std::optional<Place> placeOf(const std::string& path) {
    std::string target = path;
    struct stat link;
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char* resolved = realpath(path.c_str(), nullptr);
        if (resolved == nullptr) {
            return std::nullopt;
        }
        target = resolved;
        std::free(resolved);
    }
    size_t slash = target.rfind('/');
    if (slash == std::string::npos) {
        return Place{".", target};
    }
    return Place{slash == 0 ? "/" : target.substr(0, slash), target.substr(slash + 1)};
}

std::uint64_t nonce() {
    std::uint64_t noise = 0;
    if (getrandom(&noise, sizeof noise, GRND_NONBLOCK) != sizeof noise) {
        static std::uint64_t count = 0;
        noise = (static_cast<std::uint64_t>(std::time(nullptr)) << 32 ^
                 static_cast<std::uint64_t>(getpid()) << 12 ^ ++count) *
                0x9E3779B97F4A7C15u;
    }
    return noise;
}

bool writeAll(int fd, const std::string& contents, off_t at) {
    for (size_t done = 0; done < contents.size();) {
        ssize_t n = pwrite(fd, contents.data() + done, contents.size() - done,
                           at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            errno = n == 0 ? EIO : errno;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Rule: where the file must keep its inode (hard links), no new file can be made or named
// beside it, or what only the file itself carries (owner, mode, extended attributes) cannot be
// given to a new one, it is overwritten in place, as the profile functions write it. Space is
// reserved first, so a full disk stops the write before a byte has changed; the new bytes go
// over the old in one write and only then is the file cut to its new length, so it is never
// empty or short at any moment. A settings change keeps the length, and a write of a few bytes
// lands whole or not at all when the program is killed; a power cut in that instant may mix old
// and new bytes, the one risk a file that must stay itself cannot avoid.
bool writeInPlace(int fd, const std::string& contents) {
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(contents.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        return false;
    }
    return writeAll(fd, contents, 0) && ftruncate(fd, static_cast<off_t>(contents.size())) == 0 &&
           fsync(fd) == 0;
}

// FAILED: nothing more is worth trying (the disk is full or failing); IN_PLACE_ONLY: no new file
// can take its place, but it may still be written in place.
enum class Replaced { DONE, FAILED, IN_PLACE_ONLY };

Replaced outcomeOf(int error) {
    return error == ENOSPC || error == EDQUOT || error == EIO ? Replaced::FAILED
                                                              : Replaced::IN_PLACE_ONLY;
}

// The extended attributes of `from` (ACLs, labels, the player's own) given to `to`: false when
// one cannot be, so that the file is written in place and keeps them all.
bool copyAttributes(int from, int to) {
    ssize_t size = flistxattr(from, nullptr, 0);
    if (size < 0) {
        return errno == ENOTSUP || errno == ENOSYS;
    }
    std::vector<char> names(static_cast<size_t>(size));
    size = flistxattr(from, names.data(), names.size());
    if (size < 0) {
        return false;
    }
    for (const char* name = names.data(); name < names.data() + size;
         name += std::string_view(name).size() + 1) {
        ssize_t length = fgetxattr(from, name, nullptr, 0);
        std::vector<char> value(static_cast<size_t>(std::max<ssize_t>(length, 0)));
        if (length < 0 || fgetxattr(from, name, value.data(), value.size()) != length ||
            fsetxattr(to, name, value.data(), value.size(), 0) != 0) {
            return false;
        }
    }
    return true;
}

// Rule: a replaced file keeps its owner, group, extended attributes and mode. Root writing
// another user's file hands the new file over; where that is not allowed (a group member's
// write), or the file system keeps no such thing for a new file, the file is written in place
// rather than changed. A file system that refuses a mode it already has (FAT through FUSE) is
// taken at its word. `old` is the replaced file open as `oldFd`.
Replaced keepMetadata(int fd, int oldFd, const struct stat& old) {
    struct stat now;
    if (fstat(fd, &now) != 0) {
        return Replaced::FAILED;
    }
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        fchown(fd, old.st_uid, old.st_gid) != 0) {
        return Replaced::IN_PLACE_ONLY;
    }
    if (!copyAttributes(oldFd, fd)) {
        return Replaced::IN_PLACE_ONLY;
    }
    if (fchmod(fd, old.st_mode & 07777) != 0 &&
        (fstat(fd, &now) != 0 || (now.st_mode & 07777) != (old.st_mode & 07777))) {
        return Replaced::IN_PLACE_ONLY;
    }
    return Replaced::DONE;
}

// Names the complete unnamed file `fd` `temporary`: through its descriptor where the system
// allows it, else through /proc; false where neither can (no /proc, no hard links).
bool linkUnnamed(int fd, int directory, const std::string& temporary) {
    if (linkat(fd, "", directory, temporary.c_str(), AT_EMPTY_PATH) == 0) {
        return true;
    }
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, self.c_str(), directory, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// A new temporary file for `contents` beside `name`, locked for as long as it is open: the mark
// of a live writer, which the clean-up of another instance leaves alone. Unnamed (O_TMPFILE)
// where it can be, to be named once complete; else created under its name. -1, with errno
// set, when none can be made.
int createTemporary(int directory, const std::string& temporary, mode_t mode, bool unnamed) {
    for (int tries = 0; tries < 10; ++tries) {
        int fd = unnamed ? openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode)
                         : openat(directory, temporary.c_str(),
                                  O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            return -1;
        }
        // Where locks are not kept at all, nothing is lost but the mark.
        flock(fd, LOCK_EX);
        // A named file cleared as a leftover in the instant before its lock is made afresh.
        struct stat made;
        if (unnamed || (fstat(fd, &made) == 0 && made.st_nlink > 0)) {
            return fd;
        }
        close(fd);
    }
    errno = EAGAIN;
    return -1;
}

// Rule: a replacement is atomic and leaves nothing behind. The new file is written unnamed
// (O_TMPFILE), named only once it is complete and on disk, and renamed over the file: a kill at
// any moment leaves the old file or the new, and at most, for the instant between the link and
// the rename, a complete temporary file that the next start clears. Where the file system has
// no unnamed files or they cannot be named, a named one is written instead, cleared likewise
// when complete or empty. `old` is the file replaced, open as `oldFd`, or null for a new file.
Replaced replaceBeside(int directory, const std::string& name, int oldFd, const struct stat* old,
                       const std::string& contents) {
    // A new file gets the mode the umask and the folder's defaults give; a replaced one starts
    // private and gets the old file's mode once it has the old file's owner.
    mode_t mode = old == nullptr ? 0666 : 0600;
    Replaced result = Replaced::IN_PLACE_ONLY;
    for (bool unnamed : {true, false}) {
        std::string temporary = temporaryHead(name) + temporarySuffix(nonce(), contents);
        int fd = createTemporary(directory, temporary, mode, unnamed);
        if (fd < 0) {
            bool absent = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL;
            result = outcomeOf(errno);
            if (unnamed && absent) {
                continue;
            }
            return result;
        }
        result = old == nullptr ? Replaced::DONE : keepMetadata(fd, oldFd, *old);
        if (result == Replaced::DONE && !(writeAll(fd, contents, 0) && fsync(fd) == 0)) {
            result = outcomeOf(errno);
        }
        bool named = !unnamed;
        bool unlinkable = false;
        if (result == Replaced::DONE && unnamed) {
            named = linkUnnamed(fd, directory, temporary);
            unlinkable = !named;
            result = named ? result : outcomeOf(errno);
        }
        // Renamed while still locked, so no other instance takes it for a leftover.
        if (result == Replaced::DONE &&
            renameat(directory, temporary.c_str(), directory, name.c_str()) != 0) {
            result = outcomeOf(errno);
        }
        if (result != Replaced::DONE && named) {
            unlinkat(directory, temporary.c_str(), 0);
        }
        close(fd);
        if (result == Replaced::DONE) {
            // The rename is on disk only once the folder is.
            fsync(directory);
            return result;
        }
        // An unnamed file that could not be named is made once more as a named one.
        if (!unlinkable || result == Replaced::FAILED) {
            return result;
        }
    }
    return result;
}

bool replaceIn(int directory, const std::string& name, const std::string& contents) {
    struct stat old;
    if (fstatat(directory, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT &&
               replaceBeside(directory, name, -1, nullptr, contents) == Replaced::DONE;
    }
    // Rule: only a regular file is ever written.
    if (!S_ISREG(old.st_mode)) {
        return false;
    }
    // Rule: a file is written only where an ordinary write to it would be allowed: it must
    // open for writing with the program's own rights. A read-only file stays as it is, whoever
    // may replace it in its folder, and the change holds for this run only.
    int fd =
        openat(directory, name.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat opened;
    bool written = false;
    if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_ino == old.st_ino &&
        opened.st_dev == old.st_dev) {
        // Rule: a file with more than one name stays one file with all of them.
        Replaced replaced = opened.st_nlink > 1
                                ? Replaced::IN_PLACE_ONLY
                                : replaceBeside(directory, name, fd, &opened, contents);
        written = replaced == Replaced::DONE ||
                  (replaced == Replaced::IN_PLACE_ONLY && writeInPlace(fd, contents));
    }
    close(fd);
    return written;
}

} // namespace

bool replaceWholeFile(const std::string& path, const std::string& contents) {
    auto place = placeOf(path);
    if (!place) {
        return false;
    }
    // A folder we may search and write but not list is opened for its path alone: the file can
    // still be replaced in it, only the folder cannot be synced.
    int directory = open(place->directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0 && errno == EACCES) {
        directory = open(place->directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (directory < 0) {
        return false;
    }
    bool written = replaceIn(directory, place->name, contents);
    close(directory);
    return written;
}

namespace {

// Removes the entry `entry` of `directory`, named with `suffix`, if it is what an interrupted
// replacement left: a regular file of the program's own user with no other name, whose bytes
// are those its name was made for (or none), and which no live writer holds locked. It is
// removed while locked, so a writer that made it in the instant before is told by its lock.
void clearIfLeftover(int directory, const char* entry, std::string_view suffix) {
    int fd = openat(directory, entry, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat found;
    struct stat named;
    if (fstat(fd, &found) == 0 && S_ISREG(found.st_mode) && found.st_uid == geteuid() &&
        found.st_nlink == 1 && found.st_size <= static_cast<off_t>(LARGEST_READABLE_FILE) &&
        flock(fd, LOCK_EX | LOCK_NB) == 0) {
        std::string bytes(static_cast<size_t>(found.st_size), '\0');
        if (pread(fd, bytes.data(), bytes.size(), 0) == found.st_size &&
            temporaryHolds(suffix, bytes) &&
            // Still the file checked, under the name about to be removed.
            fstatat(directory, entry, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_ino == found.st_ino && named.st_dev == found.st_dev) {
            unlinkat(directory, entry, 0);
        }
    }
    close(fd);
}

} // namespace

// Rule: what an interrupted replacement left beside the file is removed at the next start, and
// nothing else (see clearIfLeftover). unlinkat removes the entry itself and never follows a link. A
// folder that may not be listed keeps them, as nothing names them there.
void clearStaleTemporaries(const std::string& path) {
    auto place = placeOf(path);
    if (!place) {
        return;
    }
    int directory = open(place->directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) {
        return;
    }
    DIR* entries = fdopendir(directory);
    if (entries == nullptr) {
        close(directory);
        return;
    }
    const std::string head = temporaryHead(place->name);
    while (const dirent* entry = readdir(entries)) {
        std::string_view found = entry->d_name;
        if (found.starts_with(head) && looksLikeTemporarySuffix(found.substr(head.size()))) {
            clearIfLeftover(directory, entry->d_name, found.substr(head.size()));
        }
    }
    closedir(entries);
}
