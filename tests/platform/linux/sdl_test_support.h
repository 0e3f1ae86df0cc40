// Helpers for the tests of the SDL platform: the game window on SDL's dummy video driver,
// and key events pushed as SDL would deliver them.
#pragma once

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include "platform/kit.h"
#include "platform/linux/window.h"

using namespace std::chrono_literals;
using TestClock = std::chrono::steady_clock;

inline void openDummyWindow() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    openWindow(1400, 820, WINDOW_NO_CLOSE);
}

inline SDL_Event keyDown(SDL_Keycode key, SDL_Scancode place, bool repeat = false) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = place;
    event.key.windowID = SDL_GetWindowID(gameWindow());
    return event;
}

inline SDL_Event nudge() {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    return event;
}

// Pushes the event and waits past the kit's pump interval, so the next poll sees it.
inline void deliver(SDL_Event event) {
    SDL_PushEvent(&event);
    SDL_Delay(3);
}

// Pushes `event` from another thread after `delay`, and again every `period` after that if
// one is given, until the returned thread is destroyed.
inline std::jthread pushLater(std::chrono::milliseconds delay, SDL_Event event,
                              std::chrono::milliseconds period = {}) {
    return std::jthread([delay, event, period](std::stop_token stop) mutable {
        std::mutex mutex;
        std::condition_variable_any woken;
        std::unique_lock lock(mutex);
        for (auto wait = delay; !woken.wait_for(lock, stop, wait, [] { return false; });
             wait = period) {
            if (stop.stop_requested()) {
                return;
            }
            SDL_PushEvent(&event);
            if (period == period.zero()) {
                return;
            }
        }
    });
}

// Nudges every second from the given delay on: a wait that a fault would make endless ends.
inline std::jthread rescueAfter(std::chrono::milliseconds delay) {
    return pushLater(delay, nudge(), std::chrono::milliseconds(1000));
}

inline double millisSince(TestClock::time_point start) {
    return std::chrono::duration<double, std::milli>(TestClock::now() - start).count();
}
