// The main menu's keys on the real program, the Linux edition and the Windows edition under wine
// alike: the box follows the letters and the arrows as the shared scenarios say, Esc ends with
// status 0, and keys typed into another window do nothing.
#include "board_view.h"
#include "harness.h"
#include "scenarios.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

using namespace e2e;

TEST(Keys, LettersAndArrowsMoveTheBoxAndEscEndsWithStatusZero) {
    Session session;
    ASSERT_NE(session.window, NO_WINDOW);
    ASSERT_TRUE(waitForBox(session, 500, 1));
    const auto before = session.game.readFile("warrens.ini");
    ASSERT_TRUE(before.has_value()) << "warrens.ini not created";
    ASSERT_EQ(playBoxSteps(session, "menu keys"), "");
    session.tap(XK_Escape);
    // Under wine the program takes a while longer to end.
    const auto status = session.game.waitExit(Millis(10000));
    ASSERT_TRUE(status.has_value()) << "Esc did not end the program";
    EXPECT_TRUE(status->exited) << "ended by signal " << status->signal;
    EXPECT_EQ(status->code, 0);
    EXPECT_EQ(session.game.readFile("warrens.ini"), before)
        << "moving the box or leaving changed the settings file";
}

TEST(Keys, TypingIntoAnotherWindowDoesNothing) {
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
