// The real binary on a virtual X server: the settings screen and a random maze played to its
// exit with real keys, the board read back from the window's pixels.
#include "board_view.h"
#include "harness.h"
#include "maze_view.h"
#include "scenarios.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace e2e;

namespace {

// The settings file's value for `key`, or -1 while it has none.
int savedValue(const Session& session, const std::string& key) {
    // The newline put in front of both the text and the key makes the key match only at the start
    // of a line, the first line included.
    const auto ini = session.game.readFile("warrens.ini");
    const std::string line = "\n" + key + "=";
    const auto at = ini ? ("\n" + *ini).find(line) : std::string::npos;
    if (at == std::string::npos) {
        return -1;
    }
    // Takes a single character, so it suits values 0 to 9: "random map=4" gives 4. The position
    // belongs to the text with the newline in front, which is why that is built again.
    return ("\n" + *ini)[at + line.size()] - '0';
}

// The game writes the file in its own time, so the value is polled; -1 for a missing file or key
// just means not yet.
bool waitForSaved(const Session& session, const std::string& key, int value) {
    return waitUntil([&] { return savedValue(session, key) == value; });
}

GameOptions withIni(std::string ini) {
    GameOptions options;
    options.ini = std::move(ini);
    return options;
}

GameOptions withSettings(int language, int size) {
    return withIni("[Settings]\nlanguage=" + std::to_string(language) +
                   "\nrandom map=" + std::to_string(size) + "\nbgm=0\n");
}

} // namespace

TEST(SettingsScreen, EnglishChosenThereShowsTheMenuInEnglishNowAndAfterARestart) {
    // Outlives the first session, so that the file it wrote can be handed to the second.
    std::string saved;
    {
        Session session;
        ASSERT_NE(session.window, NO_WINDOW);
        ASSERT_TRUE(waitForBox(session, 500, 1)) << "the Chinese menu";
        ASSERT_EQ(playBoxSteps(session, "settings opened"), "");
        const Rect titleLine = {0, 0, 1400, 30};
        // Kept for comparison: the test asks only that the title's pixels change, without knowing
        // the English text.
        const Picture chineseTitle = session.grab(titleLine);
        session.tap(XK_h);
        ASSERT_TRUE(waitForSaved(session, "language", 1));
        // Redrawn in English, title included, its box in the same column.
        EXPECT_TRUE(
            waitUntil([&] { return session.grab(titleLine).pixels != chineseTitle.pixels; }));
        EXPECT_TRUE(waitForBox(session, 1000, 1));
        session.tap(XK_Escape);
        // The menu in English has its box at x 1000, on the row it was left on.
        ASSERT_TRUE(waitForBox(session, 1000, 3));
        saved = session.game.readFile("warrens.ini").value_or("");
        session.tap(XK_Escape);
        ASSERT_TRUE(session.game.waitExit().has_value());
    }
    Session again(withIni(saved));
    ASSERT_NE(again.window, NO_WINDOW);
    // A new process starts on row 1, and with the saved file as its only link to the first run,
    // the column at x 1000 shows that the language was read back.
    EXPECT_TRUE(waitForBox(again, 1000, 1)) << "English after a restart";
}

TEST(SettingsScreen, EveryStepOfTheSizeIsWrittenToTheFileAtOnce) {
    Session session(withSettings(0, 4));
    ASSERT_NE(session.window, NO_WINDOW);
    ASSERT_TRUE(waitForBox(session, 500, 1));
    session.tap(XK_Down);
    ASSERT_TRUE(waitForBox(session, 500, 2));
    session.tap(XK_Down);
    ASSERT_TRUE(waitForBox(session, 500, 3));
    // On row 3 this key opens the settings, whose box stands at x 1000 even while the menu is in
    // Chinese.
    session.tap(XK_h);
    ASSERT_TRUE(waitForBox(session, 1000, 1));
    session.tap(XK_Down);
    ASSERT_TRUE(waitForBox(session, 1000, 2));
    // From 4 the values run 5, 0, 1, 2, 3, 4: the wrap and one full round. Each is awaited in the
    // file before the next key, so saving only on leaving the screen would fail at the first step.
    for (int step = 1; step <= 6; ++step) {
        session.tap(XK_h);
        ASSERT_TRUE(waitForSaved(session, "random map", (4 + step) % 6)) << "step " << step;
    }
    EXPECT_EQ(savedValue(session, "language"), 0);
    session.tap(XK_Escape);
    EXPECT_TRUE(waitForBox(session, 500, 3));
}

TEST(RandomMaze, PlayedToTheExitWithRealKeysShowsYouWinThenTheMenu) {
    // The letter and the arrow of each of maze::MOVES, which take turns.
    const unsigned long letters[] = {XK_s, XK_w, XK_a, XK_d};
    const unsigned long arrows[] = {XK_Down, XK_Up, XK_Left, XK_Right};
    for (const int sizeIndex : {1, 3}) {
        SCOPED_TRACE(testing::Message() << "size index " << sizeIndex);
        const MazeSize maze = mazeSize(sizeIndex);
        const int last = maze.side + 1;
        const int cell = maze.cellPixels;
        Session session(withSettings(0, sizeIndex));
        ASSERT_NE(session.window, NO_WINDOW);
        ASSERT_TRUE(waitForBox(session, 500, 1));
        session.tap(XK_s);
        ASSERT_TRUE(waitForBox(session, 500, 2));
        session.tap(XK_h);

        ASSERT_TRUE(waitUntil([&] {
            return mazeDrawn(session.grab(Rect{0, 0, (last + 1) * cell, (last + 1) * cell}), maze);
        }));
        const Picture board = session.grab(Rect{0, 0, (last + 2) * cell, (last + 2) * cell});
        EXPECT_TRUE(board.all({(last + 1) * cell, 0, cell, (last + 2) * cell}, WHITE))
            << "the board ends at its last column";
        const Walls walls = readMaze(board, maze);
        const int rooms = (maze.side + 1) / 2;
        ASSERT_EQ(floorCells(walls), 2 * rooms * rooms - 1) << "not a perfect maze on the screen";
        const auto way = wayOut(walls);
        ASSERT_TRUE(way.has_value()) << "the exit cannot be reached";

        const Picture topBefore = session.grab(Rect{0, 0, (last + 1) * cell, cell});
        int r = 1;
        int col = 1;
        for (std::size_t i = 0; i < way->size(); ++i) {
            const int m = (*way)[i];
            // Counted from the exit, as ever: the move onto it is a letter.
            session.tap((way->size() - 1 - i) % 2 == 0 ? letters[m] : arrows[m]);
            // The cell left behind turns white: the move is shown before the next key.
            ASSERT_TRUE(session.waitFor({col * cell, r * cell, cell, cell}, WHITE))
                << "no move from " << r << "," << col;
            r += maze::MOVES[m].rowStep;
            col += maze::MOVES[m].columnStep;
        }

        // "You win!" replaces the caption over row 0; a second later the menu is back.
        ASSERT_TRUE(waitUntil([&] {
            return session.grab(Rect{0, 0, (last + 1) * cell, cell}).pixels != topBefore.pixels;
        }));
        const auto bannerAt = Clock::now();
        ASSERT_TRUE(session.grab(Rect{0, 0, (last + 1) * cell, cell})
                        .all({cell * 8, 0, (last + 1 - 8) * cell, cell}, WALL))
            << "the banner strip runs across the board";
        ASSERT_TRUE(waitForBox(session, 500, 2));
        EXPECT_GE(Clock::now() - bannerAt, Millis(900));
    }
}
