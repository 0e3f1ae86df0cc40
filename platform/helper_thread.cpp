#include "platform/helper_thread.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <system_error>
#include <unistd.h>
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

void preparePages(void* start, std::size_t length) {
#ifdef MADV_POPULATE_WRITE
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = address & ~(page - 1);
    madvise(reinterpret_cast<void*>(first), length + (address - first), MADV_POPULATE_WRITE);
#else
    (void)start;
    (void)length;
#endif
}
