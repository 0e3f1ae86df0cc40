#include <gtest/gtest.h>

#include "play/campaign.h"
#include "play/maps.h"
#include "shell/player_sprite.h"
#include "tests/play/play_fixture.h"
#include "tests/support/scripted_platform.h"

namespace {

const std::string CORRIDOR = "the 8 easy levels";

// The walk along the corridor, one tap per step: to the first marker, from the marker of an odd
// level to the next (the turn at column 7), from an even one (the turn at column 1), and from
// the last marker to the exit.
const std::vector<int> TO_FIRST_MARKER = {KEY_D, KEY_D, KEY_D};
const std::vector<int> FROM_ODD_MARKER = {KEY_D,    KEY_D, KEY_D, KEY_S,
                                          KEY_DOWN, KEY_A, KEY_A, KEY_LEFT};
const std::vector<int> FROM_EVEN_MARKER = {KEY_A, KEY_A, KEY_A,     KEY_S,
                                           KEY_S, KEY_D, KEY_RIGHT, KEY_D};
const std::vector<int> TO_EXIT = {KEY_A, KEY_A, KEY_A, KEY_A};

void addTaps(std::vector<ScriptStep>& steps, const std::vector<int>& keys) {
    for (int key : keys) {
        steps.push_back({.taps = {key}});
    }
}

// Kit calls that tell the story of a visit: screens by their top-line texts, random draws,
// sprite loads and pauses.
std::vector<std::string> visitEvents() {
    std::vector<std::string> events;
    for (const std::string& call : kitLog()) {
        for (const char* prefix :
             {"drawText(0,0,", "nextRandom(", "loadImageResource(", "sleepMs("}) {
            if (call.starts_with(prefix)) {
                events.push_back(call);
            }
        }
    }
    return events;
}

TEST(Corridor, ComposesWallsEveryMarkerTheSpriteTheExitAndTheCaption) {
    resetPlay();
    drawCampaignMap(16, 8, {15, 4}, {15, 0});

    std::vector<std::string> expected = {"setTextBackColor(FFFFFF)", "setFillColor(FFFFFF)",
                                         "setLineColor(FFFFFF)",     "fillRect(0,0,1399,819)",
                                         "setFillColor(FFBB70)",     "setLineColor(FFBB70)"};
    EXPECT_EQ(std::vector<std::string>(kitLog().begin(), kitLog().begin() + 6), expected);
    constexpr int WALLS = 89;
    EXPECT_EQ(kitLog()[6], "fillRect(0,0,25,25)");
    EXPECT_EQ(kitLog()[6 + WALLS - 1], "fillRect(208,416,233,441)");
    expected.clear();
    for (int row = 1; row <= 15; row += 2) {
        for (const std::string& call : markerCalls({row, 4}, "C")) {
            expected.push_back(call);
        }
    }
    expected.push_back("putImage(104,390,26x26,CC0020)");
    for (const std::string& call : markerCalls({15, 0}, "E")) {
        expected.push_back(call);
    }
    for (const char* call : {"setTextColor(33302D)", "setTextBackColor(FFBB70)",
                             "drawText(0,0,the 8 easy levels)", "setTextBackColor(FFFFFF)"}) {
        expected.push_back(call);
    }
    EXPECT_EQ(kitLogFrom(6 + WALLS), expected);
}

TEST(Corridor, AMarkerStartsItsLevelOncePerVisitAndTheWalkGoesOnFromIt) {
    resetPlay();
    std::vector<ScriptStep> steps;
    addTaps(steps, TO_FIRST_MARKER);
    steps.push_back({.taps = {KEY_F11}});
    steps.push_back({.taps = {KEY_A}, .check = [] {
                         // Back on the corridor, standing on the first marker.
                         EXPECT_TRUE(cellIsAll({1, 4}, SPRITE_COLOR));
                         EXPECT_TRUE(cellIsAll({1, 1}, COLOR_BACKGROUND));
                         EXPECT_EQ(canvasPixel(4 * 26 + 1, 3 * 26 + 1),
                                   COLOR_MARKER); // the next marker
                     }});
    steps.push_back({.taps = {KEY_D}}); // onto the played marker again: nothing starts
    addTaps(steps, FROM_ODD_MARKER);
    steps.push_back({.taps = {KEY_F11}});
    steps.push_back({.taps = {KEY_ESC}});
    scriptKeys(std::move(steps));
    runCampaign();

    EXPECT_EQ(topLineTexts(), (std::vector<std::string>{CORRIDOR, "the 1 level,welcome!", CORRIDOR,
                                                        "the 2 level", CORRIDOR}));
    EXPECT_EQ(countCalls("sleepMs("), 0);
}

TEST(Corridor, EscTappedDuringALevelLeavesOnceTheLevelReturns) {
    resetPlay();
    std::vector<ScriptStep> steps;
    addTaps(steps, TO_FIRST_MARKER);
    steps.push_back({.taps = {KEY_ESC, KEY_F11}});
    scriptKeys(std::move(steps));
    runCampaign();

    EXPECT_EQ(topLineTexts(),
              (std::vector<std::string>{CORRIDOR, "the 1 level,welcome!", CORRIDOR}));
    // The level never asked for Esc; the first corridor pass after it did, and left.
    std::vector<std::string> keys = keyLog();
    auto f11 = std::find(keys.begin(), keys.end(), "122!");
    ASSERT_NE(f11, keys.end());
    EXPECT_EQ(std::find(keys.begin(), f11, "27!"), f11);
    EXPECT_EQ(std::vector<std::string>(f11 + 1, keys.end()),
              (std::vector<std::string>{"83", "40", "87", "38", "65", "37", "68", "39", "27!"}));
}

TEST(Corridor, ANewVisitStartsAtTheBeginningWithNoLevelPlayed) {
    resetPlay();
    scriptKeys({{.taps = {KEY_D}}, {.taps = {KEY_D}}, {.taps = {KEY_ESC}}});
    runCampaign();
    ASSERT_EQ(topLineTexts(), (std::vector<std::string>{CORRIDOR}));

    clearKitLog();
    scriptKeys({
        {.taps = {KEY_D}},
        {.taps = {KEY_D}},
        {.taps = {KEY_D}, .check = [] { EXPECT_EQ(topLineTexts().size(), 1u); }},
        {.taps = {KEY_F11}},
        {.taps = {KEY_ESC}},
    });
    runCampaign();
    EXPECT_EQ(findCall("putImage(26,26,26x26,CC0020)"), 151u); // composed with the player at (1, 1)
    EXPECT_EQ(topLineTexts(),
              (std::vector<std::string>{CORRIDOR, "the 1 level,welcome!", CORRIDOR}));
}

TEST(Corridor, EightLevelsLeftWithF11LeadToCompliteAndLevelEightRunsAtSmallCells) {
    resetPlay();
    // Level 6's exit at (7, 3) on the second try, level 7's at (27, 9) on the second, its
    // teleport destination (27, 3) at once; any further draw ends the test.
    const std::vector<int> randoms = {0, 1, 7, 3, 1, 5, 2, 9, 2, 3};
    scriptRandom([randoms, next = std::size_t{0}]() mutable {
        return next < randoms.size() ? randoms[next++] : throw ScriptExhausted{};
    });
    std::vector<ScriptStep> steps;
    addTaps(steps, TO_FIRST_MARKER);
    for (int level = 1; level <= LEVEL_COUNT; ++level) {
        steps.push_back({.taps = {KEY_F11}});
        if (level < LEVEL_COUNT) {
            addTaps(steps, level % 2 == 1 ? FROM_ODD_MARKER : FROM_EVEN_MARKER);
        }
    }
    addTaps(steps, TO_EXIT);
    scriptKeys(std::move(steps));
    runCampaign();

    const std::string corridor = "drawText(0,0," + CORRIDOR + ")";
    EXPECT_EQ(visitEvents(),
              (std::vector<std::string>{
                  corridor,
                  "drawText(0,0,the 1 level,welcome!)",
                  corridor,
                  "drawText(0,0,the 2 level)",
                  corridor,
                  "drawText(0,0,the 3 level)",
                  corridor,
                  "drawText(0,0,the 4 level)",
                  corridor,
                  "drawText(0,0,the 5 level,try to find some different)",
                  corridor,
                  "nextRandom()=0",
                  "nextRandom()=1",
                  "nextRandom()=7",
                  "nextRandom()=3",
                  "drawText(0,0,the 6 level,the exit is random,good luck!)",
                  corridor,
                  "nextRandom()=1",
                  "nextRandom()=5",
                  "nextRandom()=2",
                  "nextRandom()=9",
                  "nextRandom()=2",
                  "nextRandom()=3",
                  "drawText(0,0,the 7 level,transfer at point A,the exit is random,good luck!)",
                  corridor,
                  "loadImageResource(IMAGE,MARIO,13,13,1)",
                  "drawText(0,0,the 8 level,the map is very big,more difficult!)",
                  "loadImageResource(IMAGE,MARIO,26,26,1)",
                  corridor,
                  "drawText(0,0,COMPLITE!)",
                  "sleepMs(2000)",
              }));
    // The random exits were marked where they were drawn.
    EXPECT_LT(findCall("drawText(83,182,E)"), kitLog().size());
    EXPECT_LT(findCall("drawText(239,702,E)"), kitLog().size());
    // Level 8 ran at 13-pixel cells; the corridor after it is back at 26.
    std::size_t level8 = findCall("loadImageResource(IMAGE,MARIO,13,13,1)");
    EXPECT_LT(findCall("fillRect(0,0,636,805)", level8), kitLog().size());
    EXPECT_LT(findCall("putImage(611,13,13x13,CC0020)", level8), kitLog().size());
    std::size_t after = findCall("loadImageResource(IMAGE,MARIO,26,26,1)");
    EXPECT_LT(findCall("putImage(104,390,26x26,CC0020)", after), kitLog().size());
    EXPECT_EQ(cellSize, 26);
    EXPECT_EQ(playerSprite.width, 26);
    EXPECT_EQ(playerSprite.height, 26);
    // The banner spans the corridor's nine columns.
    EXPECT_LT(findCall("fillRect(0,0,233,25)", after), kitLog().size());
    EXPECT_EQ(virtualClockMs(), 2000);
}

} // namespace
