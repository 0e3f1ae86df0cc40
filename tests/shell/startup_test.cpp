// The program's own start-up and shutdown: shell/main.cpp is compiled into this test with its
// main renamed warrensMain, and run on the scripted platform in a directory of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/front_end.h"
#include "shell/settings.h"
#include "tests/support/fresh_folder.h"
#include "tests/support/scripted_platform.h"

int warrensMain();

namespace {

namespace fs = std::filesystem;
using Log = std::vector<std::string>;

class Startup : public InFreshFolder {
  protected:
    void SetUp() override {
        InFreshFolder::SetUp();
        resetScriptedPlatform();
        languageIndex = mapSizeIndex = bgmOn = -7;
    }
};

// Runs the program with the settings file `before` (none when null) and `keys` for the menu.
int runProgram(const char* before, std::vector<ScriptStep> keys) {
    if (before != nullptr) {
        writeSettingsFile(before);
    }
    scriptKeys(std::move(keys));
    return warrensMain();
}

// The values nextRandom gave, in order.
std::vector<std::string> randomDraws() {
    std::vector<std::string> draws;
    std::copy_if(kitLog().begin(), kitLog().end(), std::back_inserter(draws),
                 [](const std::string& line) { return line.starts_with("nextRandom()"); });
    return draws;
}

struct StartCase {
    const char* name;
    const char* before; // the settings file, none when null
    const char* music;  // the first call
    const char* title;  // the menu's title line, in the language read
    const char* box;    // the menu's selection box, in that language's column
    const char* after;  // the settings file at the end
};

// What a first run writes: the system's own line ends.
const std::string NEW_FILE = std::string("[Settings]") + NEW_FILE_LINE_END + "language=0" +
                             NEW_FILE_LINE_END + "random map=0" + NEW_FILE_LINE_END + "bgm=0" +
                             NEW_FILE_LINE_END;

const StartCase START_CASES[] = {
    {"no settings file", nullptr, "stopMusic()",
     "drawText(0,0,走迷宫v1.2.2  Kadu制作     WS/上下键切换，H键选中,Esc键退出)",
     "fillRect(500,70,520,90)", NEW_FILE.c_str()},
    {"music on, English", "[Settings]\nlanguage=1\nrandom map=4\nbgm=1\n", "startMusic()",
     "drawText(0,0,maze game v1.2.2 by Kadu  press W/S/UP/DOWN to change ,press H to choose,"
     "press Esc to exit )",
     "fillRect(1000,70,1020,90)", "[Settings]\nlanguage=1\nrandom map=4\nbgm=1\n"},
    {"music off, values out of range", "[Settings]\nlanguage=7\nrandom map=9\nbgm=0\n",
     "stopMusic()", "drawText(0,0,走迷宫v1.2.2  Kadu制作     WS/上下键切换，H键选中,Esc键退出)",
     "fillRect(500,70,520,90)", "[Settings]\nlanguage=0\nrandom map=0\nbgm=0\n"},
};

TEST_F(Startup, StartsInOrderRunsTheMenuAndClosesTheWindowOnEsc) {
    for (const StartCase& start : START_CASES) {
        SCOPED_TRACE(start.name);
        resetScriptedPlatform();
        fs::remove("warrens.ini");
        ASSERT_EQ(runProgram(start.before, {{.taps = {KEY_ESC}}}), 0);

        const Log& log = kitLog();
        ASSERT_GE(log.size(), 12u);
        EXPECT_EQ(Log(log.begin(), log.begin() + 4),
                  (Log{start.music, "openWindow(1400,820,2)",
                       "loadImageResource(IMAGE,MARIO,0,0,0)", "seedRandom()"}));
        // Then the menu's 15 calls, from clearing the window to its box, and the window closed.
        ASSERT_EQ(log.size(), 4u + 15u + 1u);
        EXPECT_EQ(Log(log.begin() + 4, log.begin() + 8),
                  (Log{"setTextBackColor(FFFFFF)", "setFillColor(FFFFFF)", "setLineColor(FFFFFF)",
                       "fillRect(0,0,1399,819)"}));
        EXPECT_EQ(log[10], start.title);
        EXPECT_EQ(log[18], start.box);
        EXPECT_EQ(log[19], "closeWindow()");
        // The music is left to run out with the process; the file holds what was read.
        EXPECT_EQ(musicStarts(), std::string(start.music) == "startMusic()" ? 1 : 0);
        EXPECT_EQ(musicPlaying(), musicStarts() == 1);
        EXPECT_EQ(readSettingsFile(), start.after);
    }
}

TEST_F(Startup, TheRandomSourceIsSeededFromTheSecondOfTheStart) {
    // Into a random maze and out, then out of the menu: the maze is carved from the seeded
    // source.
    auto drawsAtSecond = [](long long seconds) {
        resetScriptedPlatform();
        setCalendarSeconds(seconds);
        EXPECT_EQ(
            runProgram(
                nullptr,
                {{.taps = {KEY_S}}, {.taps = {KEY_H}}, {.taps = {KEY_ESC}}, {.taps = {KEY_ESC}}}),
            0);
        std::vector<std::string> draws = randomDraws();
        EXPECT_GT(draws.size(), 10u);
        return draws;
    };
    std::vector<std::string> first = drawsAtSecond(1'700'000'000);
    EXPECT_EQ(drawsAtSecond(1'700'000'000), first) << "the same second, the same maze";
    EXPECT_NE(drawsAtSecond(1'700'000'001), first) << "the next second, another maze";
}

} // namespace
