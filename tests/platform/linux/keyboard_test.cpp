// Key taps on the real platform: SDL's key events, the marks behind keyTapped, and the rule
// that lets a polling loop sleep while nothing happens.
#include <gtest/gtest.h>

#include "platform/keyboard.h"
#include "platform/linux/keys.h"
#include "platform/services.h"
#include "tests/platform/linux/sdl_test_support.h"

namespace {

TEST(KeyOf, MapsTheGameKeysAndNothingElse) {
    struct Case {
        const char* what;
        SDL_Scancode place;
        SDL_Keycode key;
        Uint16 mod;
        int expected;
    };
    const Case cases[] = {
        {"W", SDL_SCANCODE_W, SDLK_w, 0, KEY_W},
        {"S", SDL_SCANCODE_S, SDLK_s, 0, KEY_S},
        {"A", SDL_SCANCODE_A, SDLK_a, 0, KEY_A},
        {"D", SDL_SCANCODE_D, SDLK_d, 0, KEY_D},
        {"H", SDL_SCANCODE_H, SDLK_h, 0, KEY_H},
        {"R", SDL_SCANCODE_R, SDLK_r, 0, KEY_R},
        {"W with Shift", SDL_SCANCODE_W, SDLK_w, KMOD_LSHIFT, KEY_W},
        {"Up", SDL_SCANCODE_UP, SDLK_UP, 0, KEY_UP},
        {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, 0, KEY_DOWN},
        {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, 0, KEY_LEFT},
        {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0, KEY_RIGHT},
        {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, KEY_ESC},
        {"F11", SDL_SCANCODE_F11, SDLK_F11, 0, KEY_F11},
        {"keypad 8, Num Lock off", SDL_SCANCODE_KP_8, SDLK_KP_8, 0, KEY_UP},
        {"keypad 4, Num Lock off", SDL_SCANCODE_KP_4, SDLK_KP_4, 0, KEY_LEFT},
        {"keypad 8, Num Lock on", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, 0},
        // A Cyrillic layout: the W key types U+0446.
        {"W's key typing a Cyrillic letter", SDL_SCANCODE_W, 0x0446, 0, KEY_W},
        // AZERTY: the key at Q types 'a', the key at A types 'q'.
        {"'a' typed at Q's place", SDL_SCANCODE_Q, SDLK_a, 0, KEY_A},
        {"'q' typed at A's place", SDL_SCANCODE_A, SDLK_q, 0, 0},
        {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, 0, 0},
        {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, 0, 0},
        {"F12", SDL_SCANCODE_F12, SDLK_F12, 0, 0},
        {"digit 8", SDL_SCANCODE_8, SDLK_8, 0, 0},
    };
    for (const Case& c : cases) {
        SDL_Keysym key{};
        key.scancode = c.place;
        key.sym = c.key;
        key.mod = c.mod;
        EXPECT_EQ(gameKeyOf(key), c.expected) << c.what;
    }
}

class Keys : public testing::Test {
  protected:
    static void SetUpTestSuite() { openDummyWindow(); }
    static void TearDownTestSuite() { closeWindow(); }
    void SetUp() override {
        ASSERT_TRUE(windowIsOpen());
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        resetKeys();
    }
};

TEST_F(Keys, OnePressIsReportedByExactlyOneQueryOfThatKey) {
    deliver(keyDown(SDLK_w, SDL_SCANCODE_W));
    EXPECT_FALSE(keyTapped(KEY_S));
    EXPECT_TRUE(keyTapped(KEY_W));
    EXPECT_FALSE(keyTapped(KEY_W));
    EXPECT_FALSE(keyTapped(KEY_UP));
}

TEST_F(Keys, EachAutoRepeatIsATapAndTapsBetweenTwoQueriesAreOne) {
    deliver(keyDown(SDLK_DOWN, SDL_SCANCODE_DOWN));
    EXPECT_TRUE(keyTapped(KEY_DOWN));
    deliver(keyDown(SDLK_DOWN, SDL_SCANCODE_DOWN, true));
    EXPECT_TRUE(keyTapped(KEY_DOWN));
    deliver(keyDown(SDLK_DOWN, SDL_SCANCODE_DOWN, true));
    deliver(keyDown(SDLK_DOWN, SDL_SCANCODE_DOWN, true));
    EXPECT_TRUE(keyTapped(KEY_DOWN));
    EXPECT_FALSE(keyTapped(KEY_DOWN));
}

TEST_F(Keys, ATapWaitsForTheNextQueryOfItsKey) {
    deliver(keyDown(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE));
    auto rescue = rescueAfter(3000ms);
    auto start = TestClock::now();
    // Another screen's loop runs two passes that never ask Esc.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_FALSE(keyTapped(KEY_W));
        EXPECT_FALSE(keyTapped(KEY_S));
        EXPECT_FALSE(keyTapped(KEY_H));
    }
    EXPECT_TRUE(keyTapped(KEY_ESC));
    EXPECT_FALSE(keyTapped(KEY_ESC));
    EXPECT_LT(millisSince(start), 1000);
}

TEST_F(Keys, ATapDuringAPauseWaitsForTheNextQuery) {
    auto tap = pushLater(50ms, keyDown(SDLK_h, SDL_SCANCODE_H));
    auto start = TestClock::now();
    sleepMs(300);
    EXPECT_GE(millisSince(start), 300);
    EXPECT_FALSE(keyTapped(KEY_W));
    EXPECT_TRUE(keyTapped(KEY_H));
    EXPECT_FALSE(keyTapped(KEY_H));
}

TEST_F(Keys, PausesLastTheirTime) {
    for (int ms : {0, 1, 40, 120}) {
        auto start = TestClock::now();
        sleepMs(ms);
        double took = millisSince(start);
        EXPECT_GE(took, ms) << ms;
        EXPECT_LT(took, ms + 100) << ms;
    }
    auto start = TestClock::now();
    sleepMs(-5);
    EXPECT_LT(millisSince(start), 100);
}

// A menu-like loop asking W then S until S is tapped; how many passes it ran.
int passesUntilS() {
    int passes = 0;
    for (;;) {
        ++passes;
        keyTapped(KEY_W);
        if (keyTapped(KEY_S)) {
            return passes;
        }
    }
}

TEST_F(Keys, AnIdleLoopSleepsUntilAKeyComes) {
    auto tap = pushLater(200ms, keyDown(SDLK_s, SDL_SCANCODE_S));
    auto tapAgain = pushLater(3000ms, keyDown(SDLK_s, SDL_SCANCODE_S), 1000ms);
    auto start = TestClock::now();
    int passes = passesUntilS();
    double took = millisSince(start);
    // A spinning loop would run many thousands of passes in those 200 ms.
    EXPECT_LE(passes, 4);
    EXPECT_GE(took, 150);
    EXPECT_LT(took, 2000);
}

TEST_F(Keys, TapsForKeysTheLoopNeverAsksNeitherKeepItAwakeNorGetLost) {
    deliver(keyDown(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE));
    auto tap = pushLater(200ms, keyDown(SDLK_s, SDL_SCANCODE_S));
    auto tapAgain = pushLater(3000ms, keyDown(SDLK_s, SDL_SCANCODE_S), 1000ms);
    auto start = TestClock::now();
    EXPECT_LE(passesUntilS(), 4);
    EXPECT_LT(millisSince(start), 2000);
    EXPECT_TRUE(keyTapped(KEY_ESC));
}

TEST_F(Keys, ALoopAskingAKeyTwicePerPassStillReachesAPendingTap) {
    deliver(keyDown(SDLK_r, SDL_SCANCODE_R));
    auto rescue = rescueAfter(3000ms);
    auto start = TestClock::now();
    EXPECT_FALSE(keyTapped(KEY_W));
    EXPECT_FALSE(keyTapped(KEY_H));
    EXPECT_FALSE(keyTapped(KEY_W));
    EXPECT_FALSE(keyTapped(KEY_H));
    EXPECT_TRUE(keyTapped(KEY_R));
    // Had the kit slept at the second W, only the rescue nudge would have woken it.
    EXPECT_LT(millisSince(start), 1000);
}

// The loop may sleep at the second ask of a key in a round; while a tap waits for a key it
// does not ask, one pass later. Either way the tap it waits for ends the sleep at once.
TEST_F(Keys, AnIdleLoopSleepsAtItsSecondPassOrWithATapPendingItsThird) {
    for (bool pending : {false, true}) {
        SCOPED_TRACE(pending ? "a tap pending" : "no tap pending");
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        resetKeys();
        if (pending) {
            deliver(keyDown(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE));
        }
        auto tap = pushLater(200ms, keyDown(SDLK_s, SDL_SCANCODE_S));
        auto tapAgain = pushLater(3000ms, keyDown(SDLK_s, SDL_SCANCODE_S), 1000ms);
        auto start = TestClock::now();
        EXPECT_EQ(passesUntilS(), pending ? 3 : 2);
        EXPECT_GE(millisSince(start), 150);
        EXPECT_EQ(keyTapped(KEY_ESC), pending);
    }
}

// Codes 1 to 255 are marked and tapped; 0 and codes past the table are never marked, and
// marking them leaves the table and the idle rule as they were.
TEST_F(Keys, EveryCodeOfTheTableIsMarkedAndNoOther) {
    // A second ask of an unmarked code may sleep: a fault here must not wait for good.
    auto rescue = rescueAfter(3000ms);
    for (int code : {1, KEY_SLOTS - 1}) {
        markKey(code);
        EXPECT_TRUE(keyTapped(code)) << code;
        EXPECT_FALSE(keyTapped(code)) << code;
    }
    for (int code : {-1, 0, KEY_SLOTS}) {
        markKey(code);
        EXPECT_FALSE(keyTapped(code)) << code;
    }
    resetKeys();
    markKey(0);
    markKey(KEY_SLOTS);
    // Counted as waiting, such a mark would keep an idle loop up for a pass more.
    auto tap = pushLater(200ms, keyDown(SDLK_s, SDL_SCANCODE_S));
    auto tapAgain = pushLater(3000ms, keyDown(SDLK_s, SDL_SCANCODE_S), 1000ms);
    EXPECT_EQ(passesUntilS(), 2);
}

TEST_F(Keys, KeyCodesOutsideTheTableAreNeverTapped) {
    for (int code : {-1, 0, 256, 100000}) {
        EXPECT_FALSE(keyTapped(code)) << code;
    }
}

} // namespace
