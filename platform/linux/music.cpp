#include "platform/linux/music.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/linux/window.h"
#include "platform/services.h"
#include "platform/wave.h"
#include "resources/resource.h"

void (*beforeMusicDeviceOpens)() = nullptr;

namespace {

// About a tenth of a second per buffer: music needs no low latency, and fewer wake-ups of
// the audio thread cost less.
constexpr Uint16 BUFFER_FRAMES = 4096;

// Guards what the game wants, what the keeper has done and the playing position, shared by the
// game thread, the keeper and SDL's audio thread. Never held across a call into SDL's audio: SDL
// holds its own lock around fill, which takes this one.
std::mutex guard;
std::condition_variable keeperDone;

// What the game asked for last.
std::span<const std::byte> playingSamples;
std::size_t position = 0;
bool playing = false;
unsigned startsAsked = 0;
// The start for which the device could not be opened: not tried again until the next start.
unsigned startFailed = 0;
bool keeperRunning = false;
bool ending = false;

// Open only while the music plays: an open device keeps SDL's audio thread feeding it, silence
// included. Touched by the keeper alone; `deviceOpen` tells the others.
SDL_AudioDeviceID device = 0;
bool deviceOpen = false;

// Called on SDL's audio thread: the piece from where it stands, wrapping round to its start.
void fill(void*, Uint8* stream, int length) {
    auto left = static_cast<std::size_t>(length);
    std::lock_guard lock(guard);
    if (!playing || playingSamples.empty()) {
        std::memset(stream, 0, left);
        return;
    }
    while (left > 0) {
        std::size_t chunk = std::min(left, playingSamples.size() - position);
        std::memcpy(stream, playingSamples.data() + position, chunk);
        stream += chunk;
        left -= chunk;
        position += chunk;
        if (position == playingSamples.size()) {
            position = 0;
        }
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
    wanted.samples = BUFFER_FRAMES;
    wanted.callback = fill;
    SDL_AudioDeviceID opened = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (opened == 0) {
        SDL_AudioQuit();
        return 0;
    }
    SDL_PauseAudioDevice(opened, 0);
    return opened;
}

// Closing waits for the audio thread to end; the driver goes too, with any thread of its own.
void closeDevice() {
    SDL_CloseAudioDevice(device);
    SDL_AudioQuit();
    device = 0;
}

// The keeper: brings the device to what the game wants, for as long as that keeps changing,
// then ends.
void keepDevice() {
    std::unique_lock lock(guard);
    for (;;) {
        if (playing && !deviceOpen && startFailed != startsAsked && !ending) {
            const unsigned start = startsAsked;
            lock.unlock();
            const SDL_AudioDeviceID opened = openDevice();
            lock.lock();
            device = opened;
            deviceOpen = opened != 0;
            if (!deviceOpen) {
                startFailed = start;
            }
        } else if (!playing && deviceOpen) {
            lock.unlock();
            closeDevice();
            lock.lock();
            deviceOpen = false;
        } else {
            keeperRunning = false;
            keeperDone.notify_all();
            lock.unlock();
            // SDL's error text lives on in a thread that SDL did not start, one for each.
            SDL_TLSCleanup();
            return;
        }
    }
}

// At exit: a device half opened must not meet the libraries' ends. A driver that hangs does not
// hold the exit for long.
void finishAtExit() {
    std::unique_lock lock(guard);
    ending = true;
    keeperDone.wait_for(lock, std::chrono::seconds(2), [] { return !keeperRunning; });
}

// Under the guard: sets the keeper to work unless it is already. True when it could not be
// started, so that the caller must do its work itself.
bool wakeKeeper() {
    if (keeperRunning) {
        return false;
    }
    static const bool finishedAtExit = std::atexit(finishAtExit) == 0;
    (void)finishedAtExit;
    keeperRunning = true;
    try {
        std::thread(keepDevice).detach();
    } catch (const std::system_error&) {
        return true;
    }
    return false;
}

} // namespace

void startMusicFrom(std::span<const std::byte> samples) {
    if (samples.empty()) {
        return;
    }
    // Here rather than on the keeper: SDL's hints are not to be set from two threads, and ALSA
    // must be quiet before anything of it runs.
    setSdlHints();
    snd_lib_error_set_handler(ignoreAlsaMessage);
    bool keepHere = false;
    {
        std::lock_guard lock(guard);
        playingSamples = samples;
        position = 0;
        playing = true;
        ++startsAsked;
        keepHere = wakeKeeper();
    }
    if (keepHere) {
        keepDevice();
    }
}

void startMusic() {
    startMusicFrom(waveSamples(findResource(L"WAVE", L"102")));
}

void stopMusic() {
    bool keepHere = false;
    {
        std::lock_guard lock(guard);
        playing = false;
        position = 0;
        if (deviceOpen) {
            keepHere = wakeKeeper();
        }
    }
    if (keepHere) {
        keepDevice();
    }
}

void waitForMusicDevice() {
    std::unique_lock lock(guard);
    keeperDone.wait(lock, [] { return !keeperRunning; });
}
