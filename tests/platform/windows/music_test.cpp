// The Windows music player against a stand-in for the wave output that plays what is queued
// at its own pace: what it plays is the piece as one whole render has it, block after block,
// from the beginning at each start; a stop is silent at once; a device that refuses or hangs
// in its opening holds up nothing of the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "platform/services.h"
#include "platform/windows/music_testing.h"
#include "tests/support/short_piece.h"

namespace {

using namespace std::chrono_literals;
using Samples = std::vector<std::int16_t>;

struct Device {
    std::mutex lock;
    std::condition_variable changed;
    HANDLE done = nullptr;
    bool refuse = false;
    bool openHeld = false;
    int opens = 0, closes = 0, resets = 0;
    std::size_t playedAtReset = 0; // of the latest opening, when it was last reset
    std::deque<WAVEHDR*> queued;
    std::vector<Samples> played; // one for each opening
};
Device* device = nullptr;

MMRESULT WINAPI fakeOpen(LPHWAVEOUT out, UINT, LPCWAVEFORMATEX format, DWORD_PTR event, DWORD_PTR,
                         DWORD) {
    std::unique_lock lock(device->lock);
    ++device->opens;
    device->changed.notify_all();
    device->changed.wait(lock, [] { return !device->openHeld; });
    if (device->refuse || format->nSamplesPerSec != 44100 || format->nChannels != 2 ||
        format->wBitsPerSample != 16) {
        return MMSYSERR_NODRIVER;
    }
    device->done = reinterpret_cast<HANDLE>(event);
    device->played.emplace_back();
    *out = reinterpret_cast<HWAVEOUT>(device);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI fakePrepare(HWAVEOUT, LPWAVEHDR header, UINT) {
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI fakeWrite(HWAVEOUT, LPWAVEHDR header, UINT) {
    std::lock_guard lock(device->lock);
    header->dwFlags |= WHDR_INQUEUE;
    device->queued.push_back(header);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI fakeUnprepare(HWAVEOUT, LPWAVEHDR header, UINT) {
    header->dwFlags &= ~static_cast<DWORD>(WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI fakeReset(HWAVEOUT) {
    std::lock_guard lock(device->lock);
    ++device->resets;
    device->playedAtReset = device->played.empty() ? 0 : device->played.back().size();
    device->changed.notify_all();
    for (WAVEHDR* header : device->queued) {
        header->dwFlags = (header->dwFlags & ~static_cast<DWORD>(WHDR_INQUEUE)) | WHDR_DONE;
    }
    device->queued.clear();
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI fakeClose(HWAVEOUT) {
    std::lock_guard lock(device->lock);
    ++device->closes;
    device->changed.notify_all();
    return MMSYSERR_NOERROR;
}

// Plays the oldest queued block every few milliseconds, as a device would.
void playQueued(std::stop_token stop) {
    while (!stop.stop_requested()) {
        std::this_thread::sleep_for(2ms);
        std::lock_guard lock(device->lock);
        if (device->queued.empty()) {
            continue;
        }
        WAVEHDR* header = device->queued.front();
        device->queued.pop_front();
        const auto* samples = reinterpret_cast<const std::int16_t*>(header->lpData);
        Samples& played = device->played.back();
        played.insert(played.end(), samples, samples + header->dwBufferLength / 2);
        header->dwFlags = (header->dwFlags & ~static_cast<DWORD>(WHDR_INQUEUE)) | WHDR_DONE;
        SetEvent(device->done);
        device->changed.notify_all();
    }
}

void waitUntilEnded() {
    for (int look = 0; look < 500 && musicThreadRunning(); ++look) {
        std::this_thread::sleep_for(10ms);
    }
}

// The wave output stood in for while it lives. Declared after the test's piece: its end stops
// the player, which may read the piece until then.
struct StandIn {
    Device state;
    std::jthread player;
    StandIn() {
        device = &state;
        waveOutput = {fakeOpen, fakePrepare, fakeWrite, fakeUnprepare, fakeReset, fakeClose};
        player = std::jthread(playQueued);
    }
    ~StandIn() {
        stopMusic();
        waitUntilEnded();
        player.request_stop();
        player.join();
        device = nullptr;
    }
    // Until `frames` have been played since opening `opening` (counted from 1).
    void waitForPlayed(std::size_t frames, std::size_t opening = 1) {
        std::unique_lock lock(state.lock);
        state.changed.wait_for(lock, 10s, [&] {
            return state.played.size() >= opening && state.played.back().size() >= 2 * frames;
        });
    }
};

Samples wholeRender(const Piece& piece, std::size_t samples) {
    Samples out(samples);
    // On the heap: a performance holds the notes that sound, too many for a small stack.
    const auto held = std::make_unique<Performance>();
    Performance& performance = *held;
    startPerformance(performance, piece);
    perform(performance, out);
    return out;
}

void expectTheWholeRender(const Piece& piece, const Samples& played, std::size_t atLeast) {
    ASSERT_GE(played.size(), 2 * atLeast);
    EXPECT_TRUE(played == wholeRender(piece, played.size()));
}

TEST(Win32Music, PlaysThePieceBlockAfterBlockAsAWholeRenderAndStopsAtOnce) {
    const Piece piece = shortPiece();
    StandIn standIn;
    startMusicWith(piece);
    standIn.waitForPlayed(3 * piece.frames);
    stopMusic();
    waitUntilEnded();
    EXPECT_FALSE(musicThreadRunning());
    std::lock_guard lock(standIn.state.lock);
    EXPECT_EQ(standIn.state.opens, 1);
    EXPECT_EQ(standIn.state.resets, 1); // what was queued was dropped, not played out
    EXPECT_EQ(standIn.state.closes, 1);
    EXPECT_TRUE(standIn.state.queued.empty());
    expectTheWholeRender(piece, standIn.state.played.back(), 3 * piece.frames);
}

// Off then on, or on again while playing: the piece from its beginning each time.
TEST(Win32Music, EachStartBeginsThePieceAgain) {
    const Piece piece = shortPiece();
    StandIn standIn;
    startMusicWith(piece);
    standIn.waitForPlayed(piece.frames);
    stopMusic();
    waitUntilEnded();
    startMusicWith(piece);
    standIn.waitForPlayed(piece.frames, 2);
    {
        std::lock_guard lock(standIn.state.lock);
        ASSERT_EQ(standIn.state.played.size(), 2u);
        expectTheWholeRender(piece, standIn.state.played.back(), piece.frames);
    }
    startMusicWith(piece); // on again while on
    std::unique_lock lock(standIn.state.lock);
    ASSERT_TRUE(standIn.state.changed.wait_for(lock, 10s, [&] {
        return standIn.state.resets == 2 &&
               standIn.state.played.back().size() >= standIn.state.playedAtReset + 2 * piece.frames;
    }));
    EXPECT_EQ(standIn.state.opens, 2);
    // What was queued when the start came went back unplayed; what follows is the beginning.
    const Samples& played = standIn.state.played.back();
    expectTheWholeRender(
        piece,
        Samples(played.begin() + static_cast<long>(standIn.state.playedAtReset), played.end()),
        piece.frames);
}

// A device that refuses is tried once a start; one that hangs in its opening holds up neither
// the starts nor the stops.
TEST(Win32Music, ADeviceThatRefusesOrHangsHoldsUpNothing) {
    const Piece piece = shortPiece();
    StandIn standIn;
    standIn.state.refuse = true;
    startMusicWith(piece);
    waitUntilEnded();
    EXPECT_FALSE(musicThreadRunning());
    startMusicWith(piece);
    waitUntilEnded();
    {
        std::lock_guard lock(standIn.state.lock);
        EXPECT_EQ(standIn.state.opens, 2);
        EXPECT_TRUE(standIn.state.played.empty());
        standIn.state.refuse = false;
        standIn.state.openHeld = true;
    }
    const auto asked = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) {
        startMusicWith(piece);
        stopMusic();
    }
    startMusicWith(piece);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 100ms);
    {
        std::lock_guard lock(standIn.state.lock);
        standIn.state.openHeld = false;
        standIn.state.changed.notify_all();
    }
    standIn.waitForPlayed(piece.frames);
    std::lock_guard lock(standIn.state.lock);
    EXPECT_EQ(standIn.state.opens, 3);
    expectTheWholeRender(piece, standIn.state.played.back(), piece.frames);
}

} // namespace
