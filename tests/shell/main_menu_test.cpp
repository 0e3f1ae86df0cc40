/*
 * Runs the main menu on scripted keys and compares the calls it makes with expected lists. A test
 * loads its steps with scriptKeys, calls runMainMenu, and then reads kitLog, keyLog or pixels of
 * the canvas. The script must be loaded before the run and must bring the menu itself an Esc, or
 * the run ends in ScriptExhausted. The logs and languageIndex are shared state, so the fixture
 * resets them before a test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/look.h"
#include "shell/main_menu.h"
#include "shell/settings.h"
#include "tests/support/scripted_platform.h"

namespace {

using Log = std::vector<std::string>;

class MainMenu : public testing::Test {
  protected:
    void SetUp() override {
        resetScriptedPlatform();
        // The texts and the box column depend on this global, and a test may have left it at 1.
        languageIndex = 0;
    }
};

// The calls after the menu's first composition.
Log afterEntry(const Log& log, size_t entryLength) {
    // The cut is held to the log's length, so a log shorter than the entry gives an empty list,
    // not an iterator past the end.
    return Log(log.begin() + static_cast<long>(std::min(entryLength, log.size())), log.end());
}

// The length of this list, 15, also tells other tests where the entry ends and the moves begin.
const Log CHINESE_ENTRY = {
    "setTextBackColor(FFFFFF)",
    "setFillColor(FFFFFF)",
    "setLineColor(FFFFFF)",
    "fillRect(0,0,1399,819)",
    "setTextColor(000000)",
    "setTextStyle(30,0,楷体)",
    "drawText(0,0,走迷宫v1.2.2  Kadu制作     WS/上下键切换，H键选中,Esc键退出)",
    "setTextStyle(60,0,楷体)",
    "setTextColor(FF901E)",
    "drawText(50,50,基础八关)",
    "drawText(50,150,随机地图)",
    "drawText(50,250,设置)",
    "drawText(50,350,敬请期待...)",
    "setFillColor(FF901E)",
    "fillRect(500,70,520,90)",
};

TEST_F(MainMenu, EntryComposesTheWholeScreenAndEscLeaves) {
    scriptKeys({{.taps = {KEY_ESC}}});
    runMainMenu();
    EXPECT_EQ(kitLog(), CHINESE_ENTRY);

    // The box spans x 500 to 520 and y 70 to 90: (510,80) is inside it, (500,70) on its outline
    // and (521,80) just right of it.
    EXPECT_EQ(canvasPixel(510, 80), COLOR_MENU);
    EXPECT_EQ(canvasPixel(500, 70), 0xFFFFFFu) << "the box is ringed in white";
    EXPECT_EQ(canvasPixel(521, 80), 0xFFFFFFu);
}

TEST_F(MainMenu, EnglishTextsAndBoxColumn) {
    languageIndex = 1;
    scriptKeys({{.taps = {KEY_ESC}}});
    runMainMenu();
    const Log& log = kitLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "drawText(50,350,please wait for update...)"),
              log.end());
    EXPECT_EQ(log.back(), "fillRect(1000,70,1020,90)");
}

struct MoveCase {
    const char* name;
    std::vector<std::vector<int>> passes;
    // A move leaves four entries even when the row stays the same, because the box is erased and
    // drawn again.
    Log boxes; // the box drawing after entry, as fill colour and rectangle pairs
};

const char* const ERASE = "setFillColor(FFFFFF)";
const char* const DRAW = "setFillColor(FF901E)";
const char* const ROW_1 = "fillRect(500,70,520,90)";
const char* const ROW_2 = "fillRect(500,170,520,190)";
const char* const ROW_3 = "fillRect(500,270,520,290)";

// Within a pass W acts before S, so from row 2 the box goes to row 1 and back. W and Up together
// act once per pass: from row 3, W reaches row 2 and the Up still waiting reaches row 1 in the
// next pass.
const MoveCase MOVE_CASES[] = {
    {"down", {{KEY_S}}, {ERASE, ROW_1, DRAW, ROW_2}},
    {"down arrow", {{KEY_DOWN}}, {ERASE, ROW_1, DRAW, ROW_2}},
    {"up on row 1 stays", {{KEY_W}}, {ERASE, ROW_1, DRAW, ROW_1}},
    {"up arrow on row 1 stays", {{KEY_UP}}, {ERASE, ROW_1, DRAW, ROW_1}},
    {"down past row 3 stays",
     {{KEY_S}, {KEY_S}, {KEY_DOWN}},
     {ERASE, ROW_1, DRAW, ROW_2, ERASE, ROW_2, DRAW, ROW_3, ERASE, ROW_3, DRAW, ROW_3}},
    {"up then down in one pass",
     {{KEY_S}, {KEY_W, KEY_S}},
     {ERASE, ROW_1, DRAW, ROW_2, ERASE, ROW_2, DRAW, ROW_1, ERASE, ROW_1, DRAW, ROW_2}},
    {"W and Up together move two rows over two passes",
     {{KEY_S}, {KEY_S}, {KEY_W, KEY_UP}},
     {ERASE, ROW_1, DRAW, ROW_2, ERASE, ROW_2, DRAW, ROW_3, ERASE, ROW_3, DRAW, ROW_2, ERASE, ROW_2,
      DRAW, ROW_1}},
};

TEST_F(MainMenu, BoxMovesOneRowPerKeyAndStaysWithinRows) {
    for (const MoveCase& c : MOVE_CASES) {
        SCOPED_TRACE(c.name);
        resetScriptedPlatform();
        std::vector<ScriptStep> steps;
        for (const auto& taps : c.passes) {
            steps.push_back({.taps = taps});
        }
        steps.push_back({.taps = {KEY_ESC}});
        scriptKeys(std::move(steps));
        runMainMenu();
        EXPECT_EQ(afterEntry(kitLog(), CHINESE_ENTRY.size()), c.boxes);
    }
}

TEST_F(MainMenu, ArrowIsNotQueriedWhenItsLetterWasTapped) {
    scriptKeys({{.taps = {KEY_S, KEY_DOWN}}, {.taps = {KEY_ESC}}});
    runMainMenu();
    // The pass that takes S leaves Down for the next pass, which moves on to row 3.
    const Log& keys = keyLog();
    // The mark "!" is on a query that found its tap. H follows the S that hit, so Down was not
    // asked in that pass; five entries on, S is asked again without a hit and then Down hits.
    auto s = std::find(keys.begin(), keys.end(), std::to_string(KEY_S) + "!");
    ASSERT_NE(s, keys.end());
    EXPECT_EQ(*(s + 1), std::to_string(KEY_H));
    EXPECT_EQ(*(s + 5), std::to_string(KEY_S));
    EXPECT_EQ(*(s + 6), std::to_string(KEY_DOWN) + "!");
    EXPECT_EQ(kitLog().back(), ROW_3);
}

TEST_F(MainMenu, TheFourthLineCannotBeSelected) {
    scriptKeys({{.taps = {KEY_S}}, {.taps = {KEY_S}}, {.taps = {KEY_S}}, {.taps = {KEY_ESC}}});
    runMainMenu();
    const Log& log = kitLog();
    // A box on row 4 would start at y = 4 * 100 - 30 = 370.
    EXPECT_EQ(std::count(log.begin(), log.end(), "fillRect(500,370,520,390)"), 0);
    EXPECT_EQ(log.back(), ROW_3);
}

TEST_F(MainMenu, AScreenComesBackToTheWholeMenuOnItsRowAndKeepsItsEscToItself) {
    scriptRandom([] { return 0; });
    scriptKeys({{.taps = {KEY_S}}, {.taps = {KEY_H}}, {.taps = {KEY_ESC}}});
    // The random maze takes the one Esc, so the menu has to be stopped from outside.
    EXPECT_THROW(runMainMenu(), ScriptExhausted);
    const Log& log = kitLog();
    // The search runs backwards to find the last clearing of the window, which belongs to the
    // menu's redraw and not to its entry or the maze.
    auto redraw = std::find(log.rbegin(), log.rend(), "fillRect(0,0,1399,819)");
    ASSERT_NE(redraw, log.rend());
    // base() points one past the element found, so one step back includes the clearing call. The
    // three colour calls before it are left out, hence 15 - 3 = 12 entries.
    Log menu(redraw.base() - 1, log.end());
    ASSERT_EQ(menu.size(), CHINESE_ENTRY.size() - 3);
    EXPECT_EQ(menu.back(), ROW_2);
    EXPECT_NE(std::find(log.begin(), log.end(), "drawText(0,0,随机地图)"), log.end());
}

TEST_F(MainMenu, AnEscTappedDuringAScreensClosingPauseEndsTheMenuAfterItsRedraw) {
    // Always drawing 0 carves rows 1, 3 and 5 joined down column 1: the exit is four cells
    // down and four to the right.
    scriptRandom([] { return 0; });
    std::vector<ScriptStep> steps = {{.taps = {KEY_S}}, {.taps = {KEY_H}}};
    for (int key : {KEY_S, KEY_S, KEY_S, KEY_S, KEY_D, KEY_D, KEY_D, KEY_D}) {
        steps.push_back({.taps = {key}});
    }
    // This Esc arrives while the maze sleeps after its exit is reached. Had the menu missed it,
    // the script would run out and the run would throw.
    steps.push_back({.taps = {KEY_ESC}, .duringSleep = true});
    scriptKeys(std::move(steps));
    runMainMenu();
    const Log& log = kitLog();
    auto pause = std::find(log.begin(), log.end(), "sleepMs(1000)");
    ASSERT_NE(pause, log.end());
    EXPECT_EQ(Log(pause + 1, log.end()).back(), ROW_2) << "the menu was redrawn, then left";
}

} // namespace
