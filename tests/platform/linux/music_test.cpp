// The music on the real platform: what SDL's disk audio driver receives when the music is
// started, looped, stopped and started again, compared with a whole render of the piece; and
// sound devices that refuse, hang or answer slowly, which nothing of the game waits for.
#include <gtest/gtest.h>

#include <SDL.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/linux/music_testing.h"
#include "platform/linux/video_driver.h"
#include "platform/services.h"
#include "resources/resource.h"
#include "tests/support/short_piece.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::chrono_literals;

const std::filesystem::path& playedFile();

void removePlayedFile() {
    std::error_code ignored;
    std::filesystem::remove_all(playedFile().parent_path(), ignored);
}

// The disk driver writes what the device plays, in real time, to this file, anew each time the
// device is opened.
const std::filesystem::path& playedFile() {
    static const std::filesystem::path path = [] {
        auto file = makeTempFolder("warrens-music-test") / "played.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        return file;
    }();
    // Registered once the path exists, so that it runs before the path is destroyed.
    static const int removal = std::atexit(removePlayedFile);
    (void)removal;
    return path;
}

struct Frame {
    std::int16_t left;
    std::int16_t right;
    bool operator==(const Frame&) const = default;
};

// The first `frames` frames of the piece, rendered whole.
std::vector<Frame> wholeRender(const Piece& piece, std::size_t frames) {
    std::vector<Frame> out(frames);
    // On the heap: a performance holds the notes that sound, too many for a small stack.
    const auto held = std::make_unique<Performance>();
    Performance& performance = *held;
    startPerformance(performance, piece);
    perform(performance, {reinterpret_cast<std::int16_t*>(out.data()), 2 * frames});
    return out;
}

// What the device played since it was last opened.
std::vector<Frame> played() {
    std::ifstream in(playedFile(), std::ios::binary);
    std::vector<Frame> frames;
    Frame frame{};
    while (in.read(reinterpret_cast<char*>(&frame), sizeof frame)) {
        frames.push_back(frame);
    }
    return frames;
}

// The kernel's own count: a listing of /proc/self/task can miss a live thread while another one
// ends, as the player's thread does just after the device is open.
int threadsRunning() {
    constexpr std::string_view FIELD = "Threads:";
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(FIELD)) {
            return std::stoi(line.substr(FIELD.size()));
        }
    }
    return -1;
}

// What the device played since it was opened, from the block where the piece began: SDL opens
// a device paused and may feed it a block of silence or more before it is set going.
std::vector<Frame> heardFromTheStart() {
    std::vector<Frame> heard = played();
    std::size_t silent = 0;
    while (silent < heard.size() && heard[silent] == Frame{0, 0}) {
        ++silent;
    }
    heard.erase(heard.begin(), heard.begin() + static_cast<long>(silent - silent % 4096));
    return heard;
}

// Lets the music play until the device has heard more than `frames` frames of it, then stops
// it. The disk driver keeps real time only roughly on a loaded machine: a fixed time could
// hear nothing at all there.
void playThenStop(std::size_t frames) {
    // Once open, the device has begun its file anew.
    waitForMusicDevice(10s);
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (heardFromTheStart().size() <= frames && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(20ms);
    }
    stopMusic();
}

// What was played since the device was opened is the piece from its first frame, block after
// block and round after round as one whole render has it, and more than a block of it: the
// start was heard, not just opened.
void expectTheWholeRenderFromTheBeginning(const Piece& piece, std::size_t atLeast = 4096) {
    const std::vector<Frame> heard = heardFromTheStart();
    ASSERT_GT(heard.size(), atLeast);
    const std::vector<Frame> whole = wholeRender(piece, heard.size());
    std::size_t same = 0;
    while (same < heard.size() && heard[same] == whole[same]) {
        ++same;
    }
    EXPECT_EQ(same, heard.size()) << "the first difference at frame " << same << " of "
                                  << heard.size();
}

TEST(Music, PlaysThePieceRoundAndRoundAsAWholeRenderHasIt) {
    playedFile();
    const Piece piece = shortPiece();
    startMusicWith(piece);
    // Over several rounds, so that the loop is crossed at various places within a block.
    playThenStop(3 * piece.frames);
    ASSERT_TRUE(waitForMusicDevice(10s));
    expectTheWholeRenderFromTheBeginning(piece, 3 * piece.frames);
}

TEST(Music, StoppedAndStartedAgainItBeginsFromTheStart) {
    playedFile();
    const Piece piece = shortPiece();
    for (const char* turn : {"first", "again"}) {
        SCOPED_TRACE(turn);
        startMusicWith(piece);
        playThenStop(4096);
        ASSERT_TRUE(waitForMusicDevice(10s));
        expectTheWholeRenderFromTheBeginning(piece);
    }
}

TEST(Music, StoppedItLeavesNoThreadBehind) {
    playedFile();
    const int before = threadsRunning();
    const Piece piece = shortPiece();
    startMusicWith(piece);
    ASSERT_TRUE(waitForMusicDevice(10s));
    EXPECT_GT(threadsRunning(), before);
    EXPECT_NE(SDL_GetCurrentAudioDriver(), nullptr);
    stopMusic();
    ASSERT_TRUE(waitForMusicDevice(10s));
    EXPECT_EQ(SDL_GetCurrentAudioDriver(), nullptr);
    // A thread that has ended leaves the list a moment later.
    for (int look = 0; look < 200 && threadsRunning() != before; ++look) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(threadsRunning(), before);
}

// SDL's audio thread held inside a block: a stop, and a start while the stop is still closing
// the device (which waits for that thread), return at once; the block in hand is the last of
// the old start, and the device, opened anew, plays the piece from its beginning.
struct HeldBlock {
    std::mutex lock;
    std::condition_variable changed;
    bool inBlock = false;
    bool held = true;
};
HeldBlock* heldBlock = nullptr;

void holdBlock() {
    std::unique_lock lock(heldBlock->lock);
    heldBlock->inBlock = true;
    heldBlock->changed.notify_all();
    heldBlock->changed.wait(lock, [] { return !heldBlock->held; });
}

TEST(Music, AStopDuringABlockAndAStartWhileTheDeviceClosesNeitherWait) {
    playedFile();
    const Piece piece = shortPiece();
    for (const bool startsAgain : {false, true}) {
        SCOPED_TRACE(startsAgain ? "started again while closing" : "stopped");
        HeldBlock block;
        heldBlock = &block;
        afterMusicBlock = holdBlock;
        startMusicWith(piece);
        {
            std::unique_lock lock(block.lock);
            ASSERT_TRUE(block.changed.wait_for(lock, 10s, [&] { return block.inBlock; }));
        }
        // Were these to wait for the block, held until the test lets it go, they would not
        // return; the watchdog of the test run would end it.
        const auto asked = std::chrono::steady_clock::now();
        stopMusic();
        if (startsAgain) {
            std::this_thread::sleep_for(50ms); // the keeper is now closing, held by the block
            startMusicWith(piece);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 200ms);
        EXPECT_FALSE(waitForMusicDevice(100ms));
        afterMusicBlock = nullptr;
        {
            std::lock_guard lock(block.lock);
            block.held = false;
            block.changed.notify_all();
        }
        ASSERT_TRUE(waitForMusicDevice(10s));
        EXPECT_EQ(SDL_GetCurrentAudioDriver() != nullptr, startsAgain);
        if (startsAgain) {
            playThenStop(4096);
            ASSERT_TRUE(waitForMusicDevice(10s));
            expectTheWholeRenderFromTheBeginning(piece);
        } else {
            // The block in hand, then nothing: the device was closed, not fed silence.
            EXPECT_LE(played().size(), std::size_t{2 * 4096});
        }
        heldBlock = nullptr;
    }
}

// Who opens the sound device: the thread of the test (the game's, in the game) must never.
struct Opens {
    std::thread::id caller = std::this_thread::get_id();
    int onCaller = 0;
    int elsewhere = 0;
    bool held = true; // the other thread's opens wait until the test lets them go on
    std::mutex lock;
    std::condition_variable released;
};
Opens* opens = nullptr;

void countOpen() {
    std::unique_lock lock(opens->lock);
    if (std::this_thread::get_id() == opens->caller) {
        ++opens->onCaller;
        return;
    }
    ++opens->elsewhere;
    opens->released.notify_all();
    opens->released.wait(lock, [] { return !opens->held; });
}

void letOpensGoOn() {
    std::lock_guard lock(opens->lock);
    opens->held = false;
    opens->released.notify_all();
}

// A run of switches while the device is still being opened: none waits for it, and the
// device is opened once, then left as the run's last word says.
TEST(Music, StartAndStopNeverWaitForTheDeviceAndARunOfThemOpensItOnce) {
    playedFile();
    const Piece piece = shortPiece();
    for (const bool endsPlaying : {true, false}) {
        SCOPED_TRACE(endsPlaying ? "the run ends with a start" : "the run ends with a stop");
        Opens counted;
        opens = &counted;
        beforeMusicDeviceOpens = countOpen;
        // Were any of these to wait for the device, held in its opening, the test would never end.
        startMusicWith(piece);
        {
            std::unique_lock lock(counted.lock);
            counted.released.wait_for(lock, 10s, [&] { return counted.elsewhere > 0; });
        }
        for (int toggle = 1; toggle < 300; ++toggle) {
            if (toggle % 2 == 0) {
                startMusicWith(piece);
            } else {
                stopMusic();
            }
        }
        if (endsPlaying) {
            startMusicWith(piece);
        }
        letOpensGoOn();
        ASSERT_TRUE(waitForMusicDevice(10s));
        EXPECT_EQ(counted.onCaller, 0);
        EXPECT_EQ(counted.elsewhere, 1);
        EXPECT_EQ(SDL_GetCurrentAudioDriver() != nullptr, endsPlaying);
        if (endsPlaying) {
            playThenStop(4096);
            ASSERT_TRUE(waitForMusicDevice(10s));
            expectTheWholeRenderFromTheBeginning(piece);
        }
        beforeMusicDeviceOpens = nullptr;
        opens = nullptr;
    }
}

TEST(MusicDeathTest, StoppingWhenNothingPlaysTouchesNoSoundDevice) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto stopTwice = [] {
        int opened = 0;
        static int* counter = &opened;
        beforeMusicDeviceOpens = [] { ++*counter; };
        stopMusic();
        stopMusic();
        waitForMusicDevice(10s);
        std::exit(opened == 0 && SDL_GetCurrentAudioDriver() == nullptr ? 0 : 2);
    };
    EXPECT_EXIT(stopTwice(), testing::ExitedWithCode(0), "");
}

TEST(MusicDeathTest, WithoutASoundDeviceTheGamePlaysOnSilently) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto startWithoutDevice = [] {
        // A driver that exists but finds no device, as on a machine without sound.
        setenv("SDL_AUDIODRIVER", "alsa", 1);
        setenv("ALSA_CONFIG_PATH", "/dev/null", 1);
        // One try for each start, none again by itself: a keeper retrying would never end.
        static int tries = 0;
        beforeMusicDeviceOpens = [] { ++tries; };
        startMusic();
        waitForMusicDevice(10s);
        stopMusic();
        startMusic();
        waitForMusicDevice(10s);
        std::exit(tries == 2 && SDL_GetCurrentAudioDriver() == nullptr ? 0 : 2);
    };
    EXPECT_EXIT(startWithoutDevice(), testing::ExitedWithCode(0),
                testing::Matcher<const std::string&>(std::string()));
}

// A sound device of our own that hangs: a private ALSA configuration whose default device
// writes to a FIFO, whose opening waits for a reader. Nobody reads it, or someone does after
// `answerAfter` (a device that answers slowly). For death tests: it changes the environment,
// and the folder it is made in goes at the exit.
void useFifoDevice(std::chrono::milliseconds answerAfter = {}) {
    static const std::filesystem::path folder = makeTempFolder("warrens-music-fifo");
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    const auto fifo = folder / "device";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(folder / "asound.conf") << "pcm.null { type null }\n"
                                          << "pcm.!default { type file slave.pcm \"null\" file \""
                                          << fifo.string() << "\" format \"raw\" }\n";
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("ALSA_CONFIG_PATH", (folder / "asound.conf").c_str(), 1);
    if (answerAfter.count() > 0) {
        std::thread([fifo, answerAfter] {
            std::this_thread::sleep_for(answerAfter);
            std::ifstream reader(fifo, std::ios::binary);
            char drained[4096];
            while (reader.read(drained, sizeof drained) || reader.gcount() > 0) {
            }
        }).detach();
    }
}

// Without a window the game says its one line and ends within a second, whatever the sound
// device does; and exit touches nothing of the player that has already been destroyed.
TEST(MusicDeathTest, ADeviceThatHangsOrAnswersSlowlyDoesNotHoldTheEndWithoutAWindow) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* what;
        std::chrono::milliseconds answerAfter;
    };
    const Case cases[] = {{"hangs for ever", 0ms}, {"answers after three seconds", 3000ms}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto startWithoutWindow = [&] {
            // Timed from here to the very end of the exit, past the player's own wait there:
            // registered before the player's, this runs after it.
            static const auto began = std::chrono::steady_clock::now();
            std::atexit([] {
                if (std::chrono::steady_clock::now() - began > 1s) {
                    _exit(4);
                }
            });
            useFifoDevice(c.answerAfter);
            startMusic();
            // The stand-in must really hold the device's opening, or this proves nothing.
            if (waitForMusicDevice(200ms)) {
                std::exit(3);
            }
            failToOpen("no display");
        };
        EXPECT_EXIT(startWithoutWindow(), testing::ExitedWithCode(1),
                    "cannot open the game window: no display");
    }
}

// The device that answers slowly is still played once it answers: a slow device is waited for
// by the player's own thread, never given up by it.
TEST(MusicDeathTest, ADeviceThatAnswersSlowlyIsPlayedOnceItAnswers) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto startSlowly = [] {
        useFifoDevice(1500ms);
        startMusic();
        const bool soonOpen = waitForMusicDevice(200ms);
        const bool openInTheEnd = waitForMusicDevice(10s);
        const bool playing = SDL_GetCurrentAudioDriver() != nullptr;
        stopMusic();
        const bool closed = waitForMusicDevice(10s) && SDL_GetCurrentAudioDriver() == nullptr;
        std::exit(!soonOpen && openInTheEnd && playing && closed ? 0 : 2);
    };
    EXPECT_EXIT(startSlowly(), testing::ExitedWithCode(0), "");
}

} // namespace
