/*
 * Drives the settings screen with scripted keys and checks three results of a change together: the
 * global value, the line in the settings file and the redrawn screen. A step's check runs when the
 * script reaches that step, before its own taps act, so it sees what the earlier steps did. That
 * is why the expectation for one key stands in the step after it, and the last one in the Esc
 * step. The expected screens are built from the same globals the screen draws from, so these must
 * hold the wanted values when wholeScreen is called.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "shell/look.h"
#include "shell/settings.h"
#include "shell/settings_screen.h"
#include "shell/texts.h"
#include "tests/support/fresh_folder.h"
#include "tests/support/scripted_platform.h"

namespace {

// Each test runs in a fresh directory, where the screen writes its settings file.
class SettingsScreen : public InFreshFolder {
  protected:
    // The base class goes first, so that the folder is in place before anything else is set up.
    void SetUp() override {
        InFreshFolder::SetUp();
        resetScriptedPlatform();
        languageIndex = mapSizeIndex = bgmOn = 0;
    }
    void TearDown() override {
        InFreshFolder::TearDown();
        // The three settings are globals that outlive a test, so they are put back to 0 for the
        // tests that follow.
        languageIndex = mapSizeIndex = bgmOn = 0;
    }
};

// The value written for `key`, or -1 when the file has no such line.
int savedValue(const std::string& key) {
    // Sections are ignored, and the line has to be the key, "=" and one character. For "bgm" that
    // is 3 + 2 = 5 characters, so "bgm=1" gives 1, while "bgm = 1" or "bgm=10" is passed over. A
    // CR left by Windows line ends is dropped first, or the length would not match.
    std::istringstream lines(readSettingsFile());
    for (std::string line; std::getline(lines, line);) {
        if (line.ends_with('\r')) {
            line.pop_back();
        }
        if (line.starts_with(key + "=") && line.size() == key.size() + 2) {
            return line.back() - '0';
        }
    }
    return -1;
}

std::string drawTextLine(int x, int y, int language, int id) {
    // The table holds one language's texts after the other's, so an id is offset by whole blocks
    // of TEXTS_PER_LANGUAGE.
    return "drawText(" + std::to_string(x) + "," + std::to_string(y) + "," +
           narrowUtf8(toWide(TextTable[language * TEXTS_PER_LANGUAGE + id])) + ")";
}

std::string boxLine(int row) {
    // Row 2 gives fillRect(1000,170,1020,190). The column is the same in both languages, unlike
    // the main menu's.
    return "fillRect(1000," + std::to_string(row * 100 - 30) + ",1020," +
           std::to_string(row * 100 - 10) + ")";
}

// The kit calls of a whole settings screen in `language` with the box at `row`.
std::vector<std::string> wholeScreen(int language, int row) {
    // The list has 17 entries, the count the tests pass to lastCalls. The labels follow the
    // language argument, but the three values come from the globals: with mapSizeIndex 5 the size
    // text is TEXT_MAP_SIZE_VALUE + 5.
    return {"setTextBackColor(FFFFFF)",
            "setFillColor(FFFFFF)",
            "setLineColor(FFFFFF)",
            "fillRect(0,0,1399,819)",
            "setTextColor(000000)",
            "setTextStyle(30,0,楷体)",
            drawTextLine(0, 0, language, TEXT_TITLE),
            "setTextStyle(60,0,楷体)",
            "setTextColor(FF901E)",
            drawTextLine(50, 50, language, TEXT_LANGUAGE),
            drawTextLine(550, 50, language, TEXT_LANGUAGE_VALUE + languageIndex),
            drawTextLine(50, 150, language, TEXT_MAP_SIZE),
            drawTextLine(550, 150, language, TEXT_MAP_SIZE_VALUE + mapSizeIndex),
            drawTextLine(50, 250, language, TEXT_BGM),
            drawTextLine(550, 250, language, TEXT_BGM_VALUE + bgmOn),
            "setFillColor(FF901E)",
            boxLine(row)};
}

// The last `count` kit calls.
std::vector<std::string> lastCalls(std::size_t count) {
    const auto& log = kitLog();
    return {log.end() - static_cast<long>(std::min(count, log.size())), log.end()};
}

TEST_F(SettingsScreen, DrawsTheSixTextsWithTheBoxInOneColumnInBothLanguages) {
    const struct {
        int language, size, bgm, row;
    } cases[] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 5, 1, 2}, {1, 3, 1, 3}, {0, 2, 0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << c.language << " row " << c.row);
        resetScriptedPlatform();
        languageIndex = c.language;
        mapSizeIndex = c.size;
        bgmOn = c.bgm;
        drawSettingsScreen(c.row);
        EXPECT_EQ(kitLog(), wholeScreen(c.language, c.row));
        // The box on the picture itself, and nothing of it on the other rows.
        for (int row = 1; row <= 3; ++row) {
            // The point is the middle of the row's box: for row 1, (1010,80) within 1000 to 1020
            // and 70 to 90.
            EXPECT_EQ(canvasPixel(1010, row * 100 - 20),
                      row == c.row ? COLOR_MENU : COLOR_BACKGROUND);
        }
    }
}

TEST_F(SettingsScreen, LanguageTogglesSavesAndRedrawsTheWholeScreenInTheNewLanguage) {
    auto expectLanguage = [](int language) {
        EXPECT_EQ(languageIndex, language);
        EXPECT_EQ(savedValue("language"), language);
        EXPECT_EQ(lastCalls(17), wholeScreen(language, 1));
        // Emptying the log here lets the test see after the run that Esc drew nothing more.
        clearKitLog();
    };
    scriptKeys({{.taps = {KEY_H}},
                {.taps = {KEY_H}, .check = [&] { expectLanguage(1); }},
                {.taps = {KEY_ESC}, .check = [&] { expectLanguage(0); }}});
    runSettings();
    EXPECT_TRUE(kitLog().empty()) << "nothing drawn after the last change";
    EXPECT_EQ(savedValue("random map"), -1) << "only the changed key is written";
}

TEST_F(SettingsScreen, SizeCyclesThroughAllSixAndBackSavingEachStep) {
    const int start = 3;
    mapSizeIndex = start;
    std::vector<ScriptStep> script = {{.taps = {KEY_S}}, {.taps = {KEY_H}}};
    // The script already holds one H, so five more and an Esc make six changes. From 3 the sizes
    // go 4, 5, 0, 1, 2 and back to 3.
    for (int tap = 1; tap <= 6; ++tap) {
        const int expected = (start + tap) % 6;
        // The expected value is captured by copy, because the check runs long after this pass of
        // the loop has ended.
        script.push_back({.taps = {tap < 6 ? KEY_H : KEY_ESC}, .check = [expected] {
                              EXPECT_EQ(mapSizeIndex, expected);
                              EXPECT_EQ(savedValue("random map"), expected);
                              EXPECT_EQ(lastCalls(17), wholeScreen(0, 2));
                          }});
    }
    scriptKeys(std::move(script));
    runSettings();
    EXPECT_EQ(mapSizeIndex, start);
    EXPECT_EQ(savedValue("language"), -1) << "only the changed key is written";

    // Back on the screen: the value last set, with the box on row 1.
    resetScriptedPlatform();
    // Only the platform was reset, so mapSizeIndex still holds the size set in the first run.
    scriptKeys({{.taps = {KEY_ESC}}});
    runSettings();
    EXPECT_EQ(kitLog(), wholeScreen(0, 1));
}

TEST_F(SettingsScreen, MusicStopsAndRestartsOnTheSpot) {
    bgmOn = 1;
    // This is the first of the two starts counted below; the second comes from switching the music
    // on again on row 3.
    startMusic();
    scriptKeys({{.taps = {KEY_DOWN}},
                {.taps = {KEY_S}},
                {.taps = {KEY_H}},
                {.taps = {KEY_H},
                 .check =
                     [] {
                         EXPECT_FALSE(musicPlaying());
                         EXPECT_EQ(savedValue("bgm"), 0);
                     }},
                {.taps = {KEY_ESC}, .check = [] {
                     EXPECT_TRUE(musicPlaying());
                     EXPECT_EQ(musicStarts(), 2) << "started again, from its beginning";
                     EXPECT_EQ(savedValue("bgm"), 1);
                     EXPECT_EQ(lastCalls(17), wholeScreen(0, 3));
                 }}});
    runSettings();
    EXPECT_EQ(bgmOn, 1);
}

TEST_F(SettingsScreen, BoxStaysOnTheFirstAndLastRowsWhenPushedPast) {
    const struct {
        std::vector<int> before;
        int push;
        int row;
    } cases[] = {
        {{}, KEY_W, 1}, {{}, KEY_UP, 1}, {{KEY_S, KEY_S}, KEY_S, 3}, {{KEY_S, KEY_S}, KEY_DOWN, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.push);
        resetScriptedPlatform();
        std::vector<ScriptStep> script;
        for (int key : c.before) {
            script.push_back({.taps = {key}});
        }
        // Clearing the log just before the push drops the entry and the earlier moves, so only the
        // four calls of the push remain.
        script.push_back({.taps = {c.push}, .check = clearKitLog});
        script.push_back({.taps = {KEY_ESC}, .check = [&] {
                              const std::vector<std::string> moved = {
                                  "setFillColor(FFFFFF)", boxLine(c.row), "setFillColor(FF901E)",
                                  boxLine(c.row)};
                              EXPECT_EQ(kitLog(), moved);
                          }});
        scriptKeys(std::move(script));
        runSettings();
    }
}

} // namespace
