/*
 * Runs stepPlayer pass by pass on a small map and checks which keys it asks for, where the player
 * stands, whether it leaves and what it draws. All taps of a case are made before its first pass,
 * so the table shows which tap acts at once, which waits for a later pass and which is lost. Both
 * logs grow across the passes of a case: the key log is cut into passes, the drawing log is
 * compared once at the end.
 */
#include <gtest/gtest.h>

#include "play/movement.h"
#include "tests/play/play_fixture.h"
#include "tests/support/scripted_platform.h"

namespace {

// (3, 3) has a wall below and '@' above; (1, 2) is walled in above and below; (3, 1) is NUL.
const MazeMap STEP_MAP = {
    "######", "#  E #", "# #@ #", "#\0   #", "######",
};

// S, Down, W, Up, A, Left, D, Right, R and F11 in query order, without the "!" that marks a tap
// found.
const std::vector<std::string> LEVEL_KEYS = {"83", "40", "87", "38", "65",
                                             "37", "68", "39", "82", "122"};

// A pass stops asking once a key takes effect, so later keys are absent from its list and their
// taps stay pending for the next pass.
struct Pass {
    std::vector<std::string> keys;
    GridPos after;
    bool leaves;
};

struct StepCase {
    const char* name;
    GridPos start;
    // When false, stepPlayer gets a null reset point and the reset field is ignored.
    bool withReset;
    GridPos reset;
    int leaveKey;
    std::vector<int> taps;
    std::vector<Pass> passes;
    std::vector<std::string> draws;
};

TEST(StepPlayer, KeysAreQueriedInTheirFixedOrderAndAtMostOneThingActsPerPass) {
    // The two keys of a direction belong together, and a tap on the first skips the second: a
    // blocked S logs "83!" and goes on to "87!" without asking for 40. A blocked move uses up its
    // tap but does not end the pass. Only '#' blocks. A move erases the old cell and draws the
    // sprite on the new one: (3, 3) to (2, 3) gives fillRect from 78,78 and putImage at 78,52.
    const StepCase cases[] = {
        {"nothing tapped: every key once, nothing drawn",
         {1, 1},
         true,
         {1, 1},
         KEY_F11,
         {},
         {{LEVEL_KEYS, {1, 1}, false}},
         {}},
        {"no reset point: R is never queried",
         {1, 1},
         false,
         {},
         KEY_ESC,
         {KEY_R},
         {{{"83", "40", "87", "38", "65", "37", "68", "39", "27"}, {1, 1}, false}},
         {}},
        {"a blocked S is spent and W moves up (onto '@') in the same pass",
         {3, 3},
         true,
         {1, 1},
         KEY_F11,
         {KEY_S, KEY_W},
         {{{"83!", "87!"}, {2, 3}, false}, {LEVEL_KEYS, {2, 3}, false}},
         {"setFillColor(FFFFFF)", "setLineColor(FFFFFF)", "fillRect(78,78,103,103)",
          "putImage(78,52,26x26,CC0020)"}},
        {"S and Down together: S moves now, Down waits (and moves onto NUL)",
         {1, 1},
         true,
         {1, 1},
         KEY_F11,
         {KEY_S, KEY_DOWN},
         {{{"83!"}, {2, 1}, false}, {{"83", "40!"}, {3, 1}, false}},
         {"setFillColor(FFFFFF)", "setLineColor(FFFFFF)", "fillRect(26,26,51,51)",
          "putImage(26,52,26x26,CC0020)", "setFillColor(FFFFFF)", "setLineColor(FFFFFF)",
          "fillRect(26,52,51,77)", "putImage(26,78,26x26,CC0020)"}},
        {"a move and the leave key: the move now (onto a letter), the leave next pass",
         {1, 2},
         true,
         {1, 1},
         KEY_F11,
         {KEY_D, KEY_F11},
         {{{"83", "40", "87", "38", "65", "37", "68!"}, {1, 3}, false},
          {{"83", "40", "87", "38", "65", "37", "68", "39", "82", "122!"}, {1, 3}, true}},
         {"setFillColor(FFFFFF)", "setLineColor(FFFFFF)", "fillRect(52,26,77,51)",
          "putImage(78,26,26x26,CC0020)"}},
        {"a move and R: the move now, the reset next pass",
         {1, 1},
         true,
         {3, 4},
         KEY_F11,
         {KEY_RIGHT, KEY_R},
         {{{"83", "40", "87", "38", "65", "37", "68", "39!"}, {1, 2}, false},
          {{"83", "40", "87", "38", "65", "37", "68", "39", "82!"}, {3, 4}, false}},
         {"setFillColor(FFFFFF)", "setLineColor(FFFFFF)", "fillRect(26,26,51,51)",
          "putImage(52,26,26x26,CC0020)", "setFillColor(FFFFFF)", "setLineColor(FFFFFF)",
          "fillRect(52,26,77,51)", "putImage(104,78,26x26,CC0020)"}},
        {"R on the reset point redraws the sprite in place",
         {1, 1},
         true,
         {1, 1},
         KEY_F11,
         {KEY_R},
         {{{"83", "40", "87", "38", "65", "37", "68", "39", "82!"}, {1, 1}, false}},
         {"setFillColor(FFFFFF)", "setLineColor(FFFFFF)", "fillRect(26,26,51,51)",
          "putImage(26,26,26x26,CC0020)"}},
        {"a tap into a wall changes nothing and is not remembered",
         {1, 2},
         true,
         {1, 1},
         KEY_F11,
         {KEY_UP, KEY_DOWN},
         {{{"83", "40!", "87", "38!", "65", "37", "68", "39", "82", "122"}, {1, 2}, false},
          {LEVEL_KEYS, {1, 2}, false}},
         {}},
    };
    for (const StepCase& step : cases) {
        SCOPED_TRACE(step.name);
        resetPlay();
        for (int key : step.taps) {
            tapNow(key);
        }
        // Carried from pass to pass, so each one starts where the last ended.
        GridPos position = step.start;
        std::size_t keysBefore = 0;
        for (const Pass& pass : step.passes) {
            bool left = stepPlayer(STEP_MAP, &position, step.withReset ? &step.reset : nullptr,
                                   step.leaveKey);
            // Entries past the previous total belong to this pass. In the case of S and Down
            // together these are "83!" first, then "83" and "40!".
            std::vector<std::string> keys(keyLog().begin() + static_cast<long>(keysBefore),
                                          keyLog().end());
            keysBefore = keyLog().size();
            EXPECT_EQ(keys, pass.keys);
            EXPECT_EQ(position, pass.after);
            EXPECT_EQ(left, pass.leaves);
        }
        EXPECT_EQ(kitLog(), step.draws);
    }
}

} // namespace
