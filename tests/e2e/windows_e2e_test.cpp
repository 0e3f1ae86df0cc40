// The Windows edition under wine on a virtual X server with a window manager: the window and the
// first run's settings file. The menu's keys, the campaign, the settings screen and random mazes
// are the Linux edition's own tests, run here as well.
#include "board_view.h"
#include "harness.h"
#include "wine.h"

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

// Wine tells the window manager which functions the window offers, from its styles: moving and
// minimising, never resizing or maximising. Wine 8 offers the close function for every window
// that takes input, whatever its styles, class or system menu; the game ignores it.
TEST(WindowsEdition, TheWindowOffersMovingAndMinimisingButNoResizingOrMaximising) {
    Session session;
    ASSERT_NE(session.window, NO_WINDOW);
    constexpr unsigned long FUNCTIONS = 1, DECORATIONS = 2;
    constexpr unsigned long ALL = 1, RESIZE = 2, MOVE = 4, MINIMIZE = 8, MAXIMIZE = 16;
    constexpr unsigned long RESIZE_HANDLES = 4, MINIMIZE_BOX = 32, MAXIMIZE_BOX = 64;
    std::optional<std::vector<unsigned long>> hints;
    ASSERT_TRUE(waitUntil([&] {
        hints = motifHints(session.x(), session.window);
        return hints.has_value() && hints->size() == 5;
    })) << "no Motif hints on the window";
    const unsigned long flags = (*hints)[0], functions = (*hints)[1], decorations = (*hints)[2];
    ASSERT_EQ(flags & (FUNCTIONS | DECORATIONS), FUNCTIONS | DECORATIONS);
    EXPECT_EQ(functions & (ALL | MOVE | MINIMIZE), MOVE | MINIMIZE) << std::hex << functions;
    EXPECT_EQ(functions & (RESIZE | MAXIMIZE), 0u) << std::hex << functions;
    EXPECT_NE(decorations & MINIMIZE_BOX, 0u) << std::hex << decorations;
    EXPECT_EQ(decorations & (RESIZE_HANDLES | MAXIMIZE_BOX), 0u) << std::hex << decorations;
}
