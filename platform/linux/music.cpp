#include "platform/linux/music_testing.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/linux/window.h"
#include "platform/services.h"

void (*beforeMusicDeviceOpens)() = nullptr;
void (*afterMusicBlock)() = nullptr;

namespace {

using namespace std::chrono_literals;

// About a tenth of a second per block: music needs no low latency, and fewer wake-ups of the
// audio thread cost less. Rendering one takes about a millisecond.
constexpr Uint16 BLOCK_FRAMES = 4096;
// How long the exit waits for a device still opening or closing: a driver that hangs must not
// hold the end of the program.
constexpr auto EXIT_WAIT = 300ms;

// Shared by the game thread, the keeper and SDL's audio thread, and never destroyed: a keeper
// held up in a driver may come back while the program is ending.
struct Player {
    // Guards what the game wants and what the keeper has done. Never held across a call into
    // SDL's audio, nor by SDL's audio thread.
    std::mutex guard;
    std::condition_variable keeperDone;
    bool playing = false;
    unsigned startsAsked = 0;
    // The start for which the device could not be opened: not tried again until the next one.
    unsigned startFailed = 0;
    bool keeperRunning = false;
    bool ending = false;
    // Open only while the music plays: an open device keeps SDL's audio thread feeding it.
    // Touched by the keeper alone; `deviceOpen` tells the others.
    SDL_AudioDeviceID device = 0;
    bool deviceOpen = false;

    // The start the audio thread is to play (0: silence), and its piece: set by the game
    // thread, the piece before the start.
    std::atomic<const Piece*> pieceToPlay{nullptr};
    std::atomic<unsigned> startToPlay{0};
    // The audio thread's own: the start it plays.
    unsigned performing = 0;
    Performance performance;
};

Player& player() {
    static Player& shared = *new Player;
    return shared;
}

// Called on SDL's audio thread: the next block of the piece, from its beginning after a start.
void renderNextBlock(void*, Uint8* stream, int length) {
    Player& p = player();
    const unsigned start = p.startToPlay.load(std::memory_order_acquire);
    if (start == 0) {
        std::memset(stream, 0, static_cast<std::size_t>(length));
        return;
    }
    if (start != p.performing) {
        startPerformance(p.performance, *p.pieceToPlay.load(std::memory_order_acquire));
        p.performing = start;
    }
    perform(p.performance,
            {reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(length) / 2});
    if (afterMusicBlock != nullptr) {
        afterMusicBlock();
    }
}

void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// SDL's audio alone, not its subsystem count: that count and the event queue it brings along
// are the game thread's, which may be starting the video meanwhile. Without a sound device the
// game plays on in silence; a device plugged in later is found at the next start.
SDL_AudioDeviceID openDevice() {
    if (beforeMusicDeviceOpens != nullptr) {
        beforeMusicDeviceOpens();
    }
    if (SDL_AudioInit(nullptr) != 0) {
        return 0;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = SAMPLE_RATE;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = CHANNELS;
    wanted.samples = BLOCK_FRAMES;
    wanted.callback = renderNextBlock;
    const SDL_AudioDeviceID opened = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (opened == 0) {
        SDL_AudioQuit();
        return 0;
    }
    SDL_PauseAudioDevice(opened, 0);
    return opened;
}

// Closing waits for the audio thread to end; the driver goes too, with any thread of its own.
void closeDevice(Player& p) {
    SDL_CloseAudioDevice(p.device);
    SDL_AudioQuit();
    p.device = 0;
}

// The keeper: brings the device to what the game wants, for as long as that keeps changing,
// then ends.
void keepDevice() {
    Player& p = player();
    std::unique_lock lock(p.guard);
    for (;;) {
        if (p.playing && !p.deviceOpen && p.startFailed != p.startsAsked && !p.ending) {
            const unsigned start = p.startsAsked;
            lock.unlock();
            const SDL_AudioDeviceID opened = openDevice();
            lock.lock();
            p.device = opened;
            p.deviceOpen = opened != 0;
            if (!p.deviceOpen) {
                p.startFailed = start;
            }
        } else if (!p.playing && p.deviceOpen) {
            lock.unlock();
            closeDevice(p);
            lock.lock();
            p.deviceOpen = false;
        } else {
            p.keeperRunning = false;
            p.keeperDone.notify_all();
            lock.unlock();
            // SDL's error text lives on in a thread that SDL did not start, one for each.
            SDL_TLSCleanup();
            return;
        }
    }
}

// At exit: a device half opened should not meet the libraries' ends, but a driver that hangs
// does not hold the exit for long; a keeper still in it then opens nothing more.
void finishAtExit() {
    Player& p = player();
    std::unique_lock lock(p.guard);
    p.ending = true;
    p.keeperDone.wait_for(lock, EXIT_WAIT, [&] { return !p.keeperRunning; });
}

// Under the guard: sets the keeper to work unless it is already. True when it could not be
// started, so that the caller must do its work itself.
bool wakeKeeper(Player& p) {
    if (p.keeperRunning) {
        return false;
    }
    static const bool finishedAtExit = std::atexit(finishAtExit) == 0;
    (void)finishedAtExit;
    p.keeperRunning = true;
    try {
        std::thread(keepDevice).detach();
    } catch (const std::system_error&) {
        return true;
    }
    return false;
}

} // namespace

void startMusicWith(const Piece& piece) {
    // Here rather than on the keeper: SDL's hints are not to be set from two threads, and ALSA
    // must be quiet before anything of it runs.
    setSdlHints();
    snd_lib_error_set_handler(ignoreAlsaMessage);
    Player& p = player();
    bool keepHere = false;
    {
        std::lock_guard lock(p.guard);
        p.playing = true;
        ++p.startsAsked;
        p.pieceToPlay.store(&piece, std::memory_order_release);
        p.startToPlay.store(p.startsAsked, std::memory_order_release);
        keepHere = wakeKeeper(p);
    }
    if (keepHere) {
        keepDevice();
    }
}

void stopMusic() {
    Player& p = player();
    bool keepHere = false;
    {
        std::lock_guard lock(p.guard);
        p.playing = false;
        p.startToPlay.store(0, std::memory_order_release);
        if (p.deviceOpen) {
            keepHere = wakeKeeper(p);
        }
    }
    if (keepHere) {
        keepDevice();
    }
}

bool waitForMusicDevice(std::chrono::milliseconds limit) {
    Player& p = player();
    std::unique_lock lock(p.guard);
    return p.keeperDone.wait_for(lock, limit, [&] { return !p.keeperRunning; });
}
