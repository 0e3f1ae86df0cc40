#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "shell/settings.h"

namespace fs = std::filesystem;

// Stand-ins for the C library's calls, so that a test can end the process at the worst moments
// of a replacement, take away the unnamed temporary files some file systems lack, and see the
// order of the steps that make a replacement last.
namespace {
enum class Step { NONE, WRITE, CUT, SYNC_FILE, LINK, RENAME, SYNC_FOLDER };
Step dieAt = Step::NONE;
bool withoutUnnamedFiles = false;
std::vector<Step> steps;

bool isFolder(int fd) {
    struct stat status;
    return fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

void reach(Step step) {
    if (step == dieAt) {
        _exit(3);
    }
    steps.push_back(step);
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
    if (withoutUnnamedFiles && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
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
extern "C" int linkat(int fromDirectory, const char* from, int toDirectory, const char* to,
                      int flags) {
    reach(Step::LINK);
    return static_cast<int>(syscall(SYS_linkat, fromDirectory, from, toDirectory, to, flags));
}
extern "C" int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) {
    reach(Step::RENAME);
    return static_cast<int>(syscall(SYS_renameat2, fromDirectory, from, toDirectory, to, 0));
}

namespace {

class SettingsFile : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/warrens-settings-XXXXXX";
        directory = mkdtemp(pattern);
        previous = fs::current_path();
        fs::current_path(directory);
        languageIndex = mapSizeIndex = bgmOn = -7;
    }
    void TearDown() override {
        fs::current_path(previous);
        fs::remove_all(directory);
    }
    static void write(const std::string& contents) {
        std::ofstream("warrens.ini", std::ios::binary) << contents;
    }
    static std::string read() {
        std::ifstream in("warrens.ini", std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    fs::path directory;
    fs::path previous;
};

const char FRESH_FILE[] = "[Settings]\nlanguage=0\nrandom map=0\nbgm=0\n";

struct LoadCase {
    const char* name;
    const char* before; // null: no file
    int language, size, bgm;
    const char* after;
};

const LoadCase LOAD_CASES[] = {
    {"no file", nullptr, 0, 0, 0, FRESH_FILE},
    {"only bgm", "[Settings]\nbgm=1\n", 0, 0, 1, "[Settings]\nbgm=1\nlanguage=0\nrandom map=0\n"},
    {"english", "[Settings]\nlanguage=1\nrandom map=0\nbgm=0\n", 1, 0, 0,
     "[Settings]\nlanguage=1\nrandom map=0\nbgm=0\n"},
    {"crlf", "[Settings]\r\nlanguage=1\r\nrandom map=3\r\nbgm=1\r\n", 1, 3, 1,
     "[Settings]\r\nlanguage=1\r\nrandom map=3\r\nbgm=1\r\n"},
    {"crlf, keys added", "[Settings]\r\nbgm=1\r\n", 0, 0, 1,
     "[Settings]\r\nbgm=1\r\nlanguage=0\r\nrandom map=0\r\n"},
    {"case and blanks", "[settings]\n  LANGUAGE = 1 \nRandom Map=\t2\nBGM =1\n", 1, 2, 1,
     "[settings]\n  LANGUAGE = 1\nRandom Map=\t2\nBGM =1\n"},
    {"byte-order mark", "\xEF\xBB\xBF[Settings]\nlanguage=1\n", 1, 0, 0,
     "\xEF\xBB\xBF[Settings]\nlanguage=1\nrandom map=0\nbgm=0\n"},
    {"no final line end", "[Settings]\nlanguage=1", 1, 0, 0,
     "[Settings]\nlanguage=1\nrandom map=0\nbgm=0\n"},
    {"comments and other sections kept",
     "; mine\n[Other]\nlanguage=1\n\n[Settings]\nlanguage=1\n; keep me\nrandom map=2\nbgm=0\n\n"
     "[After]\nbgm=1\n",
     1, 2, 0,
     "; mine\n[Other]\nlanguage=1\n\n[Settings]\nlanguage=1\n; keep me\nrandom map=2\nbgm=0\n\n"
     "[After]\nbgm=1\n"},
    {"section added after others", "[Other]\nx=y", 0, 0, 0,
     "[Other]\nx=y\n[Settings]\nlanguage=0\nrandom map=0\nbgm=0\n"},
    {"key added before trailing blank lines", "[Settings]\nlanguage=1\n\n[Other]\n", 1, 0, 0,
     "[Settings]\nlanguage=1\nrandom map=0\nbgm=0\n\n[Other]\n"},
    {"out of range read as 0", "[Settings]\nlanguage=2\nrandom map=10\nbgm=-1\n", 0, 0, 0,
     FRESH_FILE},
    {"garbage read as 0", "[Settings]\nlanguage=abc\nrandom map=\nbgm=1x\n", 0, 0, 1,
     "[Settings]\nlanguage=0\nrandom map=0\nbgm=1\n"},
    {"huge number", "[Settings]\nlanguage=99999999999999999999\n", 0, 0, 0, FRESH_FILE},
};

TEST_F(SettingsFile, LoadReadsEachKeyAndWritesItBack) {
    for (const LoadCase& c : LOAD_CASES) {
        SCOPED_TRACE(c.name);
        fs::remove("warrens.ini");
        if (c.before != nullptr) {
            write(c.before);
        }
        loadSettings();
        EXPECT_EQ(languageIndex, c.language);
        EXPECT_EQ(mapSizeIndex, c.size);
        EXPECT_EQ(bgmOn, c.bgm);
        EXPECT_EQ(read(), c.after);
    }
}

TEST_F(SettingsFile, SavingOneKeyChangesOnlyItsLine) {
    write("[Other]\r\nrandom map=4\r\n[Settings]\r\nlanguage = 0\r\nrandom map=1\r\nbgm=0\r\n");
    saveSetting("random map", 5);
    EXPECT_EQ(read(),
              "[Other]\r\nrandom map=4\r\n[Settings]\r\nlanguage = 0\r\nrandom map=5\r\nbgm=0\r\n");
}

TEST_F(SettingsFile, ReplacementKeepsTheFileMode) {
    write(FRESH_FILE);
    fs::permissions("warrens.ini", fs::perms::owner_read | fs::perms::owner_write);
    saveSetting("bgm", 1);
    EXPECT_EQ(fs::status("warrens.ini").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(read(), "[Settings]\nlanguage=0\nrandom map=0\nbgm=1\n");
}

TEST_F(SettingsFile, AnUnwritableFileLeavesTheSettingsInMemory) {
    fs::create_directory("warrens.ini");
    loadSettings();
    EXPECT_EQ(languageIndex, 0);
    EXPECT_EQ(mapSizeIndex, 0);
    EXPECT_EQ(bgmOn, 0);
    saveSetting("language", 1);
    EXPECT_TRUE(fs::is_directory("warrens.ini"));
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1)
        << "no temporary file may be left behind";
}

std::vector<std::string> entries() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(SettingsFile, AKillDuringAWriteLeavesOneWholeFileAndNothingPastTheNextStart) {
    const std::string before = "[Settings]\nlanguage=1\nrandom map=2\nbgm=1\n";
    const std::string after = "[Settings]\nlanguage=0\nrandom map=2\nbgm=1\n";
    const struct {
        const char* name;
        bool unnamed;
        bool linked; // a hard-linked file, written in place
        Step step;
        const std::string& left;
        bool cleanAtOnce; // nothing but the file even before the next start
    } cases[] = {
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
        fs::remove("copy.ini");
        write(before);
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
        EXPECT_EQ(read(), c.left);
        if (c.cleanAtOnce) {
            EXPECT_EQ(entries(), names);
        }
        loadSettings();
        EXPECT_EQ(languageIndex, c.left == before ? 1 : 0);
        EXPECT_EQ(read(), c.left);
        EXPECT_EQ(entries(), names);
        if (c.linked) {
            EXPECT_EQ(fs::hard_link_count("warrens.ini"), 2u);
        }
    }
}

TEST_F(SettingsFile, AReplacementIsSyncedBeforeItsRenameAndTheFolderAfterIt) {
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        withoutUnnamedFiles = !unnamed;
        for (bool existing : {false, true}) {
            if (existing) {
                write(FRESH_FILE);
            } else {
                fs::remove("warrens.ini");
            }
            steps.clear();
            saveSetting("bgm", 1);
            std::vector<Step> expected = {Step::WRITE, Step::SYNC_FILE, Step::RENAME,
                                          Step::SYNC_FOLDER};
            if (unnamed) {
                expected.insert(expected.begin() + 2, Step::LINK);
            }
            EXPECT_EQ(steps, expected) << (existing ? "replacing" : "creating");
            EXPECT_EQ(read(), existing ? "[Settings]\nlanguage=0\nrandom map=0\nbgm=1\n"
                                       : "[Settings]\nbgm=1\n");
        }
    }
    withoutUnnamedFiles = false;
}

} // namespace
