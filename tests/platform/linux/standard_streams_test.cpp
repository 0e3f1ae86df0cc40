// Descriptors 0 to 2 held from the start: each closed one becomes /dev/null, each open one is
// left as it was, and nothing else is left open.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/linux/standard_streams.h"

namespace {

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The lowest free descriptor above the standard three.
int firstFreeAbove() {
    const int probe = fcntl(STDIN_FILENO, F_DUPFD, 3);
    close(probe);
    return probe;
}

// In a process of its own: closes the streams named, puts a file of its own on the others,
// holds them and exits 0 when each is as it should be, else with the bits of those that are not.
int holdWithClosed(const std::string& closed) {
    struct stat null {};
    stat("/dev/null", &null);
    const std::string mine = testing::TempDir() + "warrens-stream-" + std::to_string(getpid());
    const int own = open(mine.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    struct stat ownFile {};
    fstat(own, &ownFile);
    for (int stream = 0; stream <= 2; ++stream) {
        dup2(own, stream);
    }
    close(own);
    unlink(mine.c_str());
    const int freeBefore = firstFreeAbove();
    for (char stream : closed) {
        close(stream - '0');
    }
    holdStandardStreams();
    int wrong = 0;
    for (int stream = 0; stream <= 2; ++stream) {
        struct stat now {};
        const bool wasClosed = closed.find(static_cast<char>('0' + stream)) != std::string::npos;
        const bool right = fstat(stream, &now) == 0 && sameFile(now, wasClosed ? null : ownFile);
        wrong |= right ? 0 : 1 << stream;
    }
    if (firstFreeAbove() != freeBefore) {
        wrong |= 8;
    }
    std::_Exit(wrong);
}

TEST(StandardStreamsDeathTest, EachClosedOneBecomesDevNullAndTheOthersStayAsTheyWere) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* closed : {"", "0", "1", "2", "01", "12", "02", "012"}) {
        SCOPED_TRACE(std::string("closed: ") + closed);
        EXPECT_EXIT(holdWithClosed(closed), testing::ExitedWithCode(0), "");
    }
}

} // namespace
