// The real binary on a virtual X server: the campaign from the main menu, through the
// corridor and its levels, with real keys.
#include "board_view.h"
#include "harness.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <vector>

using namespace e2e;

namespace {

constexpr Cell CORRIDOR_START = {1, 1};
const Cell CORRIDOR_MARKERS[8] = {{1, 4}, {3, 4},  {5, 4},  {7, 4},
                                  {9, 4}, {11, 4}, {13, 4}, {15, 4}};

// The corridor, every marker red but the one the figure stands on, the exit red.
bool showsCorridorWithFigureAt(const Picture& picture, Cell figure) {
    if (!showsFigure(picture, figure) || !showsMarker(picture, {15, 0})) {
        return false;
    }
    for (Cell marker : CORRIDOR_MARKERS) {
        bool here = marker.row == figure.row && marker.column == figure.column;
        if (!here && !showsMarker(picture, marker)) {
            return false;
        }
    }
    return picture.all(cellArea({2, 3}), WALL);
}

// Row 0 across `columns` cells, where the caption stands until a banner replaces it.
Rect topRow(int columns) {
    return {0, 0, columns * 26, 26};
}

// A banner over row 0 across `columns` cells: the wall colour with dark letters in it, and not
// the caption that stood there before.
bool showsBanner(const Picture& picture, int columns, const Picture& caption) {
    Rect strip = topRow(columns);
    int text = countIf(picture, strip, [](Color c) { return c == BANNER_TEXT; });
    int wall = countIf(picture, strip, [](Color c) { return c == WALL; });
    int changed = 0;
    for (int y = strip.y; y < strip.y + strip.height; ++y) {
        for (int x = strip.x; x < strip.x + strip.width; ++x) {
            changed += picture.at(x, y) != caption.at(x, y) ? 1 : 0;
        }
    }
    return text > 20 && text + wall == strip.width * strip.height && changed > 20;
}

TEST(Campaign, FromTheMenuTheFirstLevelIsWonAndTheCorridorComesBackWithTheFigureOnItsMarker) {
    Session session;
    ASSERT_NE(session.window, NO_WINDOW);
    ASSERT_TRUE(waitForPicture(session, [](const Picture& p) { return showsMenu(p, 500); }));
    session.tap(XK_h);
    ASSERT_TRUE(waitForPicture(
        session, [](const Picture& p) { return showsCorridorWithFigureAt(p, CORRIDOR_START); }));

    Cell at = CORRIDOR_START;
    // The third step lands on the first marker and opens level 1 with the figure on its start.
    ASSERT_EQ(walk(session, &at, {D, RIGHT, D},
                   [](const Picture& p) {
                       return showsFigure(p, {1, 2}) && showsMarker(p, {1, 5}) &&
                              p.all(cellArea({1, 4}), WHITE);
                   }),
              "");

    const Picture caption = session.grab(topRow(6));
    Cell inLevel = {1, 2};
    ASSERT_EQ(walk(session, &inLevel, {A, S, DOWN, D, S, D, RIGHT, W, UP, W}), "");
    session.tap(XK_d);
    Clock::time_point won;
    ASSERT_TRUE(waitUntil([&] {
        Picture picture = session.grab();
        won = Clock::now();
        return showsBanner(picture, 6, caption) && showsFigure(picture, {1, 5});
    })) << "no \"You win!\" over the level";
    ASSERT_TRUE(waitForPicture(session, [](const Picture& p) {
        return showsCorridorWithFigureAt(p, {1, 4});
    }));
    EXPECT_GE(Clock::now() - won, Millis(900)) << "the banner was not held for its pause";

    session.tap(XK_Escape);
    EXPECT_TRUE(waitForPicture(session, [](const Picture& p) { return showsMenu(p, 500); }))
        << "Esc in the corridor did not return to the menu";
}

// What tells each level's board from the corridor, once its figure stands on its start.
const std::function<bool(const Picture&)> LEVEL_SHOWN[8] = {
    [](const Picture& p) {
        return showsFigure(p, {1, 2}) && showsMarker(p, {1, 5});
    },
    [](const Picture& p) {
        return showsFigure(p, {1, 5}) && showsMarker(p, {1, 20});
    },
    [](const Picture& p) {
        return showsFigure(p, {1, 1}) && showsMarker(p, {1, 29});
    },
    [](const Picture& p) {
        return showsFigure(p, {1, 1}) && showsMarker(p, {29, 30}) && p.all(cellArea({1, 10}), WALL);
    },
    [](const Picture& p) {
        return showsFigure(p, {1, 1}) && showsMarker(p, {29, 30}) &&
               p.all(cellArea({1, 10}), WHITE);
    },
    [](const Picture& p) {
        return showsFigure(p, {1, 1}) && p.all(cellArea({29, 30}), WALL) &&
               !showsMarker(p, {24, 15});
    },
    [](const Picture& p) {
        return showsFigure(p, {1, 1}) && showsMarker(p, {24, 15});
    },
    [](const Picture& p) {
        return showsFigure(p, {1, 47}, 13) && showsMarker(p, {61, 1}, 13);
    },
};

TEST(Campaign, EveryLevelLeftWithF11LeadsToCompliteAndBackToTheMenu) {
    GameOptions options;
    options.ini = "[Settings]\nlanguage=1\n";
    Session session(options);
    ASSERT_NE(session.window, NO_WINDOW);
    ASSERT_TRUE(waitForPicture(session, [](const Picture& p) { return showsMenu(p, 1000); }));
    session.tap(XK_h);
    ASSERT_TRUE(waitForPicture(
        session, [](const Picture& p) { return showsCorridorWithFigureAt(p, CORRIDOR_START); }));

    const std::vector<Key> fromOddMarker = {D, D, D, S, S, A, A, A};
    const std::vector<Key> fromEvenMarker = {A, A, A, S, S, D, D, D};
    Cell at = CORRIDOR_START;
    std::vector<Key> leg = {D, D, D};
    for (int level = 1; level <= 8; ++level) {
        SCOPED_TRACE(level);
        ASSERT_EQ(walk(session, &at, leg, LEVEL_SHOWN[level - 1]), "");
        session.tap(XK_F11);
        Cell marker = CORRIDOR_MARKERS[level - 1];
        ASSERT_TRUE(waitForPicture(session, [marker](const Picture& p) {
            return showsCorridorWithFigureAt(p, marker);
        })) << "F11 did not bring the corridor back";
        leg = level % 2 == 1 ? fromOddMarker : fromEvenMarker;
    }

    const Picture caption = session.grab(topRow(9));
    Clock::time_point done;
    ASSERT_EQ(walk(session, &at, {A, A, A, A},
                   [&](const Picture& p) {
                       done = Clock::now();
                       return showsBanner(p, 9, caption) && showsFigure(p, {15, 0});
                   }),
              "")
        << "no \"COMPLITE!\" at the corridor's exit";
    ASSERT_TRUE(waitForPicture(session, [](const Picture& p) { return showsMenu(p, 1000); }));
    EXPECT_GE(Clock::now() - done, Millis(1800)) << "the banner was not held for its pause";
}

} // namespace
