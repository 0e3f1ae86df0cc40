// The real binary on a Wayland compositor without X: weston, its x11 backend inside a private
// Xvfb giving it a keyboard, keys through XTest reaching the game over Wayland, and the game's
// pixels read from weston's window.
#include "board_view.h"
#include "harness.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <thread>

using namespace e2e;

namespace {

GameOptions english() {
    GameOptions options;
    options.ini = "[Settings]\nlanguage=1\nrandom map=0\nbgm=0\n";
    return options;
}

constexpr int ENGLISH_COLUMN = 1000;
// The menu's line that no other screen has in its place.
constexpr Rect FOURTH_MENU_LINE = {50, 350, 600, 60};

bool endsWithStatusZeroAndSaysNothing(Session& session, Millis timeout = Millis(5000)) {
    const auto status = session.game.waitExit(timeout);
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
    // SDL makes the repeats itself, up to the moment it reads the release: one made then and
    // an Up read in the same breath are one pass of the menu, which takes Up first and then S,
    // back to the last row. The game is right to; the test lets the release be read alone.
    std::this_thread::sleep_for(Millis(200));
    session.tap(XK_Up);
    ASSERT_TRUE(waitForBox(session, ENGLISH_COLUMN, 2)) << "Up";
    session.tap(XK_h);
    // The smallest maze: walls all along its bottom row and its right column.
    const MazeSize maze = mazeSize(0);
    const int last = maze.side + 1;
    const int cell = maze.cellPixels;
    const Rect bottom = {0, last * cell, (last + 1) * cell, cell};
    const Rect right = {last * cell, 0, cell, (last + 1) * cell};
    ASSERT_TRUE(waitForPicture(session, [&](const Picture& picture) {
        return picture.all(bottom, WALL) && picture.all(right, WALL);
    })) << "no random maze";
    session.tap(XK_Escape);
    ASSERT_TRUE(waitForBox(session, ENGLISH_COLUMN, 2)) << "the menu after the maze";
    session.tap(XK_Escape);
    endsWithStatusZeroAndSaysNothing(session);
}

// The game reads the compositor's messages only between its passes: a pass held up long enough
// (the sound device opened on every toggle of the music, say) lets them pile up until the
// compositor gives the game up. The machine's own audio driver, which is what a player has.
TEST(Wayland, AFastRunOfHOnTheMusicRowKeepsTheConnection) {
    GameOptions options = english();
    options.environment["SDL_AUDIODRIVER"] = std::nullopt;
    Session session(options, 1600, 1000, Desktop::WESTON);
    ASSERT_NE(session.window, NO_WINDOW)
        << "the drawing area never showed; stderr: " << session.game.standardError();
    ASSERT_TRUE(waitForBox(session, ENGLISH_COLUMN, 1));
    // Taps of one key between two of the game's queries count as one: each waits for its move.
    session.tap(XK_s);
    ASSERT_TRUE(waitForBox(session, ENGLISH_COLUMN, 2));
    session.tap(XK_s);
    ASSERT_TRUE(waitForBox(session, ENGLISH_COLUMN, 3));
    session.tap(XK_h);
    ASSERT_TRUE(waitForBox(session, 1000, 1)) << "the settings screen";
    session.tap(XK_s);
    ASSERT_TRUE(waitForBox(session, 1000, 2));
    session.tap(XK_s);
    ASSERT_TRUE(waitForBox(session, 1000, 3)) << "the music row";
    for (int tap = 0; tap < 300; ++tap) {
        session.tap(XK_h);
    }
    // Taps still pending when Esc leaves the screen would be the menu's: an H there would enter
    // the settings again. Each tap the game takes writes the file, so a file that keeps still
    // has had them all.
    const Millis patience(60000);
    std::optional<std::string> before;
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto now = session.game.readFile("warrens.ini");
            const bool still = now == before;
            before = now;
            return still;
        },
        patience, Millis(500)))
        << "stderr: " << session.game.standardError();
    session.tap(XK_Escape);
    EXPECT_TRUE(waitForPicture(
        session,
        [](const Picture& p) {
            return boxOnlyAt(p, ENGLISH_COLUMN, 3) &&
                   countIf(p, FOURTH_MENU_LINE, [](Color c) { return c == MENU_BLUE; }) > 100;
        },
        patience))
        << "no menu after the taps; stderr: " << session.game.standardError();
    session.tap(XK_Escape);
    endsWithStatusZeroAndSaysNothing(session, patience);
}

bool showsTheMenu(const Picture& picture) {
    return countIf(picture, FOURTH_MENU_LINE, [](Color c) { return c == MENU_BLUE; }) > 100;
}

// Until the window has kept still for half a second: the game has worked off every tap.
bool waitForQuiet(const Session& session, Millis timeout) {
    std::vector<Color> before;
    return waitUntil(
        [&] {
            std::vector<Color> now = session.grab().pixels;
            const bool still = now == before;
            before = std::move(now);
            return still;
        },
        timeout, Millis(500));
}

TEST(Wayland, AFloodOfKeysOnAnyScreenKeepsTheConnection) {
    const struct {
        const char* screen;
        const char* ini;
        std::vector<unsigned long> toEnter; // from the menu, each once its screen shows
        std::vector<unsigned long> flood;
    } cases[] = {
        {"the menu", "[Settings]\nlanguage=1\n", {}, {XK_s, XK_w, XK_Down, XK_Up}},
        // Up and down in the corridor meet walls: the figure stays off the levels' markers.
        {"the corridor", "[Settings]\nlanguage=1\n", {XK_h}, {XK_w, XK_s, XK_Up, XK_Down}},
        // Each tap taken changes the language: the whole screen redrawn, the file written.
        {"the settings screen's language row",
         "[Settings]\nlanguage=1\n",
         {XK_s, XK_s, XK_h},
         {XK_h}},
        // Too large a maze for a random walk to reach its exit.
        {"a random maze",
         "[Settings]\nlanguage=1\nrandom map=5\n",
         {XK_s, XK_h},
         {XK_w, XK_a, XK_s, XK_d, XK_Up, XK_Left, XK_Down, XK_Right}},
    };
    const Millis patience(30000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        GameOptions options;
        options.ini = c.ini;
        Session session(options, 1600, 1000, Desktop::WESTON);
        ASSERT_NE(session.window, NO_WINDOW)
            << "the drawing area never showed; stderr: " << session.game.standardError();
        ASSERT_TRUE(waitForBox(session, ENGLISH_COLUMN, 1));
        for (std::size_t i = 0; i < c.toEnter.size(); ++i) {
            session.tap(c.toEnter[i]);
            if (i + 1 < c.toEnter.size()) {
                ASSERT_TRUE(waitForBox(session, ENGLISH_COLUMN, static_cast<int>(i) + 2));
            }
        }
        const bool inMenu = c.toEnter.empty();
        ASSERT_TRUE(waitForPicture(session, [&](const Picture& p) {
            return showsTheMenu(p) == inMenu;
        })) << "never reached";
        for (int tap = 0; tap < 2000; ++tap) {
            session.tap(c.flood[static_cast<std::size_t>(tap) % c.flood.size()]);
        }
        EXPECT_TRUE(waitForQuiet(session, patience)) << "stderr: " << session.game.standardError();
        if (!inMenu) {
            session.tap(XK_Escape);
            EXPECT_TRUE(waitForPicture(session, showsTheMenu, patience))
                << "no menu after the flood; stderr: " << session.game.standardError();
        }
        session.tap(XK_Escape);
        endsWithStatusZeroAndSaysNothing(session, patience);
    }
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
