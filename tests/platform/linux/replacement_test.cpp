// Replacing the settings file on POSIX, step by step: the order of the steps that make a
// replacement last, and a kill at each step leaving one whole file and, after the next start,
// nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "shell/settings.h"
#include "tests/support/fresh_folder.h"

namespace fs = std::filesystem;

// Stand-ins for the C library's calls, so that a test can end the process at the worst moments
// of a replacement, take away the unnamed temporary files some file systems lack, and see the
// order of the steps that make a replacement last.
namespace {
enum class Step { NONE, NAME, WRITE, CUT, SYNC_FILE, LINK, RENAME, SYNC_FOLDER };
// Set only inside EXPECT_EXIT, hence in the child process: the test process itself keeps NONE and
// can go on to load and inspect the file.
Step dieAt = Step::NONE;
bool withoutUnnamedFiles = false;
// Grows with every step reached in this process, whoever calls, so a test clears it just before
// the save it wants to see.
std::vector<Step> steps;

bool isFolder(int fd) {
    struct stat status;
    return fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

// Runs before the real system call, so dying at a step means that this step has not happened but
// all earlier ones have. `_exit` skips exit handlers and stream flushing, as a kill would; 3 is
// the status the test expects.
void reach(Step step) {
    if (step == dieAt) {
        _exit(3);
    }
    steps.push_back(step);
}
} // namespace

extern "C" int openat(int directory, const char* path, int flags, ...) {
    mode_t mode = 0;
    // The mode argument is there only when a file may be created; reading it otherwise would be
    // undefined. O_TMPFILE shares a bit with O_DIRECTORY, so all its bits must match, or opening a
    // plain folder would count too.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list rest;
        va_start(rest, flags);
        mode = va_arg(rest, mode_t);
        va_end(rest);
    }
    if (withoutUnnamedFiles && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    // Goes straight to the kernel, since calling openat by name would come back here. `syscall`
    // returns -1 and sets errno on failure, just as the library's own call does.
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
extern "C" int linkat(int fromDirectory, const char* from, int toDirectory, const char* to,
                      int flags) {
    reach(Step::LINK);
    return static_cast<int>(syscall(SYS_linkat, fromDirectory, from, toDirectory, to, flags));
}
// Only the naming of a named temporary file refuses to replace.
extern "C" int renameat2(int fromDirectory, const char* from, int toDirectory, const char* to,
                         unsigned flags) {
    reach(Step::NAME);
    return static_cast<int>(syscall(SYS_renameat2, fromDirectory, from, toDirectory, to, flags));
}
extern "C" int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) {
    reach(Step::RENAME);
    return static_cast<int>(syscall(SYS_renameat2, fromDirectory, from, toDirectory, to, 0));
}

namespace {

class SettingsReplacement : public InFreshFolder {
  protected:
    void SetUp() override {
        InFreshFolder::SetUp();
        // No settings text here holds -7, so a value still at -7 shows that no load has set it.
        languageIndex = mapSizeIndex = bgmOn = -7;
    }
};

const char FRESH_FILE[] = "[Settings]\nlanguage=0\nrandom map=0\nbgm=0\n";

TEST_F(SettingsReplacement, ReplacementKeepsTheFileMode) {
    writeSettingsFile(FRESH_FILE);
    fs::permissions("warrens.ini", fs::perms::owner_read | fs::perms::owner_write);
    saveSetting("bgm", 1);
    EXPECT_EQ(fs::status("warrens.ini").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readSettingsFile(), "[Settings]\nlanguage=0\nrandom map=0\nbgm=1\n");
}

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

TEST_F(SettingsReplacement, AKillDuringAWriteLeavesOneWholeFileAndNothingPastTheNextStart) {
    // Both texts have the same length. A kill in place after the write but before the cut
    // therefore already leaves `after` whole.
    const std::string before = "[Settings]\nlanguage=1\nrandom map=2\nbgm=1\n";
    const std::string after = "[Settings]\nlanguage=0\nrandom map=2\nbgm=1\n";
    const struct {
        const char* name;
        bool unnamed;
        bool linked; // a hard-linked file, written in place
        Step step;
        const std::string& left;
        // False where a provisional name exists at the kill. For "unnamed, linked" the link is
        // made but the rename is not, so the folder holds the old file and the new one; killed one
        // step earlier, the new file has no name and vanishes with the process.
        bool cleanAtOnce; // nothing but the file even before the next start
        // An empty file under a provisional name, which nothing can tell from the player's
        // and so stays.
        bool emptyLeft = false;
    } cases[] = {
        {"named, naming", false, false, Step::NAME, before, false, true},
        {"unnamed, writing", true, false, Step::WRITE, before, true},
        {"unnamed, written", true, false, Step::SYNC_FILE, before, true},
        {"unnamed, synced", true, false, Step::LINK, before, true},
        {"unnamed, linked", true, false, Step::RENAME, before, false},
        {"unnamed, renamed", true, false, Step::SYNC_FOLDER, after, true},
        {"named, writing", false, false, Step::WRITE, before, false},
        {"named, written", false, false, Step::SYNC_FILE, before, false},
        {"named, synced", false, false, Step::RENAME, before, false},
        {"named, renamed", false, false, Step::SYNC_FOLDER, after, true},
        {"in place, writing", true, true, Step::WRITE, before, true},
        {"in place, written", true, true, Step::CUT, after, true},
        {"in place, cut", true, true, Step::SYNC_FILE, after, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Left over from a linked case, this name would make the next create_hard_link throw.
        fs::remove("copy.ini");
        writeSettingsFile(before);
        std::vector<std::string> names = {"warrens.ini"};
        if (c.linked) {
            fs::create_hard_link("warrens.ini", "copy.ini");
            names.insert(names.begin(), "copy.ini");
        }
        EXPECT_EXIT(
            {
                withoutUnnamedFiles = !c.unnamed;
                dieAt = c.step;
                saveSetting("language", 0);
            },
            testing::ExitedWithCode(3), "");
        EXPECT_EQ(readSettingsFile(), c.left);
        if (c.cleanAtOnce) {
            EXPECT_EQ(entries(), names);
        }
        // Stands for the next start: it must remove the leftovers and read the surviving file
        // without changing it.
        loadSettings();
        EXPECT_EQ(languageIndex, c.left == before ? 1 : 0);
        EXPECT_EQ(readSettingsFile(), c.left);
        if (c.emptyLeft) {
            std::vector<std::string> found = entries();
            ASSERT_EQ(found.size(), names.size() + 1);
            ASSERT_TRUE(found[0].starts_with(".warrens.ini.new-")) << found[0];
            EXPECT_EQ(fs::file_size(found[0]), 0u);
            // Removed by hand, since the load leaves it and it would spoil the listing of the next
            // case.
            fs::remove(found[0]);
        }
        EXPECT_EQ(entries(), names);
        if (c.linked) {
            // A rename would have given warrens.ini a new file and left copy.ini alone with the
            // old one, each with a count of 1.
            EXPECT_EQ(fs::hard_link_count("warrens.ini"), 2u);
        }
    }
}

TEST_F(SettingsReplacement, AReplacementIsSyncedBeforeItsRenameAndTheFolderAfterIt) {
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        withoutUnnamedFiles = !unnamed;
        for (bool existing : {false, true}) {
            if (existing) {
                writeSettingsFile(FRESH_FILE);
            } else {
                fs::remove("warrens.ini");
            }
            steps.clear();
            saveSetting("bgm", 1);
            // The steps common to both ways. Unnamed, LINK goes in at index 2, giving write, sync,
            // link, rename, folder sync; named, NAME comes before the write. CUT appears in
            // neither, as it belongs to writing in place.
            std::vector<Step> expected = {Step::WRITE, Step::SYNC_FILE, Step::RENAME,
                                          Step::SYNC_FOLDER};
            if (unnamed) {
                expected.insert(expected.begin() + 2, Step::LINK);
            } else {
                expected.insert(expected.begin(), Step::NAME);
            }
            EXPECT_EQ(steps, expected) << (existing ? "replacing" : "creating");
            EXPECT_EQ(readSettingsFile(), existing ? "[Settings]\nlanguage=0\nrandom map=0\nbgm=1\n"
                                                   : "[Settings]\nbgm=1\n");
        }
    }
    // Set in the test process itself here, not in a child, so it would otherwise carry over to
    // later tests.
    withoutUnnamedFiles = false;
}

} // namespace
