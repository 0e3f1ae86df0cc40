#include "platform/linux/music.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <cstdint>
#include <cstring>

#include "platform/linux/window.h"
#include "platform/services.h"
#include "platform/wave.h"
#include "resources/resource.h"

namespace {

// About a tenth of a second per buffer: music needs no low latency, and fewer wake-ups of
// the audio thread cost less.
constexpr Uint16 BUFFER_FRAMES = 4096;

// Open only while the music plays: an open device keeps SDL's audio thread feeding it, silence
// included, so stopping closes it and starting opens it afresh.
SDL_AudioDeviceID device = 0;

// Shared with the audio thread, under the device's lock.
std::span<const std::byte> playingSamples;
std::size_t position = 0;
bool playing = false;

// Called on SDL's audio thread: the piece from where it stands, wrapping round to its start.
void fill(void*, Uint8* stream, int length) {
    auto left = static_cast<std::size_t>(length);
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

// Without a sound device the game plays on in silence: ALSA's own complaints about missing
// cards are kept off the terminal. A device plugged in later is found at the next start.
bool openDevice() {
    if (device != 0) {
        return true;
    }
    setSdlHints();
    snd_lib_error_set_handler(ignoreAlsaMessage);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = SAMPLE_RATE;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = CHANNELS;
    wanted.samples = BUFFER_FRAMES;
    wanted.callback = fill;
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

} // namespace

void startMusicFrom(std::span<const std::byte> samples) {
    if (samples.empty() || !openDevice()) {
        return;
    }
    SDL_LockAudioDevice(device);
    playingSamples = samples;
    position = 0;
    playing = true;
    SDL_UnlockAudioDevice(device);
    SDL_PauseAudioDevice(device, 0);
}

void startMusic() {
    startMusicFrom(waveSamples(findResource(L"WAVE", L"102")));
}

void stopMusic() {
    if (device == 0) {
        return;
    }
    // Closing waits for the audio thread to end; the subsystem goes too, with any thread of
    // its driver's own.
    SDL_CloseAudioDevice(device);
    device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    playingSamples = {};
    position = 0;
    playing = false;
}
