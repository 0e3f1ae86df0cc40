// The settings file on POSIX: the replacement keeps the file's mode, a crash before the rename
// leaves the old file, and a pipe in the file's place is neither read nor replaced.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/settings.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

// Stands in for the C library's rename, so a test can end the process at the worst moment:
// after the new contents are written and before they replace the file.
namespace {
bool crashBeforeRename = false;
}
extern "C" int rename(const char* from, const char* to) {
    if (crashBeforeRename) {
        _exit(3);
    }
    return renameat(AT_FDCWD, from, AT_FDCWD, to);
}

namespace {

class PosixSettingsFile : public testing::Test {
  protected:
    void SetUp() override {
        directory = makeTempFolder("warrens-posix-settings");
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

TEST_F(PosixSettingsFile, ReplacementKeepsTheFileMode) {
    write("[Settings]\nlanguage=0\nrandom map=0\nbgm=0\n");
    fs::permissions("warrens.ini", fs::perms::owner_read | fs::perms::owner_write);
    saveSetting("bgm", 1);
    EXPECT_EQ(fs::status("warrens.ini").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(read(), "[Settings]\nlanguage=0\nrandom map=0\nbgm=1\n");
}

TEST_F(PosixSettingsFile, AWriteInterruptedBeforeTheRenameLeavesTheOldFile) {
    const std::string before = "[Settings]\nlanguage=1\nrandom map=2\nbgm=1\n";
    write(before);
    EXPECT_EXIT(
        {
            crashBeforeRename = true;
            saveSetting("language", 0);
        },
        testing::ExitedWithCode(3), "");
    EXPECT_EQ(read(), before);
    loadSettings();
    EXPECT_EQ(languageIndex, 1);
    EXPECT_EQ(read(), before);
}

// A pipe in the file's place would hold the game up for good: it is no settings file, and is
// not replaced by one.
TEST_F(PosixSettingsFile, APipeInTheFilesPlaceIsLeftAlone) {
    ASSERT_EQ(mkfifo("warrens.ini", 0644), 0);
    loadSettings();
    EXPECT_EQ(languageIndex, 0);
    saveSetting("language", 1);
    EXPECT_TRUE(fs::is_fifo("warrens.ini"));
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1)
        << "no temporary file may be left behind";
}

} // namespace
