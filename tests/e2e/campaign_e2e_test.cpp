// The real binary on a virtual X server: the campaign from the main menu, through the
// corridor and its levels, with real keys, as the shared scenarios play them.
#include "board_view.h"
#include "harness.h"
#include "scenarios.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <vector>

using namespace e2e;

namespace {

// Row and column of each marker down the corridor, every second row of column 4; the exit at {15,
// 0} is checked apart from them.
const Cell CORRIDOR_MARKERS[8] = {{1, 4}, {3, 4},  {5, 4},  {7, 4},
                                  {9, 4}, {11, 4}, {13, 4}, {15, 4}};

// The corridor, every marker red but the one the figure stands on, the exit red.
bool showsCorridorWithFigureAt(const Picture& picture, Cell figure) {
    if (!showsFigure(picture, figure) || !showsMarker(picture, {15, 0})) {
        return false;
    }
    for (Cell marker : CORRIDOR_MARKERS) {
        // The figure covers the marker it stands on, so that one cell cannot be asked to look red.
        bool here = marker.row == figure.row && marker.column == figure.column;
        if (!here && !showsMarker(picture, marker)) {
            return false;
        }
    }
    // One wall cell in full tells the corridor from another board that happens to have red in the
    // same places.
    return picture.all(cellArea({2, 3}), WALL);
}

// Row 0 across `columns` cells, where the caption stands until a banner replaces it.
Rect topRow(int columns) {
    // Built on the 26-pixel cell, so it fits the boards drawn at full size only.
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
    // Every pixel must be one of the two colours: 20 columns make 520 × 26 = 13520, and text and
    // wall must add up to just that. The caption may use the same colours, which is why more than
    // 20 pixels must also differ from it.
    return text > 20 && text + wall == strip.width * strip.height && changed > 20;
}

// What tells each level's board from the corridor besides its figure, and its cells' size.
const std::function<bool(const Picture&)> LEVEL_MARKS[8] = {
    [](const Picture& p) {
        return showsMarker(p, {1, 5});
    },
    [](const Picture& p) {
        return showsMarker(p, {1, 20});
    },
    [](const Picture& p) {
        return showsMarker(p, {1, 29});
    },
    [](const Picture& p) {
        // Levels 4 and 5 both have a marker at {29, 30}; cell {1, 10} tells them apart, wall here
        // and white in level 5.
        return showsMarker(p, {29, 30}) && p.all(cellArea({1, 10}), WALL);
    },
    [](const Picture& p) {
        return showsMarker(p, {29, 30}) && p.all(cellArea({1, 10}), WHITE);
    },
    [](const Picture& p) {
        // Levels 6 and 7 are told apart by the marker at {24, 15}, absent here and present in
        // level 7.
        return p.all(cellArea({29, 30}), WALL) && !showsMarker(p, {24, 15});
    },
    [](const Picture& p) {
        return showsMarker(p, {24, 15});
    },
    [](const Picture& p) {
        // This board is drawn at half size, so the cell size has to be passed: row 61 starts at
        // pixel 61 × 13 = 793.
        return showsMarker(p, {61, 1}, 13);
    },
};
// Indexed like LEVEL_MARKS, by the level's number less one; the two tables have to stay in step.
constexpr int LEVEL_CELL_PIXELS[8] = {26, 26, 26, 26, 26, 26, 26, 13};

void expectValues(const ScenarioStep& step, std::size_t count) {
    // A failed ASSERT leaves only this helper. Callers therefore wrap it in
    // ASSERT_NO_FATAL_FAILURE, without which they would go on to read values that are not there.
    ASSERT_EQ(step.values.size(), count) << "the state on line " << step.line;
}

// Plays the shared scenario `name` from the figure at `at`, which it moves along.
void play(Session& session, const std::string& name, Cell* at) {
    // These outlive a single step: `lands` keeps its cell through a menu step, which names none,
    // and the held variables carry a banner's start and pause over to the step that follows it.
    std::function<bool(const Picture&)> shown;
    Cell lands = *at;
    bool held = false;
    Clock::time_point heldFrom;
    Millis heldFor(0);
    for (const ScenarioStep& step : scenario(name)) {
        SCOPED_TRACE(testing::Message() << "the step on line " << step.line);
        const auto& v = step.values;
        Picture caption;
        Clock::time_point seen{};
        if (step.state == "corridor") {
            ASSERT_NO_FATAL_FAILURE(expectValues(step, 2));
            lands = {v[0], v[1]};
            shown = [lands](const Picture& p) { return showsCorridorWithFigureAt(p, lands); };
        } else if (step.state == "level") {
            ASSERT_NO_FATAL_FAILURE(expectValues(step, 3));
            ASSERT_TRUE(v[0] >= 1 && v[0] <= 8);
            lands = {v[1], v[2]};
            const int level = v[0] - 1;
            shown = [lands, level](const Picture& p) {
                return showsFigure(p, lands, LEVEL_CELL_PIXELS[level]) && LEVEL_MARKS[level](p);
            };
        } else if (step.state == "banner") {
            ASSERT_NO_FATAL_FAILURE(expectValues(step, 4));
            const int columns = v[0];
            lands = {v[1], v[2]};
            // Taken before the step's keys are tapped, while the old caption still stands, so that
            // showsBanner has something to compare with.
            caption = session.grab(topRow(columns));
            // `caption` and `seen` are captured by reference and live for this step only; the next
            // step replaces `shown` before anything calls it. `seen` is set at each poll, so it
            // ends as the time of the picture that passed.
            shown = [&caption, &seen, columns, lands](const Picture& p) {
                seen = Clock::now();
                return showsBanner(p, columns, caption) && showsFigure(p, lands);
            };
        } else if (step.state == "menu") {
            ASSERT_NO_FATAL_FAILURE(expectValues(step, 1));
            const int left = v[0];
            shown = [left](const Picture& p) { return showsMenu(p, left); };
        } else {
            ASSERT_EQ(step.state, "walked") << "a state the campaign does not know";
            // An empty function makes walk check the last move like the others, by the figure's
            // next cell.
            shown = {};
        }

        std::vector<Key> moves;
        for (const std::string& key : step.keys) {
            Key move;
            if (moveOf(key, &move)) {
                moves.push_back(move);
            }
        }
        // Only a step made up wholly of moves is walked, with a wait after each. Other keys are
        // tapped in a row and the state is awaited once; a step without keys just waits for its
        // state.
        if (!step.keys.empty() && moves.size() == step.keys.size()) {
            ASSERT_EQ(walk(session, at, moves, shown), "");
        } else {
            ASSERT_TRUE(shown) << "keys that are not moves, and no state to wait for";
            for (const std::string& key : step.keys) {
                session.tap(keysymOf(key));
            }
            ASSERT_TRUE(waitForPicture(session, shown));
        }
        // walk has set `at` to the cell next to the last one, but the new screen may put the
        // figure elsewhere, so the scenario's own cell replaces it.
        if (step.state != "walked") {
            *at = lands;
        }
        // Checked one step late: this step's state has just shown, so the time since the banner
        // was seen is how long it stayed.
        if (held) {
            EXPECT_GE(Clock::now() - heldFrom, heldFor) << "the banner was not held for its pause";
        }
        held = step.state == "banner";
        heldFrom = seen;
        // The banner's fourth value is its pause in milliseconds.
        heldFor = Millis(held ? v[3] : 0);
    }
}

TEST(Campaign, FromTheMenuTheFirstLevelIsWonAndTheCorridorComesBackWithTheFigureOnItsMarker) {
    Session session;
    ASSERT_NE(session.window, NO_WINDOW);
    ASSERT_TRUE(waitForPicture(session, [](const Picture& p) { return showsMenu(p, 500); }));
    Cell at = {0, 0};
    // `at` is handed from one scenario to the next, so each must start where the one before left
    // the figure.
    ASSERT_NO_FATAL_FAILURE(play(session, "corridor", &at));
    ASSERT_NO_FATAL_FAILURE(play(session, "level 1 won", &at));

    session.tap(XK_Escape);
    EXPECT_TRUE(waitForPicture(session, [](const Picture& p) { return showsMenu(p, 500); }))
        << "Esc in the corridor did not return to the menu";
}

TEST(Campaign, EveryLevelLeftWithF11LeadsToCompliteAndBackToTheMenu) {
    GameOptions options;
    options.ini = "[Settings]\nlanguage=1\n";
    Session session(options);
    ASSERT_NE(session.window, NO_WINDOW);
    // With language=1 in the settings the menu's box stands in the column at 1000, not at 500.
    ASSERT_TRUE(waitForPicture(session, [](const Picture& p) { return showsMenu(p, 1000); }));
    Cell at = {0, 0};
    ASSERT_NO_FATAL_FAILURE(play(session, "corridor", &at));
    ASSERT_NO_FATAL_FAILURE(play(session, "level 1 left", &at));
    ASSERT_NO_FATAL_FAILURE(play(session, "later levels left", &at));
}

} // namespace
