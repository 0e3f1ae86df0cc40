// The Windows edition under wine on a virtual X server with a window manager: the first run's
// settings file, the window, the menu's keys, the exit status and the focus rule. The campaign
// and the settings screen and random mazes are the Linux edition's own tests, run here as well.
#include "board_view.h"
#include "harness.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

using namespace e2e;

// A new settings file has Windows' own line ends, as Windows' editors expect.
const char FRESH_FILE[] = "[Settings]\r\nlanguage=0\r\nrandom map=0\r\nbgm=0\r\n";

TEST(WindowsEdition, FirstRunOpensTheWindowAndWritesTheSettingsFileExactly) {
    Session session;
    ASSERT_NE(session.window, NO_WINDOW);
    EXPECT_EQ(windowTitle(session.x(), session.window), "warrens");
    const Rect geometry = windowGeometry(session.x(), session.window);
    EXPECT_EQ(geometry.width, 1400);
    EXPECT_EQ(geometry.height, 820);
    ASSERT_TRUE(waitForBox(session, 500, 1));
    EXPECT_EQ(session.game.readFile("warrens.ini"), FRESH_FILE);
}

TEST(WindowsEdition, TheBoxFollowsTheKeysAndEscEndsWithStatusZero) {
    Session session;
    ASSERT_NE(session.window, NO_WINDOW);
    ASSERT_TRUE(waitForBox(session, 500, 1));
    const struct {
        const char* name;
        unsigned long key;
        int row;
    } steps[] = {{"S", XK_s, 2}, {"Down", XK_Down, 3}, {"W", XK_w, 2}, {"Up", XK_Up, 1}};
    for (const auto& step : steps) {
        session.tap(step.key);
        ASSERT_TRUE(waitForBox(session, 500, step.row)) << step.name;
    }
    session.tap(XK_Escape);
    const auto status = session.game.waitExit(Millis(10000));
    ASSERT_TRUE(status.has_value()) << "Esc did not end the program";
    EXPECT_TRUE(status->exited) << "ended by signal " << status->signal;
    EXPECT_EQ(status->code, 0);
    EXPECT_EQ(session.game.readFile("warrens.ini"), FRESH_FILE)
        << "moving the box or leaving changed the settings file";
}

TEST(WindowsEdition, TypingIntoAnotherWindowDoesNothing) {
    Session session;
    ASSERT_NE(session.window, NO_WINDOW);
    ASSERT_TRUE(waitForBox(session, 500, 1));
    const Window other = createFocusThief(session.x());
    ASSERT_EQ(focusedWindow(session.x()), other);
    session.tap(XK_s);
    session.tap(XK_s);
    focusWindow(session.x(), session.window);
    // Had the two taps counted, the box would already be on row 3 and stay there.
    session.tap(XK_s);
    EXPECT_TRUE(waitForBox(session, 500, 2));
    session.tap(XK_w);
    EXPECT_TRUE(waitForBox(session, 500, 1));
}
