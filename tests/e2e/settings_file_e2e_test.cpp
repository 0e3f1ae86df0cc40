// The real binary with odd things in place of its settings file: each must neither hold up the
// start nor be changed.
#include "board_view.h"
#include "harness.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

using namespace e2e;
namespace fs = std::filesystem;

namespace {

const std::string INI = "[Settings]\nlanguage=1\nrandom map=2\nbgm=0\n";

// The error_code overload does not throw: anything that is not a link gives an empty path, so the
// before and after comparison holds for plain files and pipes too.
std::string linkTarget(const fs::path& path) {
    std::error_code error;
    return fs::read_symlink(path, error).string();
}

// Reads at most `count` bytes, so a huge file costs no more than a small one. A shorter file sets
// the stream's fail bit, but gcount still tells how much came, and the string is cut to that.
std::string firstBytes(const fs::path& path, std::size_t count) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

TEST(OddSettingsFiles, TheWindowAppearsInTheUsualTimeAndTheFileIsLeftAsItWas) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        bool regular; // read, so not worth a look inside when it is something else
        int boxLeft;  // the menu's box column: English for the plain file, else the defaults
    } cases[] = {
        {"a plain settings file, for comparison",
         [](const fs::path& file) { std::ofstream(file, std::ios::binary) << INI; }, true, 1000},
        {"a named pipe", [](const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); },
         false, 500},
        {"a link to /dev/zero", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
         false, 500},
        {"a 500 MB file",
         [](const fs::path& file) {
             // The file starts with valid settings asking for English and is then stretched with
             // zero bytes to 500 × 2^20 = 524288000 bytes. The box is still expected at 500, the
             // default column, so those settings must not take effect.
             std::ofstream(file, std::ios::binary) << INI;
             fs::resize_file(file, std::uintmax_t{500} << 20);
         },
         true, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        struct stat before {};
        std::string linkedTo;
        GameOptions options;
        options.prepare = [&](const fs::path& work) {
            c.make(work / "warrens.ini");
            // lstat looks at the entry itself, so for the link it records the link and not
            // /dev/zero.
            lstat((work / "warrens.ini").c_str(), &before);
            linkedTo = linkTarget(work / "warrens.ini");
        };
        Session session(options);
        // Only printed, for comparing the cases; no limit is checked on it here.
        const auto shown =
            std::chrono::duration_cast<Millis>(Clock::now() - session.game.startedAt());
        std::printf("window of the game with %s as its settings file after %lld ms\n", c.name,
                    static_cast<long long>(shown.count()));
        if (session.window == NO_WINDOW) {
            ADD_FAILURE() << "no window within the usual time";
            // Goes on to the next case, where an ASSERT would end the whole test.
            continue;
        }
        EXPECT_TRUE(waitForBox(session, c.boxLeft, 1));
        session.tap(XK_Escape);
        // The file is compared only after the exit, so that a write made while closing is caught
        // as well.
        const auto status = session.game.waitExit();
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(status->exited && status->code == 0);

        const fs::path file = session.game.workDir() / "warrens.ini";
        struct stat after {};
        ASSERT_EQ(lstat(file.c_str(), &after), 0);
        // A new file renamed over the old one would show as another inode even with equal
        // contents; size and modification time tell of a rewrite in place.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(linkTarget(file), linkedTo);
        if (c.regular) {
            EXPECT_EQ(firstBytes(file, INI.size()), INI);
        }
        std::size_t others = 0;
        for (const auto& entry : fs::directory_iterator(session.game.workDir())) {
            // Adds 1 for each entry with another name, such as a temporary file left behind.
            others += entry.path().filename() != "warrens.ini";
        }
        EXPECT_EQ(others, 0u) << "files beside the settings file";
    }
}

} // namespace
