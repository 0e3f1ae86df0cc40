#include "platform/keyboard.h"

#include <array>
#include <chrono>
#include <cstdint>

#include "platform/services.h"
#include "platform/window.h"

namespace {

using Clock = std::chrono::steady_clock;

// Window events are fetched at most this often while the game polls without a pause.
constexpr auto PUMP_INTERVAL = std::chrono::milliseconds(1);

std::array<bool, KEY_SLOTS> marks{};
int pendingMarks = 0;

// The idle rule. Every activity starts a new round; a key asked in the current round has
// been answered false once already. Once the loop asks a key a second time in a round, it
// has asked every key it cares about, and each answer would be false again until an event
// comes: it may sleep until then.
std::uint32_t activityRound = 1;
std::array<std::uint32_t, KEY_SLOTS> roundKeyLastAsked{};
std::array<std::uint8_t, KEY_SLOTS> asksOfKeyThisRound{};
// While taps are pending for keys not yet asked this round, a loop that asks some key twice in
// one pass may not have reached them yet: the third ask of a key proves a whole pass.
constexpr std::uint8_t ASKS_PROVING_A_WHOLE_PASS = 3;

Clock::time_point lastPump;

bool takeMark(int key) {
    marks[key] = false;
    --pendingMarks;
    noteActivity();
    return true;
}

} // namespace

void markKey(int key) {
    if (key <= 0 || key >= KEY_SLOTS) {
        return;
    }
    if (!marks[key]) {
        marks[key] = true;
        ++pendingMarks;
    }
    noteActivity();
}

void resetKeys() {
    marks.fill(false);
    pendingMarks = 0;
    roundKeyLastAsked.fill(0);
    asksOfKeyThisRound.fill(0);
    noteActivity();
}

void noteActivity() {
    ++activityRound;
}

bool keyTapped(int key) {
    if (key <= 0 || key >= KEY_SLOTS) {
        return false;
    }
    if (marks[key]) {
        return takeMark(key);
    }
    if (!windowIsOpen()) {
        return false;
    }
    Clock::time_point now = Clock::now();
    if (now - lastPump >= PUMP_INTERVAL) {
        lastPump = now;
        windowPumpEvents();
        if (marks[key]) {
            return takeMark(key);
        }
    }
    if (roundKeyLastAsked[key] != activityRound) {
        roundKeyLastAsked[key] = activityRound;
        asksOfKeyThisRound[key] = 1;
        return false;
    }
    if (asksOfKeyThisRound[key] < ASKS_PROVING_A_WHOLE_PASS) {
        ++asksOfKeyThisRound[key];
    }
    bool wholePassAsked = pendingMarks == 0 || asksOfKeyThisRound[key] == ASKS_PROVING_A_WHOLE_PASS;
    if (!wholePassAsked) {
        return false;
    }
    windowWaitForEvent();
    lastPump = Clock::now();
    if (marks[key]) {
        return takeMark(key);
    }
    return false;
}
