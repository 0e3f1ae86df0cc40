// The Windows edition under wine on a virtual X server with a window manager: the window and the
// first run's settings file. The menu's keys, the campaign, the settings screen and random mazes
// are the Linux edition's own tests, run here as well.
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
