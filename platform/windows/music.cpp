// The music player on the multimedia library's streaming wave output: a thread of the player's
// own renders the piece two blocks ahead while it plays, so that the program carries only the
// score and the game's thread never waits for the device or the synthesiser.
#include "platform/windows/music_testing.h"

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/services.h"

WaveOutput waveOutput = {waveOutOpen,  waveOutPrepareHeader, waveOutWrite, waveOutUnprepareHeader,
                         waveOutReset, waveOutClose};

namespace {

// About a fifth of a second a block, two of them queued: one plays while the next is ready.
constexpr std::size_t BLOCK_FRAMES = 8192;
constexpr std::size_t BLOCKS = 2;
// The device's and the game's signals wake the player: this is only a net beneath them. Every
// wake-up costs a trip to wine's server there, so the player does not poll.
constexpr DWORD LOOK_MS = 1000;

// Shared by the game thread and the player's, and never destroyed: the player may still be
// in the device while the program ends.
struct Player {
    std::mutex guard; // over `running`
    bool running = false;
    // The start to play (0: silence) and its piece, the piece set first.
    std::atomic<const Piece*> pieceToPlay{nullptr};
    std::atomic<unsigned> startToPlay{0};
    unsigned startsAsked = 0;
    // Signalled by the device when a block is done, and by the game at a start or stop.
    HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    Performance performance;
    WAVEHDR headers[BLOCKS]{};
    std::int16_t blocks[BLOCKS][BLOCK_FRAMES * CHANNELS]{};
};

Player& player() {
    static Player& shared = *new Player;
    return shared;
}

void queueBlock(Player& p, HWAVEOUT out, WAVEHDR& header) {
    perform(p.performance, {static_cast<std::int16_t*>(static_cast<void*>(header.lpData)),
                            BLOCK_FRAMES * CHANNELS});
    header.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
    waveOutput.write(out, &header, sizeof header);
}

void queueFromTheBeginning(Player& p, HWAVEOUT out) {
    startPerformance(p.performance, *p.pieceToPlay.load());
    for (std::size_t i = 0; i < BLOCKS; ++i) {
        WAVEHDR& header = p.headers[i];
        header = {};
        header.lpData = reinterpret_cast<LPSTR>(p.blocks[i]);
        header.dwBufferLength = sizeof p.blocks[i];
        waveOutput.prepare(out, &header, sizeof header);
        queueBlock(p, out, header);
    }
}

// Silent at once: the queued blocks are handed back unplayed.
void dropQueue(Player& p, HWAVEOUT out) {
    waveOutput.reset(out);
    for (WAVEHDR& header : p.headers) {
        waveOutput.unprepare(out, &header, sizeof header);
    }
}

// Plays from the beginning of `start`, and of each start after it, until a stop; each block
// that the device is done with is filled with the next and queued again.
void play(Player& p, HWAVEOUT out) {
    unsigned start = p.startToPlay.load(); // the latest, should starts have come meanwhile
    if (start == 0) {
        return;
    }
    queueFromTheBeginning(p, out);
    for (;;) {
        WaitForSingleObject(p.wake, LOOK_MS);
        const unsigned wanted = p.startToPlay.load();
        if (wanted != start) {
            dropQueue(p, out);
            if (wanted == 0) {
                return;
            }
            start = wanted;
            queueFromTheBeginning(p, out);
            continue;
        }
        for (WAVEHDR& header : p.headers) {
            if ((header.dwFlags & WHDR_DONE) != 0) {
                queueBlock(p, out, header);
            }
        }
    }
}

// The player's thread: opens the device for a start, plays, closes it at the stop, and ends
// once no start is wanted. A start the device refuses is not tried again until the next.
void runPlayer() {
    Player& p = player();
    unsigned refused = 0;
    for (;;) {
        const unsigned start = p.startToPlay.load();
        if (start == 0 || start == refused) {
            std::lock_guard lock(p.guard);
            if (p.startToPlay.load() == start) {
                p.running = false;
                return;
            }
            continue;
        }
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = CHANNELS;
        format.nSamplesPerSec = SAMPLE_RATE;
        format.wBitsPerSample = 16;
        format.nBlockAlign = FRAME_BYTES;
        format.nAvgBytesPerSec = SAMPLE_RATE * FRAME_BYTES;
        HWAVEOUT out = nullptr;
        // Without a sound device the open fails, and the game plays on in silence.
        if (waveOutput.open(&out, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(p.wake), 0,
                            CALLBACK_EVENT) != MMSYSERR_NOERROR) {
            refused = start;
            continue;
        }
        play(p, out);
        waveOutput.close(out);
    }
}

void wakePlayer(Player& p) {
    SetEvent(p.wake);
    std::lock_guard lock(p.guard);
    if (p.running) {
        return;
    }
    p.running = true;
    try {
        std::thread(runPlayer).detach();
    } catch (const std::system_error&) {
        p.running = false; // no thread to be had: the game plays on in silence
    }
}

} // namespace

void startMusicWith(const Piece& piece) {
    Player& p = player();
    p.pieceToPlay.store(&piece);
    p.startToPlay.store(++p.startsAsked);
    wakePlayer(p);
}

void stopMusic() {
    Player& p = player();
    p.startToPlay.store(0);
    SetEvent(p.wake);
}

bool musicThreadRunning() {
    Player& p = player();
    std::lock_guard lock(p.guard);
    return p.running;
}
