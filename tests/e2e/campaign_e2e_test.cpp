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

// A failed ASSERT returns only from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
// stop as well.
void expectValues(const ScenarioStep& step, std::size_t count) {
    ASSERT_EQ(step.values.size(), count) << "the state on line " << step.line;
}

// Plays the shared scenario `name` from the figure at `at`, which it moves along.
void play(Session& session, const std::string& name, Cell* at) {
    // Each step first turns its state into the condition `shown`, then sends its keys and waits
    // for that condition. These variables outlive a step because a banner's pause can only be
    // judged once the next step's state has appeared.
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
        if (const Screen* board = findScreen(step.board)) {
            ASSERT_GE(v.size(), 2u) << "the state on line " << step.line;
            // The last two values are the figure's row and column, whatever precedes them: 7, 3, 4
            // lands at row 3, column 4.
            lands = {v[v.size() - 2], v[v.size() - 1]};
            shown = [board, lands](const Picture& p) { return showsBoard(p, *board, lands); };
        } else if (step.state == "banner") {
            ASSERT_NO_FATAL_FAILURE(expectValues(step, 4));
            const int columns = v[0];
            lands = {v[1], v[2]};
            // Grabbed before the keys are sent, while the old caption still stands, so the banner
            // can be told from it. The lambda holds `caption` and `seen` by reference; both live
            // until this step ends, and the next step replaces `shown` before using it.
            caption = session.grab(topRow(columns));
            shown = [&caption, &seen, columns, lands](const Picture& p) {
                // Overwritten at each poll, so once the wait succeeds it holds the time of the
                // picture that passed.
                seen = Clock::now();
                return showsBanner(p, columns, caption) && showsFigure(p, lands);
            };
        } else if (step.state == "menu") {
            ASSERT_NO_FATAL_FAILURE(expectValues(step, 1));
            const int left = v[0];
            shown = [left](const Picture& p) { return showsMenu(p, left); };
        } else {
            ASSERT_EQ(step.state, "walked") << "a state the campaign does not know";
            // With no condition set, walk checks the last move like the others, by the figure's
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
        // One key that is not a move sends the whole step to the other branch, where all keys are
        // tapped without waiting in between. A step without keys also goes there and just waits
        // for its state.
        if (!step.keys.empty() && moves.size() == step.keys.size()) {
            ASSERT_EQ(walk(session, at, moves, shown), "");
        } else {
            ASSERT_TRUE(shown) << "keys that are not moves, and no state to wait for";
            for (const std::string& key : step.keys) {
                session.tap(keysymOf(key));
            }
            ASSERT_TRUE(waitForPicture(session, shown));
        }
        // The state's own cell wins over the one walk counted, since a last move may lead to a
        // screen that puts the figure elsewhere. After plain walking, walk's count stands.
        if (step.state != "walked") {
            *at = lands;
        }
        // Runs one step late: with a pause of 1000, this step's state must have appeared at least
        // 1000 ms after the banner was seen. A banner that ends a scenario is not timed, as
        // nothing follows it within the call.
        if (held) {
            EXPECT_GE(Clock::now() - heldFrom, heldFor) << "the banner was not held for its pause";
        }
        held = step.state == "banner";
        heldFrom = seen;
        heldFor = Millis(held ? v[3] : 0);
    }
}

TEST(Campaign, FromTheMenuTheFirstLevelIsWonAndTheCorridorComesBackWithTheFigureOnItsMarker) {
    Session session;
    ASSERT_NE(session.window, NO_WINDOW);
    ASSERT_TRUE(waitForPicture(session, [](const Picture& p) { return showsMenu(p, 500); }));
    Cell at = {0, 0};
    ASSERT_NO_FATAL_FAILURE(play(session, "corridor", &at));
    // Continues in the same session and from the same `at`, so the order of the two scenarios
    // matters.
    ASSERT_NO_FATAL_FAILURE(play(session, "level 1 won", &at));

    session.tap(XK_Escape);
    EXPECT_TRUE(waitForPicture(session, [](const Picture& p) { return showsMenu(p, 500); }))
        << "Esc in the corridor did not return to the menu";
}

TEST(Campaign, EveryLevelLeftWithF11LeadsToCompliteAndBackToTheMenu) {
    GameOptions options;
    // With this setting the test waits for the menu's box at 1000, where the default options above
    // have it at 500.
    options.ini = "[Settings]\nlanguage=1\n";
    Session session(options);
    ASSERT_NE(session.window, NO_WINDOW);
    ASSERT_TRUE(waitForPicture(session, [](const Picture& p) { return showsMenu(p, 1000); }));
    Cell at = {0, 0};
    ASSERT_NO_FATAL_FAILURE(play(session, "corridor", &at));
    ASSERT_NO_FATAL_FAILURE(play(session, "level 1 left", &at));
    ASSERT_NO_FATAL_FAILURE(play(session, "later levels left", &at));
}

} // namespace
