// The real binary under a real X window manager (openbox): the window fits a small screen with
// its frame, the manager's close commands leave the game running, and it repaints after being
// minimised.
#include "board_view.h"
#include "harness.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace e2e;

namespace {

GameOptions chinese() {
    GameOptions options;
    options.ini = "[Settings]\nlanguage=0\nrandom map=0\nbgm=0\n";
    return options;
}

// What the game said and whether it still runs, for a window that never showed.
std::string describe(Session& session) {
    return std::string(session.game.running() ? "the game runs" : "the game has ended") +
           "; it said: " + session.game.standardError();
}

TEST(WindowManager, TheWindowFitsASmallScreenWithItsFrame) {
    Session session(chinese(), 1366, 768, Desktop::OPENBOX);
    ASSERT_NE(session.window, NO_WINDOW) << describe(session);
    std::optional<Frame> frame;
    ASSERT_TRUE(
        waitUntil([&] { return (frame = frameExtents(session.x(), session.window)).has_value(); }));
    EXPECT_GT(frame->top, 0) << "openbox gives a title bar";
    // The window settles where the fitting put it.
    Rect window;
    ASSERT_TRUE(waitUntil([&] {
        window = windowGeometry(session.x(), session.window);
        return window.y - frame->top >= 0 && window.y + window.height + frame->bottom <= 768;
    })) << "the frame runs off the screen: window at y "
        << window.y << ", height " << window.height;
    EXPECT_GE(window.x - frame->left, 0);
    EXPECT_LE(window.x + window.width + frame->right, 1366);
    EXPECT_LE(std::abs(window.width * 820 - window.height * 1400), 1400)
        << "not the drawing area's proportions";
    // The box's blue where the scaled picture puts it.
    const double scale = static_cast<double>(window.height) / 820;
    const int x = static_cast<int>(510 * scale), y = static_cast<int>(80 * scale);
    EXPECT_TRUE(session.waitFor(Rect{x, y, 1, 1}, MENU_BLUE)) << "no box at " << x << "," << y;
}

TEST(WindowManager, AltF4AndAPoliteCloseLeaveTheGameRunning) {
    Session session(chinese(), 1600, 1000, Desktop::OPENBOX);
    ASSERT_NE(session.window, NO_WINDOW) << describe(session);
    ASSERT_TRUE(waitForBox(session, 500, 1));
    pressKey(session.x(), XK_Alt_L);
    tapKey(session.x(), XK_F4);
    releaseKey(session.x(), XK_Alt_L);
    ASSERT_EQ(runOnDisplay(session.display, {"wmctrl", "-c", "warrens"}), 0)
        << "wmctrl found no such window";
    // Both requests reached the game before this key, which it still answers.
    session.tap(XK_s);
    EXPECT_TRUE(waitForBox(session, 500, 2));
    EXPECT_TRUE(session.game.running());
    EXPECT_TRUE(windowViewable(session.x(), session.window));
    session.tap(XK_Escape);
    const auto status = session.game.waitExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited && status->code == 0);
}

TEST(WindowManager, MinimisedAndRestoredTheWindowShowsExactlyWhatItShowedBefore) {
    Session session(chinese(), 1600, 1000, Desktop::OPENBOX);
    ASSERT_NE(session.window, NO_WINDOW) << describe(session);
    ASSERT_TRUE(waitForBox(session, 500, 1));
    session.tap(XK_s);
    ASSERT_TRUE(waitForBox(session, 500, 2));
    const Picture before = session.grab();
    minimiseWindow(session.x(), session.window);
    ASSERT_TRUE(waitUntil([&] { return !windowViewable(session.x(), session.window); }))
        << "not minimised";
    ASSERT_EQ(runOnDisplay(session.display, {"wmctrl", "-a", "warrens"}), 0);
    ASSERT_TRUE(waitUntil([&] { return windowViewable(session.x(), session.window); }))
        << "not restored";
    EXPECT_TRUE(waitUntil([&] { return session.grab().pixels == before.pixels; }))
        << "the restored window does not show what it showed";
    // And it still takes keys.
    session.tap(XK_w);
    EXPECT_TRUE(waitForBox(session, 500, 1));
}

} // namespace
