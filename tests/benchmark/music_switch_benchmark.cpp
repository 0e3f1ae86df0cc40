// Not a test: what switching the music on and off costs the thread that asks for it, with the
// machine's own sound (or SDL_AUDIODRIVER's). Prints the time each start or stop took on the
// calling thread, how many of the device's openings fell on it, how long the device took to
// follow the last switch, and how long after a start its first block of sound went to the
// device.
//   cmake --preset benchmark && cmake --build build-release --target music_switch_benchmark
//   build-release/tests/benchmark/music_switch_benchmark [switches]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/music_testing.h"
#include "platform/services.h"

namespace {

using Clock = std::chrono::steady_clock;

std::thread::id caller;
std::atomic<int> opensOnCaller{0};
std::atomic<int> opensElsewhere{0};
// When the first block of the latest start was handed to the device.
std::atomic<bool> firstBlockSeen{false};
std::atomic<Clock::rep> firstBlockAt{0};

void noteBlock() {
    if (!firstBlockSeen.exchange(true)) {
        firstBlockAt = Clock::now().time_since_epoch().count();
    }
}

void countOpen() {
    (std::this_thread::get_id() == caller ? opensOnCaller : opensElsewhere)++;
}

// This process's resident memory in KiB, from /proc.
long residentKib() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
    }
    return 0;
}

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    const int switches = argc > 1 ? std::max(2, std::atoi(argv[1])) : 40;
    caller = std::this_thread::get_id();
    beforeMusicDeviceOpens = countOpen;
    afterMusicBlock = noteBlock;
    std::vector<double> took, firstSound;
    took.reserve(static_cast<std::size_t>(switches));
    double following = 0;
    // One at a time, each followed by the device: what a player switching slowly costs.
    for (int i = 0; i < switches; ++i) {
        firstBlockSeen = false;
        const auto start = Clock::now();
        if (i % 2 == 0) {
            startMusic();
        } else {
            stopMusic();
        }
        took.push_back(millisSince(start));
        waitForMusicDevice(std::chrono::seconds(30));
        following += millisSince(start);
        if (i % 2 == 0) {
            for (int look = 0; look < 1000 && !firstBlockSeen; ++look) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (firstBlockSeen) {
                const Clock::time_point at{Clock::duration{firstBlockAt.load()}};
                firstSound.push_back(std::chrono::duration<double, std::milli>(at - start).count());
            }
        }
    }
    std::sort(took.begin(), took.end());
    std::sort(firstSound.begin(), firstSound.end());
    if (!firstSound.empty()) {
        std::printf("first block of sound to the device after a start: median %.1f ms, max %.1f "
                    "ms (%zu starts)\n",
                    firstSound[firstSound.size() / 2], firstSound.back(), firstSound.size());
    }
    double total = 0;
    for (double t : took) {
        total += t;
    }
    std::printf("%d switches, each waited for:   per switch on the caller: mean %.3f ms, "
                "median %.3f ms, max %.3f ms; the device followed after %.1f ms on average; device "
                "openings on the caller %d, elsewhere %d\n",
                switches, total / switches, took[took.size() / 2], took.back(),
                following / switches, opensOnCaller.load(), opensElsewhere.load());
    // A burst, as a fast run of taps gives: the caller's time and the device's catching up.
    opensOnCaller = opensElsewhere = 0;
    const auto burst = Clock::now();
    // Ending on a start, so that the device has to be opened at the end.
    for (int i = 0; i <= switches; ++i) {
        if (i % 2 == 0) {
            startMusic();
        } else {
            stopMusic();
        }
    }
    const double asked = millisSince(burst);
    waitForMusicDevice(std::chrono::seconds(30));
    std::printf("%d switches in a burst:         on the caller %.3f ms in all; device settled "
                "after %.1f ms; openings on the caller %d, elsewhere %d\n",
                switches + 1, asked, millisSince(burst), opensOnCaller.load(),
                opensElsewhere.load());
    stopMusic();
    waitForMusicDevice(std::chrono::seconds(30));
    // Once the first switches have loaded what the sound needs, more switches must not add to it.
    const long before = residentKib();
    for (int i = 0; i < switches; ++i) {
        startMusic();
        waitForMusicDevice(std::chrono::seconds(30));
        stopMusic();
        waitForMusicDevice(std::chrono::seconds(30));
    }
    std::printf("%d more switches on and off:    resident memory %ld KiB before, %ld KiB after\n",
                2 * switches, before, residentKib());
    return 0;
}
