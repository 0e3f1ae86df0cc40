// Start-up work that may overlap the opening of the window, on a thread of its own. Each
// helper is waited for by its owner before the results are used, and by the program at exit.
#pragma once

#include <functional>
#include <thread>

// Runs `work` on a new thread kept in `helper` (after waiting for the one it held), or at once
// on this thread when no thread can be had.
void startHelper(std::thread& helper, const std::function<void()>& work);

// Waits for the helper's work to end; nothing when none runs.
void finishHelper(std::thread& helper);
