// Reading and replacing the settings file with POSIX calls. The rules, each of which the Windows
// front end keeps as well, are given where they are applied.
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "platform/front_end.h"

const char NEW_FILE_LINE_END[] = "\n";

namespace {

// A temporary file beside "name" is called "." + name + "." + its own inode number + ".tmp".
// The name alone proves nothing, since anyone may name a file so; a file that bears the number
// of its own inode, is ours and has no other name can only have been made that way, so the
// clean-up removes exactly those and never a file of the player's that merely looks alike.
const std::string_view TEMPORARY_END = ".tmp";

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

std::string temporaryName(const std::string& name, ino_t inode) {
    return "." + name + "." + std::to_string(inode) + std::string(TEMPORARY_END);
}

// Whether `entry` is of the temporary pattern for `name`, before anything is asked of the disk.
bool looksTemporary(std::string_view entry, std::string_view name) {
    size_t head = name.size() + 2;
    if (entry.size() <= head + TEMPORARY_END.size() || entry[0] != '.' ||
        entry.substr(1, name.size()) != name || entry[head - 1] != '.' ||
        !entry.ends_with(TEMPORARY_END)) {
        return false;
    }
    std::string_view number = entry.substr(head, entry.size() - head - TEMPORARY_END.size());
    return number.find_first_not_of("0123456789") == std::string_view::npos && number[0] != '0';
}

// A provisional name for a named temporary file, used only until its inode is known.
std::string provisionalName(const std::string& name) {
    constexpr std::string_view LETTERS =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char noise[6];
    if (getrandom(noise, sizeof noise, GRND_NONBLOCK) != sizeof noise) {
        unsigned long seed = static_cast<unsigned long>(std::time(nullptr)) ^
                             static_cast<unsigned long>(getpid()) << 16 ^
                             reinterpret_cast<unsigned long>(&noise);
        for (unsigned char& c : noise) {
            seed = seed * 6364136223846793005UL + 1442695040888963407UL;
            c = static_cast<unsigned char>(seed >> 56);
        }
    }
    std::string result = "." + name + ".new-";
    for (unsigned char c : noise) {
        result += LETTERS[c % LETTERS.size()];
    }
    return result;
}

bool writeAll(int fd, const std::string& contents, off_t at) {
    for (size_t done = 0; done < contents.size();) {
        ssize_t n = pwrite(fd, contents.data() + done, contents.size() - done,
                           at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Rule: where the file must keep its inode (hard links) or no new file can be made beside it,
// it is overwritten in place. Space is reserved first, so a full disk stops the write before a
// byte has changed; the new bytes go over the old in one write and only then is the file cut
// to its new length, so it is never empty or short at any moment. A settings change keeps the
// length, and a write of a few bytes lands whole or not at all when the program is killed; a
// power cut in that instant may mix old and new bytes, the one risk a file that must stay
// itself cannot avoid.
bool writeInPlace(int fd, const std::string& contents) {
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(contents.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        return false;
    }
    return writeAll(fd, contents, 0) && ftruncate(fd, static_cast<off_t>(contents.size())) == 0 &&
           fsync(fd) == 0;
}

enum class Replaced { DONE, FAILED, NOT_HERE };

Replaced refusal() {
    return errno == EACCES || errno == EPERM ? Replaced::NOT_HERE : Replaced::FAILED;
}

// Renames `from` to `to` unless `to` exists.
bool renameAfresh(int directory, const char* from, const char* to) {
    if (renameat2(directory, from, directory, to, RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system that cannot refuse to replace: the name is looked for first. Nothing
    // should bear it, as it names an inode that is ours.
    struct stat found;
    if (fstatat(directory, to, &found, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
        errno = EEXIST;
        return false;
    }
    return renameat(directory, from, directory, to) == 0;
}

// A named temporary file, for file systems without unnamed ones; -1 with errno set on failure.
// It is made under a provisional name and at once given the temporary name of its inode: a kill
// in that instant leaves an empty file that the clean-up cannot tell from the player's, and
// keeps.
int createNamed(int directory, const std::string& name, mode_t mode, std::string* temporary) {
    temporary->clear();
    for (int tries = 0; tries < 100; ++tries) {
        std::string provisional = provisionalName(name);
        int fd = openat(directory, provisional.c_str(),
                        O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST) {
            continue;
        }
        if (fd < 0) {
            return -1;
        }
        struct stat made;
        if (fstat(fd, &made) == 0) {
            std::string named = temporaryName(name, made.st_ino);
            if (renameAfresh(directory, provisional.c_str(), named.c_str())) {
                *temporary = named;
                return fd;
            }
        }
        int error = errno;
        unlinkat(directory, provisional.c_str(), 0);
        close(fd);
        errno = error;
        return -1;
    }
    return -1;
}

// Gives the complete unnamed file `fd` the temporary name of its inode beside the file.
bool linkUnnamed(int fd, int directory, const std::string& name, std::string* temporary) {
    struct stat made;
    if (fstat(fd, &made) != 0) {
        return false;
    }
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    std::string named = temporaryName(name, made.st_ino);
    if (linkat(AT_FDCWD, self.c_str(), directory, named.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        return false;
    }
    *temporary = named;
    return true;
}

// Owner, group and mode of the replaced file (or the new file's own, for none), the contents,
// and all of it on disk.
Replaced fill(int fd, const struct stat* old, const std::string& contents) {
    // Rule: a replaced file keeps its owner, group and mode. Root writing another user's file
    // hands the new file over; where that is not allowed (a group member's write), the file is
    // written in place rather than taken over.
    if (old != nullptr) {
        struct stat now;
        if (fstat(fd, &now) != 0) {
            return Replaced::FAILED;
        }
        if ((now.st_uid != old->st_uid || now.st_gid != old->st_gid) &&
            fchown(fd, old->st_uid, old->st_gid) != 0) {
            return errno == EPERM ? Replaced::NOT_HERE : Replaced::FAILED;
        }
        if (fchmod(fd, old->st_mode & 07777) != 0) {
            return Replaced::FAILED;
        }
    }
    return writeAll(fd, contents, 0) && fsync(fd) == 0 ? Replaced::DONE : Replaced::FAILED;
}

// Rule: a replacement is atomic and leaves nothing behind. The new file is written unnamed
// (O_TMPFILE), given a fresh temporary name only once it is complete and on disk, and renamed
// over the file: a kill at any moment leaves the old file or the new, and at most, for the
// instant between the link and the rename, a complete temporary file that the next start
// clears. Where the file system has no unnamed files, a named one is written instead, cleared
// likewise. `old` is the file replaced, or null for a new file.
Replaced replaceBeside(int directory, const std::string& name, const struct stat* old,
                       const std::string& contents) {
    // A new file gets the mode the umask and the folder's defaults give; a replaced one starts
    // private and gets the old file's mode once it has the old file's owner.
    mode_t mode = old == nullptr ? 0666 : 0600;
    std::string temporary;
    int fd = openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    bool unnamed = fd >= 0;
    if (!unnamed && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        fd = createNamed(directory, name, mode, &temporary);
    }
    if (fd < 0) {
        return refusal();
    }
    Replaced result = fill(fd, old, contents);
    if (result == Replaced::DONE && unnamed && !linkUnnamed(fd, directory, name, &temporary)) {
        result = Replaced::FAILED;
    }
    close(fd);
    if (result == Replaced::DONE &&
        renameat(directory, temporary.c_str(), directory, name.c_str()) != 0) {
        result = refusal();
    }
    if (result != Replaced::DONE) {
        if (!temporary.empty()) {
            unlinkat(directory, temporary.c_str(), 0);
        }
        return result;
    }
    // The rename is on disk only once the folder is.
    fsync(directory);
    return Replaced::DONE;
}

bool replaceIn(int directory, const std::string& name, const std::string& contents) {
    struct stat old;
    if (fstatat(directory, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT &&
               replaceBeside(directory, name, nullptr, contents) == Replaced::DONE;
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
        // Rule: a file with more than one name stays one file with all of them; one that cannot
        // be replaced in its folder (no new file can be made there, or it would change hands)
        // is overwritten in place.
        Replaced replaced = opened.st_nlink > 1 ? Replaced::NOT_HERE
                                                : replaceBeside(directory, name, &opened, contents);
        written = replaced == Replaced::DONE ||
                  (replaced == Replaced::NOT_HERE && writeInPlace(fd, contents));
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

// Rule: what an interrupted replacement left beside the file is removed at the next start, and
// nothing else: only a regular file of the program's own user, with no other name, that bears
// the temporary name of its own inode. unlinkat removes the entry itself and never follows a
// link.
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
    while (const dirent* entry = readdir(entries)) {
        struct stat found;
        if (looksTemporary(entry->d_name, place->name) &&
            fstatat(directory, entry->d_name, &found, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(found.st_mode) && found.st_uid == geteuid() && found.st_nlink == 1 &&
            entry->d_name == temporaryName(place->name, found.st_ino)) {
            unlinkat(directory, entry->d_name, 0);
        }
    }
    closedir(entries);
}
