#include <chrono>
#include <thread>

#include "platform/keyboard.h"
#include "platform/services.h"
#include "platform/window.h"

void sleepMs(int ms) {
    using Clock = std::chrono::steady_clock;
    noteActivity();
    auto deadline = Clock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0);
    if (!windowIsOpen()) {
        std::this_thread::sleep_until(deadline);
        return;
    }
    // The window keeps being served: it shows what was drawn and keeps the taps made meanwhile.
    windowPumpEvents();
    for (auto left = deadline - Clock::now(); left > Clock::duration::zero();
         left = deadline - Clock::now()) {
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(left);
        windowWaitForEventFor(static_cast<int>(wait.count()));
    }
    noteActivity();
}
