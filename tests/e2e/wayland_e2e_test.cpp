// The real binary on a Wayland compositor without X: weston, its x11 backend inside a private
// Xvfb giving it a keyboard, keys through XTest reaching the game over Wayland, and the game's
// pixels read from weston's window.
#include "board_view.h"
#include "harness.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

using namespace e2e;

namespace {

GameOptions english() {
    GameOptions options;
    options.ini = "[Settings]\nlanguage=1\nrandom map=0\nbgm=0\n";
    return options;
}

constexpr int ENGLISH_COLUMN = 1000;

bool endsWithStatusZeroAndSaysNothing(Session& session) {
    const auto status = session.game.waitExit();
    EXPECT_TRUE(status.has_value()) << "Esc did not end the program";
    EXPECT_TRUE(status && status->exited && status->code == 0)
        << "ended by signal " << (status ? status->signal : 0) << " or status "
        << (status ? status->code : 0);
    EXPECT_EQ(session.game.standardError(), "");
    return status && status->exited && status->code == 0;
}

TEST(Wayland, TheMenuShowsPixelForPixelAsOnX11) {
    Picture onX11;
    {
        Session session(english());
        ASSERT_NE(session.window, NO_WINDOW);
        ASSERT_TRUE(waitForBox(session, ENGLISH_COLUMN, 1));
        onX11 = session.grab();
    }
    Session session(english(), 1600, 1000, Desktop::WESTON);
    ASSERT_NE(session.window, NO_WINDOW)
        << "the drawing area never showed; stderr: " << session.game.standardError();
    ASSERT_TRUE(waitForBox(session, ENGLISH_COLUMN, 1));
    const Picture onWayland = session.grab();
    ASSERT_EQ(onWayland.width, onX11.width);
    ASSERT_EQ(onWayland.height, onX11.height);
    int differing = 0;
    for (std::size_t i = 0; i < onX11.pixels.size(); ++i) {
        differing += onWayland.pixels[i] != onX11.pixels[i];
    }
    EXPECT_EQ(differing, 0) << "pixels differ from X11's picture";
    session.tap(XK_Escape);
    endsWithStatusZeroAndSaysNothing(session);
}

TEST(Wayland, KeysMoveAndRepeatEnterAndLeaveARandomMazeAndEscEndsCleanly) {
    Session session(english(), 1600, 1000, Desktop::WESTON);
    ASSERT_NE(session.window, NO_WINDOW)
        << "the drawing area never showed; stderr: " << session.game.standardError();
    ASSERT_TRUE(waitForBox(session, ENGLISH_COLUMN, 1));
    session.tap(XK_s);
    ASSERT_TRUE(waitForBox(session, ENGLISH_COLUMN, 2)) << "S";
    session.tap(XK_w);
    ASSERT_TRUE(waitForBox(session, ENGLISH_COLUMN, 1)) << "W";
    // Held, S repeats: the compositor tells the repeat rate and SDL repeats by itself.
    pressKey(session.x(), XK_s);
    const bool repeated = waitForBox(session, ENGLISH_COLUMN, 3);
    releaseKey(session.x(), XK_s);
    ASSERT_TRUE(repeated) << "a held S moved one row only";
    session.tap(XK_Up);
    ASSERT_TRUE(waitForBox(session, ENGLISH_COLUMN, 2)) << "Up";
    session.tap(XK_h);
    // A maze of side 5: walls all along its bottom row and its right column.
    const int last = 6;
    const Rect bottom = {0, last * CELL_PIXELS, (last + 1) * CELL_PIXELS, CELL_PIXELS};
    const Rect right = {last * CELL_PIXELS, 0, CELL_PIXELS, (last + 1) * CELL_PIXELS};
    ASSERT_TRUE(waitForPicture(session, [&](const Picture& picture) {
        return picture.all(bottom, WALL) && picture.all(right, WALL);
    })) << "no random maze";
    session.tap(XK_Escape);
    ASSERT_TRUE(waitForBox(session, ENGLISH_COLUMN, 2)) << "the menu after the maze";
    session.tap(XK_Escape);
    endsWithStatusZeroAndSaysNothing(session);
}

TEST(Wayland, ACompositorWithoutAKeyboardEndsTheGameWithOneLineAndStatusOne) {
    VirtualDisplay unused;
    DesktopRun weston(unused, Desktop::WESTON_HEADLESS);
    GameOptions options;
    options.environment = weston.clientEnvironment();
    GameRun game(nullptr, options);
    const auto status = game.waitExit(Millis(10000));
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(status->exited) << "ended by signal " << status->signal;
    EXPECT_EQ(status->code, 1);
    const std::string errors = game.standardError();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find("keyboard"), std::string::npos) << errors;
}

} // namespace
