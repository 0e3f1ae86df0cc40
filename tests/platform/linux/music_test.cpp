// The music on the real platform: the wave header the player accepts, and what SDL's disk
// audio driver receives when the music is started, looped, stopped and started again.
#include <gtest/gtest.h>

#include <SDL.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/linux/music.h"
#include "platform/services.h"
#include "platform/wave.h"
#include "resources/resource.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::byte>;

void putLittle(Bytes& out, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        out.push_back(static_cast<std::byte>(value >> (8 * i) & 0xFF));
    }
}

void putTag(Bytes& out, const char* tag) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::byte>(tag[i]));
    }
}

struct WaveFormat {
    std::uint32_t tag = 1, channels = 2, rate = 44100, blockAlign = 4, bits = 16;
};

void putFormat(Bytes& out, const WaveFormat& format) {
    putTag(out, "fmt ");
    putLittle(out, 16, 4);
    putLittle(out, format.tag, 2);
    putLittle(out, format.channels, 2);
    putLittle(out, format.rate, 4);
    putLittle(out, format.rate * format.blockAlign, 4);
    putLittle(out, format.blockAlign, 2);
    putLittle(out, format.bits, 2);
}

void putChunk(Bytes& out, const char* tag, std::size_t size, std::uint32_t statedSize) {
    putTag(out, tag);
    putLittle(out, statedSize, 4);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(static_cast<std::byte>(i * 7 + 1));
    }
}

// A RIFF WAVE file: the format chunk, any chunks before the data, then `dataSize` bytes.
Bytes wave(const WaveFormat& format, std::size_t dataSize, bool extraChunk = false) {
    Bytes out;
    putTag(out, "RIFF");
    putLittle(out, 0, 4);
    putTag(out, "WAVE");
    putFormat(out, format);
    if (extraChunk) {
        putChunk(out, "LIST", 5, 5);
        out.push_back(std::byte{0}); // odd chunks are padded to an even size
    }
    putChunk(out, "data", dataSize, static_cast<std::uint32_t>(dataSize));
    return out;
}

TEST(WaveSamples, TakesOnlyItsOneFormatAndWholeFrames) {
    struct Case {
        const char* what;
        Bytes file;
        std::size_t samples; // 0: rejected
    };
    Bytes dataFirst;
    putTag(dataFirst, "RIFF");
    putLittle(dataFirst, 0, 4);
    putTag(dataFirst, "WAVE");
    putChunk(dataFirst, "data", 8, 8);
    putFormat(dataFirst, {});
    constexpr std::size_t DATA_SIZE_AT = 36 + 4; // after the RIFF header and the format chunk
    Bytes oversizedData = wave({}, 16);
    oversizedData[DATA_SIZE_AT] = std::byte{0xFF}; // 255 bytes stated, 16 there
    Bytes brokenChunk = wave({}, 16);
    brokenChunk.resize(36 + 2); // the data chunk's header cut short
    Bytes lyingChunk = wave({}, 16);
    lyingChunk[16] = std::byte{0xF0}; // the format chunk claims more than the file holds
    Bytes onlyHeader = wave({}, 16);
    onlyHeader.resize(12);
    Bytes notWave = wave({}, 16);
    notWave[8] = std::byte{'X'};
    const Case cases[] = {
        {"plain", wave({}, 400), 400},
        {"a chunk before the data", wave({}, 400, true), 400},
        {"a broken last frame", wave({}, 402), 400},
        {"data size past the end", oversizedData, 16},
        {"mono", wave({.channels = 1, .blockAlign = 2}, 400), 0},
        {"22,050 Hz", wave({.rate = 22050}, 400), 0},
        {"8 bits", wave({.blockAlign = 2, .bits = 8}, 400), 0},
        {"not PCM", wave({.tag = 3}, 400), 0},
        {"no data", wave({}, 0), 0},
        {"data before the format", dataFirst, 0},
        {"cut inside a chunk header", brokenChunk, 0},
        {"a chunk longer than the file", lyingChunk, 0},
        {"not a WAVE", notWave, 0},
        {"empty", Bytes{}, 0},
        {"only the RIFF header", onlyHeader, 0},
    };
    for (const Case& c : cases) {
        std::span<const std::byte> samples = waveSamples(c.file);
        EXPECT_EQ(samples.size(), c.samples) << c.what;
        if (!samples.empty()) {
            // The samples are the file's own bytes, right after the data chunk's header.
            EXPECT_GE(samples.data(), c.file.data()) << c.what;
            EXPECT_EQ(std::to_integer<int>(samples[0]), 1) << c.what;
            EXPECT_EQ(std::to_integer<int>(samples[1]), 8) << c.what;
        }
    }
}

TEST(WaveSamples, AcceptsTheCarriedMusicAsALongPiece) {
    std::span<const std::byte> samples = waveSamples(findResource(L"WAVE", L"102"));
    constexpr std::size_t BYTES_PER_SECOND = 44100 * 4;
    EXPECT_GE(samples.size(), 30 * BYTES_PER_SECOND);
    EXPECT_EQ(samples.size() % 4, 0u);
}

const std::filesystem::path& playedFile();

void removePlayedFile() {
    std::error_code ignored;
    std::filesystem::remove(playedFile(), ignored);
}

// The disk driver writes what the device plays, in real time, to this file, anew each time the
// device is opened.
const std::filesystem::path& playedFile() {
    static const std::filesystem::path path = [] {
        auto file = std::filesystem::temp_directory_path() /
                    ("warrens-music-test-" + std::to_string(getpid()) + ".raw");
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

// A piece whose every frame tells its own index: frame i is (i + 1, -(i + 1)).
std::vector<Frame> countingPiece(int frames) {
    std::vector<Frame> piece;
    for (int i = 0; i < frames; ++i) {
        piece.push_back({static_cast<std::int16_t>(i + 1), static_cast<std::int16_t>(-(i + 1))});
    }
    return piece;
}

std::span<const std::byte> bytesOf(const std::vector<Frame>& piece) {
    return std::as_bytes(std::span(piece));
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

// Reads the sound frame by frame as positions in the piece. Every sounding frame must be
// the one after the previous (the piece looping round without a gap) or the piece's first.
struct Reading {
    int unknownFrames = 0;
    int restarts = 0; // first frames where the piece did not come round by itself
    int sounding = 0;
    int gaps = 0; // silences between two sounding stretches
    bool startsAtTheBeginning = false;
};

Reading read(const std::vector<Frame>& played, const std::vector<Frame>& piece) {
    Reading reading;
    const Frame silence{0, 0};
    std::size_t next = 0;
    bool inSilence = false;
    for (const Frame& frame : played) {
        if (frame == silence) {
            inSilence = true;
            continue;
        }
        if (reading.sounding == 0) {
            reading.startsAtTheBeginning = frame == piece[0];
        } else if (inSilence) {
            ++reading.gaps;
        }
        inSilence = false;
        ++reading.sounding;
        if (frame == piece[next]) {
            next = (next + 1) % piece.size();
        } else if (frame == piece[0]) {
            ++reading.restarts;
            next = 1;
        } else {
            ++reading.unknownFrames;
        }
    }
    return reading;
}

// What was played is the piece from its first frame on, started once, and more than a buffer
// of it: the start was heard, not just opened.
void expectOneStartFromTheBeginning(const std::vector<Frame>& piece) {
    Reading reading = read(played(), piece);
    EXPECT_TRUE(reading.startsAtTheBeginning);
    EXPECT_EQ(reading.restarts, 0);
    EXPECT_EQ(reading.unknownFrames, 0);
    EXPECT_GT(reading.sounding, 4096);
}

TEST(Music, LoopsThePieceWithoutAGap) {
    playedFile();
    const std::vector<Frame> piece = countingPiece(1000);
    startMusicFrom(bytesOf(piece));
    std::this_thread::sleep_for(400ms);
    stopMusic();
    waitForMusicDevice();
    Reading reading = read(played(), piece);
    EXPECT_TRUE(reading.startsAtTheBeginning);
    EXPECT_GE(reading.sounding, 3 * 1000);
    EXPECT_EQ(reading.restarts, 0);
    EXPECT_EQ(reading.gaps, 0);
    EXPECT_EQ(reading.unknownFrames, 0);
}

TEST(Music, StoppedAndStartedAgainItBeginsFromTheStart) {
    playedFile();
    // Longer than what plays in a go, so coming round by itself cannot pass for a start.
    const std::vector<Frame> piece = countingPiece(30000);
    for (const char* turn : {"first", "again"}) {
        SCOPED_TRACE(turn);
        startMusicFrom(bytesOf(piece));
        std::this_thread::sleep_for(300ms);
        stopMusic();
        waitForMusicDevice();
        expectOneStartFromTheBeginning(piece);
    }
}

// Silence costs nothing: once stopped, no audio thread is left to feed the device, nor any
// thread of the player's own.
TEST(Music, StoppedItLeavesNoThreadBehind) {
    playedFile();
    const int before = threadsRunning();
    const std::vector<Frame> piece = countingPiece(1000);
    startMusicFrom(bytesOf(piece));
    waitForMusicDevice();
    EXPECT_GT(threadsRunning(), before);
    EXPECT_NE(SDL_GetCurrentAudioDriver(), nullptr);
    stopMusic();
    waitForMusicDevice();
    EXPECT_EQ(SDL_GetCurrentAudioDriver(), nullptr);
    // A thread that has ended leaves the list a moment later.
    for (int look = 0; look < 200 && threadsRunning() != before; ++look) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(threadsRunning(), before);
}

// At the two ends of what a piece can be: nothing, which opens no device, and a single frame,
// which loops on itself.
TEST(Music, AnEmptyPieceOpensNothingAndAPieceOfOneFrameLoopsOnIt) {
    playedFile();
    static int opened = 0;
    opened = 0;
    beforeMusicDeviceOpens = [] { ++opened; };
    startMusicFrom({});
    waitForMusicDevice();
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(SDL_GetCurrentAudioDriver(), nullptr);
    const std::vector<Frame> one = countingPiece(1);
    startMusicFrom(bytesOf(one));
    std::this_thread::sleep_for(300ms);
    stopMusic();
    waitForMusicDevice();
    beforeMusicDeviceOpens = nullptr;
    EXPECT_EQ(opened, 1);
    Reading reading = read(played(), one);
    EXPECT_GT(reading.sounding, 4096);
    EXPECT_EQ(reading.gaps, 0);
    EXPECT_EQ(reading.unknownFrames, 0);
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
    const std::vector<Frame> piece = countingPiece(30000);
    for (const bool endsPlaying : {true, false}) {
        SCOPED_TRACE(endsPlaying ? "the run ends with a start" : "the run ends with a stop");
        Opens counted;
        opens = &counted;
        beforeMusicDeviceOpens = countOpen;
        // Were any of these to wait for the device, held in its opening, the test would never end.
        startMusicFrom(bytesOf(piece));
        {
            std::unique_lock lock(counted.lock);
            counted.released.wait_for(lock, 10s, [&] { return counted.elsewhere > 0; });
        }
        for (int toggle = 1; toggle < 300; ++toggle) {
            if (toggle % 2 == 0) {
                startMusicFrom(bytesOf(piece));
            } else {
                stopMusic();
            }
        }
        if (endsPlaying) {
            startMusicFrom(bytesOf(piece));
        }
        letOpensGoOn();
        waitForMusicDevice();
        EXPECT_EQ(counted.onCaller, 0);
        EXPECT_EQ(counted.elsewhere, 1);
        EXPECT_EQ(SDL_GetCurrentAudioDriver() != nullptr, endsPlaying);
        if (endsPlaying) {
            std::this_thread::sleep_for(300ms);
            stopMusic();
            waitForMusicDevice();
            expectOneStartFromTheBeginning(piece);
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
        waitForMusicDevice();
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
        waitForMusicDevice();
        stopMusic();
        startMusic();
        waitForMusicDevice();
        std::exit(tries == 2 && SDL_GetCurrentAudioDriver() == nullptr ? 0 : 2);
    };
    EXPECT_EXIT(startWithoutDevice(), testing::ExitedWithCode(0),
                testing::Matcher<const std::string&>(std::string()));
}

} // namespace
