// The real binary on a virtual X server: the settings screen and a random maze played to its
// exit with real keys, the board read back from the window's pixels.
#include "board_view.h"
#include "harness.h"
#include "scenarios.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <deque>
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
    const struct {
        int sizeIndex;
        int pixels;
    } cases[] = {{1, 26}, {3, 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "size index " << c.sizeIndex);
        // Index 1 gives 15 inner rows and index 3 gives 35. Rows and columns 0 and `last` are the
        // border, so the board is 17 cells of 26 pixels, 442 in all, or 37 of 13, 481 in all.
        const int size = c.sizeIndex * 10 + 5;
        const int last = size + 1;
        const int cell = c.pixels;
        Session session(withSettings(0, c.sizeIndex));
        ASSERT_NE(session.window, NO_WINDOW);
        ASSERT_TRUE(waitForBox(session, 500, 1));
        session.tap(XK_s);
        ASSERT_TRUE(waitForBox(session, 500, 2));
        session.tap(XK_h);

        // The board: walls along the bottom row and the right column mean it is all drawn.
        const Rect bottom = {0, last * cell, (last + 1) * cell, cell};
        // Starts one cell down because row 0 carries the caption, and ends with the bottom row.
        const Rect right = {last * cell, cell, cell, last * cell};
        ASSERT_TRUE(waitUntil([&] {
            const Picture picture = session.grab(Rect{0, 0, (last + 1) * cell, (last + 1) * cell});
            return picture.all(bottom, WALL) && picture.all(right, WALL);
        }));
        // One cell larger than the board each way, so that the column after it can be checked for
        // white.
        const Picture board = session.grab(Rect{0, 0, (last + 2) * cell, (last + 2) * cell});
        EXPECT_TRUE(board.all({(last + 1) * cell, 0, cell, (last + 2) * cell}, WHITE))
            << "the board ends at its last column";
        // The border is answered without looking, as the caption covers part of row 0; this also
        // keeps the search inside its array. Elsewhere the centre pixel decides, and whatever is
        // not wall-coloured counts as floor.
        auto isWall = [&](int r, int col) {
            if (r <= 0 || col <= 0 || r >= last || col >= last) {
                return true;
            }
            return board.at(col * cell + cell / 2, r * cell + cell / 2) == WALL;
        };
        int floorCells = 0;
        for (int r = 1; r < last; ++r) {
            for (int col = 1; col < last; ++col) {
                floorCells += isWall(r, col) ? 0 : 1;
            }
        }
        // Rooms lie on the odd rows and columns, and a maze with one way between any two joins n
        // rooms by n - 1 openings. Size 15 has 8 * 8 = 64 rooms and 63 openings, 127 floor cells.
        const int rooms = (size + 1) / 2;
        ASSERT_EQ(floorCells, 2 * rooms * rooms - 1) << "not a perfect maze on the screen";

        // The way from (1, 1) to (size, size), found on the picture.
        struct Move {
            int dr, dc;
            unsigned long letter, arrow;
        };
        const Move moves[] = {{1, 0, XK_s, XK_Down},
                              {-1, 0, XK_w, XK_Up},
                              {0, -1, XK_a, XK_Left},
                              {0, 1, XK_d, XK_Right}};
        // For each cell, the index of the move that first entered it, or -1 while unseen. The
        // start gets 4, which is no move, so that it is never entered again; the walk back stops
        // there and does not look it up.
        std::vector<int> cameBy((last + 1) * (last + 1), -1);
        std::deque<std::pair<int, int>> open{{1, 1}};
        cameBy[(last + 1) + 1] = 4;
        // Breadth first, so the way found has the fewest moves. The front is copied before it is
        // popped.
        while (!open.empty()) {
            const auto [r, col] = open.front();
            open.pop_front();
            for (int m = 0; m < 4; ++m) {
                const int nr = r + moves[m].dr;
                const int nc = col + moves[m].dc;
                if (!isWall(nr, nc) && cameBy[nr * (last + 1) + nc] < 0) {
                    cameBy[nr * (last + 1) + nc] = m;
                    open.push_back({nr, nc});
                }
            }
        }
        ASSERT_GE(cameBy[size * (last + 1) + size], 0) << "the exit cannot be reached";
        std::vector<int> way;
        // Walks back from the exit by undoing each move, so `way` holds the last move first.
        for (int r = size, col = size; r != 1 || col != 1;) {
            const int m = cameBy[r * (last + 1) + col];
            way.push_back(m);
            r -= moves[m].dr;
            col -= moves[m].dc;
        }

        // Row 0 with its caption before the first move; any later difference is taken as the
        // banner.
        const Picture topBefore = session.grab(Rect{0, 0, (last + 1) * cell, cell});
        int r = 1;
        int col = 1;
        // Counts down to play the moves from the start. Testing before the decrement lets the
        // unsigned index stop after 0.
        for (std::size_t i = way.size(); i-- > 0;) {
            const Move& m = moves[way[i]];
            // Alternates letters and arrows, so both sets of keys have to work.
            session.tap(i % 2 == 0 ? m.letter : m.arrow);
            // The cell left behind turns white: the move is shown before the next key.
            ASSERT_TRUE(session.waitFor({col * cell, r * cell, cell, cell}, WHITE))
                << "no move from " << r << "," << col;
            r += m.dr;
            col += m.dc;
        }

        // "You win!" replaces the caption over row 0; a second later the menu is back.
        ASSERT_TRUE(waitUntil([&] {
            return session.grab(Rect{0, 0, (last + 1) * cell, cell}).pixels != topBefore.pixels;
        }));
        // Taken after the banner was seen, so the measured time can fall a little short of its
        // full second; the bound of 900 ms leaves room for that.
        const auto bannerAt = Clock::now();
        // From column 8 to the right border the strip must be plain wall colour: at size 15 that
        // is x 208 to 442.
        ASSERT_TRUE(session.grab(Rect{0, 0, (last + 1) * cell, cell})
                        .all({cell * 8, 0, (last + 1 - 8) * cell, cell}, WALL))
            << "the banner strip runs across the board";
        ASSERT_TRUE(waitForBox(session, 500, 2));
        EXPECT_GE(Clock::now() - bannerAt, Millis(900));
    }
}
