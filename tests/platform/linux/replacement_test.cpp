// Replacing the settings file on POSIX, step by step, on the file systems a player may have:
// the steps each takes, what is saved, a kill at each step leaving one whole file and, after the
// next start, nothing else, and two instances at once losing nothing to each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "platform/services.h"
#include "shell/settings.h"
#include "tests/support/fresh_folder.h"

namespace fs = std::filesystem;

// Stand-ins for the C library's calls, so that a test can end the process at any step of a
// replacement, take away what some file systems lack (unnamed files, /proc, hard links, modes,
// extended attributes, a rename over an open file), and see the order of the steps.
namespace {
enum class Step { CREATE, WRITE, CUT, SYNC_FILE, LINK, RENAME, SYNC_FOLDER };
const char* const STEP_NAMES[] = {"create", "write",  "cut",        "sync file",
                                  "link",   "rename", "sync folder"};

// What the file system under the test lacks.
struct Lacks {
    bool unnamedFiles = false;
    bool proc = false;      // /proc/self/fd
    bool hardLinks = false; // any link at all
    bool modes = false;     // fchmod: ENOSYS, as FAT through FUSE
    bool attributes = false;
    bool renameOverOpen = false;
};
Lacks lacks;
bool linkByDescriptor = false; // AT_EMPTY_PATH, which only a privileged process may use
int dieAtStep = -1;            // the number of the step reached at which the process ends
int renameDelayMs = 0;
std::vector<Step> steps;
int failedRenames = 0;

bool isFolder(int fd) {
    struct stat status;
    return fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

void reach(Step step) {
    if (static_cast<int>(steps.size()) == dieAtStep) {
        _exit(3);
    }
    steps.push_back(step);
}

int refuse(int error) {
    errno = error;
    return -1;
}
} // namespace

extern "C" int openat(int directory, const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list rest;
        va_start(rest, flags);
        mode = va_arg(rest, mode_t);
        va_end(rest);
    }
    if ((flags & O_TMPFILE) == O_TMPFILE && lacks.unnamedFiles) {
        return refuse(EOPNOTSUPP);
    }
    if ((flags & O_CREAT) != 0 && std::strstr(path, ".warrens.ini.") != nullptr) {
        reach(Step::CREATE);
    }
    return static_cast<int>(syscall(SYS_openat, directory, path, flags, mode));
}
extern "C" ssize_t pwrite(int fd, const void* bytes, size_t count, off_t at) {
    reach(Step::WRITE);
    return syscall(SYS_pwrite64, fd, bytes, count, at);
}
extern "C" int ftruncate(int fd, off_t length) {
    reach(Step::CUT);
    return static_cast<int>(syscall(SYS_ftruncate, fd, length));
}
extern "C" int fsync(int fd) {
    reach(isFolder(fd) ? Step::SYNC_FOLDER : Step::SYNC_FILE);
    return static_cast<int>(syscall(SYS_fsync, fd));
}
extern "C" int fchmod(int fd, mode_t mode) {
    return lacks.modes ? refuse(ENOSYS) : static_cast<int>(syscall(SYS_fchmod, fd, mode));
}
extern "C" int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
    return lacks.attributes
               ? refuse(EPERM)
               : static_cast<int>(syscall(SYS_fsetxattr, fd, name, value, size, flags));
}
extern "C" int linkat(int fromDirectory, const char* from, int toDirectory, const char* to,
                      int flags) {
    reach(Step::LINK);
    if (lacks.hardLinks) {
        return refuse(EPERM);
    }
    if ((flags & AT_EMPTY_PATH) != 0) {
        if (!linkByDescriptor) {
            return refuse(ENOENT);
        }
        // Whether the kernel lets this process link a descriptor varies with its version: the
        // right is granted here through the stand-in's own /proc.
        std::string self = "/proc/self/fd/" + std::to_string(fromDirectory);
        return static_cast<int>(
            syscall(SYS_linkat, AT_FDCWD, self.c_str(), toDirectory, to, AT_SYMLINK_FOLLOW));
    }
    if (lacks.proc && std::strncmp(from, "/proc/", 6) == 0) {
        return refuse(ENOENT);
    }
    return static_cast<int>(syscall(SYS_linkat, fromDirectory, from, toDirectory, to, flags));
}
extern "C" int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) {
    reach(Step::RENAME);
    struct stat target;
    if (lacks.renameOverOpen && fstatat(toDirectory, to, &target, AT_SYMLINK_NOFOLLOW) == 0) {
        return refuse(EBUSY);
    }
    if (renameDelayMs > 0) {
        usleep(static_cast<useconds_t>(renameDelayMs) * 1000);
    }
    int result = static_cast<int>(syscall(SYS_renameat2, fromDirectory, from, toDirectory, to, 0));
    failedRenames += result != 0;
    return result;
}

namespace {

class SettingsReplacement : public InFreshFolder {
  protected:
    void SetUp() override {
        InFreshFolder::SetUp();
        languageIndex = mapSizeIndex = bgmOn = -7;
    }
    void TearDown() override {
        lacks = {};
        dieAtStep = -1;
        renameDelayMs = 0;
        InFreshFolder::TearDown();
    }
};

const std::string BEFORE = "[Settings]\nlanguage=1\nrandom map=2\nbgm=1\n";
const std::string AFTER = "[Settings]\nlanguage=0\nrandom map=2\nbgm=1\n";
const char ATTRIBUTE[] = "user.warrens";

// Sorted because directory order is unspecified. A leading dot sorts before letters, so a
// provisional file comes first in the list.
std::vector<std::string> entries() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string stepsText(const std::vector<Step>& list) {
    std::string text;
    for (Step step : list) {
        text += std::string(text.empty() ? "" : ", ") + STEP_NAMES[static_cast<int>(step)];
    }
    return text;
}

std::string attributeOf(const char* path) {
    char value[64] = {};
    ssize_t size = getxattr(path, ATTRIBUTE, value, sizeof value - 1);
    return size < 0 ? "" : std::string(value, static_cast<size_t>(size));
}

mode_t modeOf(const char* path) {
    struct stat status {};
    stat(path, &status);
    return status.st_mode & 07777;
}

// Every file gets a new inode, as a file system that numbers them afresh at each mount does.
void renumberInodes() {
    for (const std::string& name : entries()) {
        fs::copy_file(name, "renumbered", fs::copy_options::overwrite_existing);
        fs::permissions("renumbered", fs::status(name).permissions());
        fs::rename("renumbered", name);
    }
}

// The file systems, what each lacks, and how a change of an existing file goes through: the
// steps besides the writes and syncs, for an unprivileged process and for one that may link a
// descriptor itself, and whether the file keeps its inode (written in place).
const struct FileSystemCase {
    const char* name;
    Lacks lacks;
    mode_t mode; // the file's own, which a new file of this file system may not have
    std::vector<Step> steps;
    std::vector<Step> privilegedSteps; // none: the same
    bool inPlace;
} FILE_SYSTEMS[] = {
    {"everything (ext4, tmpfs)",
     {},
     0644,
     {Step::LINK, Step::LINK, Step::RENAME},
     {Step::LINK, Step::RENAME},
     false},
    {"no unnamed files (NFS, FUSE)",
     {.unnamedFiles = true},
     0644,
     {Step::CREATE, Step::RENAME},
     {},
     false},
    {"no /proc",
     {.proc = true},
     0644,
     {Step::LINK, Step::LINK, Step::CREATE, Step::RENAME},
     {Step::LINK, Step::RENAME},
     false},
    {"no hard links",
     {.hardLinks = true},
     0644,
     {Step::LINK, Step::LINK, Step::CREATE, Step::RENAME},
     {},
     false},
    // FAT through FUSE: every file has the mode of the mount, and fchmod fails.
    {"FAT through FUSE, the mode the mount's",
     {.unnamedFiles = true, .modes = true},
     0600,
     {Step::CREATE, Step::RENAME},
     {},
     false},
    {"no modes, and the file's another",
     {.unnamedFiles = true, .modes = true},
     0640,
     {Step::CREATE, Step::CUT},
     {},
     true},
    {"no rename over an open file",
     {.unnamedFiles = true, .renameOverOpen = true},
     0644,
     {Step::CREATE, Step::RENAME, Step::CUT},
     {},
     true},
    {"extended attributes that cannot be carried",
     {.attributes = true},
     0644,
     {Step::CUT},
     {},
     true},
};

bool hasUserAttributes() {
    writeSettingsFile("");
    bool has = setxattr("warrens.ini", ATTRIBUTE, "x", 1, 0) == 0;
    fs::remove("warrens.ini");
    return has;
}

ino_t inodeOf(const char* path) {
    struct stat status {};
    stat(path, &status);
    return status.st_ino;
}

// Each file system saves the change, keeps mode and extended attributes, and leaves nothing.
TEST_F(SettingsReplacement, EveryFileSystemSavesTheChangeAndKeepsWhatTheFileCarries) {
    const bool attributes = hasUserAttributes();
    if (!attributes) {
        std::printf("no user extended attributes here: their survival is not checked\n");
    }
    for (bool privileged : {false, true}) {
        linkByDescriptor = privileged;
        for (const FileSystemCase& c : FILE_SYSTEMS) {
            if (c.lacks.attributes && !attributes) {
                continue;
            }
            SCOPED_TRACE(std::string(c.name) + (privileged ? ", privileged" : ""));
            writeSettingsFile(BEFORE);
            fs::permissions("warrens.ini", static_cast<fs::perms>(c.mode));
            if (attributes) {
                ASSERT_EQ(setxattr("warrens.ini", ATTRIBUTE, "mine", 4, 0), 0);
            }
            const ino_t inode = inodeOf("warrens.ini");
            lacks = c.lacks;
            steps.clear();
            saveSetting("language", 0);
            lacks = {};
            EXPECT_EQ(readSettingsFile(), AFTER);
            EXPECT_EQ(entries(), std::vector<std::string>{"warrens.ini"});
            EXPECT_EQ(modeOf("warrens.ini"), c.mode);
            if (attributes) {
                EXPECT_EQ(attributeOf("warrens.ini"), "mine");
            }
            EXPECT_EQ(inodeOf("warrens.ini") == inode, c.inPlace);
            std::vector<Step> taken;
            std::copy_if(steps.begin(), steps.end(), std::back_inserter(taken), [](Step s) {
                return s != Step::WRITE && s != Step::SYNC_FILE && s != Step::SYNC_FOLDER;
            });
            const auto& expected =
                privileged && !c.privilegedSteps.empty() ? c.privilegedSteps : c.steps;
            EXPECT_EQ(stepsText(taken), stepsText(expected));
        }
    }
    linkByDescriptor = false;
}

// A new file on every file system: written with the umask's mode, the syncs in their order.
TEST_F(SettingsReplacement, ANewFileIsSyncedBeforeItIsNamedAndTheFolderAfter) {
    for (const FileSystemCase& c : FILE_SYSTEMS) {
        SCOPED_TRACE(c.name);
        fs::remove("warrens.ini");
        lacks = c.lacks;
        steps.clear();
        saveSetting("bgm", 1);
        lacks = {};
        EXPECT_EQ(readSettingsFile(), "[Settings]\nbgm=1\n");
        EXPECT_EQ(entries(), std::vector<std::string>{"warrens.ini"});
        // The bytes reach the disk before the name, and the name before the call returns.
        auto at = [&](Step step) { return std::find(steps.begin(), steps.end(), step); };
        EXPECT_LT(at(Step::SYNC_FILE), at(Step::RENAME)) << stepsText(steps);
        EXPECT_EQ(steps.back(), Step::SYNC_FOLDER) << stepsText(steps);
    }
}

// A kill at every step of a change, on every file system: one whole file, the old or the new,
// and once the next start has cleared up, nothing else, though the file system has numbered
// every file afresh since.
TEST_F(SettingsReplacement, AKillAtAnyStepLeavesOneWholeFileAndNothingPastTheNextStart) {
    for (const FileSystemCase& c : FILE_SYSTEMS) {
        for (bool linked : {false, true}) {
            fs::remove("copy.ini");
            writeSettingsFile(BEFORE);
            fs::permissions("warrens.ini", static_cast<fs::perms>(c.mode));
            std::vector<std::string> names = {"warrens.ini"};
            if (linked) {
                fs::create_hard_link("warrens.ini", "copy.ini");
                names.insert(names.begin(), "copy.ini");
            }
            // The steps of this change, to be cut short at each in turn.
            lacks = c.lacks;
            steps.clear();
            saveSetting("language", 0);
            const std::vector<Step> all = steps;
            lacks = {};
            for (size_t at = 0; at < all.size(); ++at) {
                SCOPED_TRACE(std::string(c.name) + (linked ? ", hard-linked" : "") +
                             ": killed at " + STEP_NAMES[static_cast<int>(all[at])] + " (" +
                             std::to_string(at) + " of " + stepsText(all) + ")");
                writeSettingsFile(BEFORE);
                EXPECT_EXIT(
                    {
                        lacks = c.lacks;
                        steps.clear();
                        dieAtStep = static_cast<int>(at);
                        saveSetting("language", 0);
                    },
                    testing::ExitedWithCode(3), "");
                const std::string left = readSettingsFile();
                EXPECT_TRUE(left == BEFORE || left == AFTER) << left;
                renumberInodes();
                if (linked) {
                    fs::remove("copy.ini");
                    fs::create_hard_link("warrens.ini", "copy.ini");
                }
                loadSettings();
                EXPECT_EQ(languageIndex, left == BEFORE ? 1 : 0);
                EXPECT_EQ(readSettingsFile(), left);
                EXPECT_EQ(entries(), names);
            }
        }
    }
}

// Two instances in one folder: one's start clears leftovers while the other is about to rename
// its finished temporary file, which must reach its place all the same.
TEST_F(SettingsReplacement, TwoInstancesLoseNoChangeToEachOther) {
    writeSettingsFile(BEFORE);
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed files" : "named files");
        pid_t clearer = fork();
        if (clearer == 0) {
            for (;;) {
                clearProfileLeftovers("./warrens.ini");
            }
        }
        ASSERT_GT(clearer, 0);
        pid_t writer = fork();
        if (writer == 0) {
            lacks.unnamedFiles = !unnamed;
            // The instant before the rename, made long enough to be hit.
            renameDelayMs = 2;
            for (int i = 0; i < 150; ++i) {
                saveSetting("language", i % 2);
            }
            _exit(std::min(failedRenames, 100));
        }
        ASSERT_GT(writer, 0);
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        kill(clearer, SIGKILL);
        waitpid(clearer, nullptr, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "renames whose file was taken away";
        EXPECT_EQ(readSettingsFile(), "[Settings]\nlanguage=1\nrandom map=2\nbgm=1\n");
        EXPECT_EQ(entries(), std::vector<std::string>{"warrens.ini"});
    }
}

} // namespace
