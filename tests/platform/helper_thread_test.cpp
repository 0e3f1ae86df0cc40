// Start-up helpers: work on a thread of its own, waited for by its owner; memory made ready at
// one go without a change to what it holds.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/helper_thread.h"
#include "platform/pages.h"

namespace {

using namespace std::chrono_literals;

TEST(HelperThread, RunsTheWorkElsewhereAndFinishWaitsForIt) {
    std::thread helper;
    std::thread::id ranOn;
    int result = 0;
    startHelper(helper, [&] {
        std::this_thread::sleep_for(50ms);
        ranOn = std::this_thread::get_id();
        result = 1;
    });
    finishHelper(helper);
    EXPECT_EQ(result, 1) << "finishHelper returned before the work was done";
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_FALSE(helper.joinable());
    finishHelper(helper); // nothing runs: returns at once
}

TEST(HelperThread, StartingAgainWaitsForTheWorkBefore) {
    std::thread helper;
    int first = 0;
    int seenBySecond = -1;
    startHelper(helper, [&] {
        std::this_thread::sleep_for(50ms);
        first = 1;
    });
    startHelper(helper, [&] { seenBySecond = first; });
    finishHelper(helper);
    EXPECT_EQ(seenBySecond, 1);
}

TEST(HelperThread, PreparedPagesKeepWhatTheyHold) {
    std::vector<std::uint8_t> memory(3 << 20);
    for (std::size_t i = 0; i < memory.size(); ++i) {
        memory[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    // From an odd address to an odd end: the pages around the range are taken whole.
    preparePages(memory.data() + 5, memory.size() - 10);
    bool intact = true;
    for (std::size_t i = 0; i < memory.size(); ++i) {
        intact = intact && memory[i] == static_cast<std::uint8_t>(i * 7 + 3);
    }
    EXPECT_TRUE(intact);
}

} // namespace
