#include "platform/helper_thread.h"

#include <cstdlib>
#include <system_error>
#include <vector>

namespace {

// The helpers started and not yet waited for, so that none is left running when the program
// ends.
std::vector<std::thread*> runningHelpers;

void finishAllHelpers() {
    while (!runningHelpers.empty()) {
        finishHelper(*runningHelpers.back());
    }
}

} // namespace

void startHelper(std::thread& helper, const std::function<void()>& work) {
    finishHelper(helper);
    static const bool finishedAtExit = std::atexit(finishAllHelpers) == 0;
    if (!finishedAtExit) {
        work();
        return;
    }
    try {
        helper = std::thread(work);
    } catch (const std::system_error&) {
        work();
        return;
    }
    runningHelpers.push_back(&helper);
}

void finishHelper(std::thread& helper) {
    if (helper.joinable()) {
        helper.join();
    }
    std::erase(runningHelpers, &helper);
}
