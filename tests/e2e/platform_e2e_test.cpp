// The real binary on a virtual X server: the window, the first screen, keys, signals and music.
#include "harness.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

using namespace e2e;

namespace {

constexpr Color MENU_BLUE = rgb(30, 144, 255);

// The menu's selection box at `row` for Chinese: x 500..520, y row*100-30 .. row*100-10,
// blue inside a one-pixel white ring.
Rect boxInside(int row) {
    return {501, row * 100 - 29, 19, 19};
}

// The column of the three box positions, ring included.
const Rect BOX_COLUMN = {500, 70, 21, 221};

bool boxOnlyAt(const Picture& picture, int row) {
    for (int r = 1; r <= 3; ++r) {
        const Rect ring = {500, r * 100 - 30, 21, 21};
        const Rect inside = boxInside(r);
        for (int y = ring.y; y < ring.y + ring.height; ++y) {
            for (int x = ring.x; x < ring.x + ring.width; ++x) {
                const bool in = x >= inside.x && x < inside.x + inside.width && y >= inside.y &&
                                y < inside.y + inside.height;
                const Color want = in && r == row ? MENU_BLUE : WHITE;
                if (picture.at(x, y) != want) {
                    return false;
                }
            }
        }
    }
    return true;
}

bool waitForBox(const Session& session, int row) {
    return waitUntil([&] { return boxOnlyAt(session.grab(BOX_COLUMN), row); });
}

int count(const Picture& picture, const Rect& area, Color color) {
    int found = 0;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            found += picture.at(x, y) == color;
        }
    }
    return found;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        result.push_back(line);
        start = end + 1;
    }
    return result;
}

} // namespace

TEST(Startup, WithoutDisplayExitsWithStatusOneAndOneLine) {
    GameRun game(nullptr);
    const auto status = game.waitExit(Millis(10000));
    ASSERT_TRUE(status.has_value()) << "still running without a display";
    EXPECT_TRUE(status->exited) << "ended by signal " << status->signal;
    EXPECT_EQ(status->code, 1);
    const std::string errors = game.standardError();
    const auto text = lines(errors);
    ASSERT_EQ(text.size(), 1u) << errors;
    EXPECT_GT(text[0].size(), 10u) << "too short to name the cause: " << errors;
}

TEST(Startup, WindowIsTitledWarrensAndHasTheDrawingAreaSize) {
    Session session;
    ASSERT_NE(session.window, NO_WINDOW);
    EXPECT_EQ(windowTitle(session.x(), session.window), "warrens");
    const Rect geometry = windowGeometry(session.x(), session.window);
    EXPECT_EQ(geometry.width, 1400);
    EXPECT_EQ(geometry.height, 820);
}

TEST(Startup, FirstRunShowsTheChineseMenuAndCreatesTheSettingsFile) {
    Session session;
    ASSERT_NE(session.window, NO_WINDOW);
    ASSERT_TRUE(waitForBox(session, 1));
    const Picture picture = session.grab();
    // Below the title nothing is drawn right of the English box column or below the fourth line.
    EXPECT_TRUE(picture.all({1021, 30, 379, 790}, WHITE));
    EXPECT_TRUE(picture.all({0, 450, 1400, 370}, WHITE));
    // The title in black along the top, the four lines in the menu's blue left of the box.
    EXPECT_GT(count(picture, {0, 0, 1400, 30}, BLACK), 200);
    EXPECT_GT(count(picture, {50, 50, 440, 360}, MENU_BLUE), 1000);

    const auto ini = session.game.readFile("warrens.ini");
    ASSERT_TRUE(ini.has_value()) << "warrens.ini not created";
    EXPECT_EQ(lines(*ini),
              (std::vector<std::string>{"[Settings]", "language=0", "random map=0", "bgm=0"}));
}

TEST(Keys, LettersAndArrowsMoveTheBoxAndEscEndsWithStatusZero) {
    Session session;
    ASSERT_NE(session.window, NO_WINDOW);
    ASSERT_TRUE(waitForBox(session, 1));
    const struct {
        const char* name;
        unsigned long key;
        int row;
    } steps[] = {{"S", XK_s, 2}, {"Down", XK_Down, 3}, {"W", XK_w, 2}, {"Up", XK_Up, 1}};
    for (const auto& step : steps) {
        session.tap(step.key);
        ASSERT_TRUE(waitForBox(session, step.row)) << step.name;
    }
    session.tap(XK_Escape);
    const auto status = session.game.waitExit();
    ASSERT_TRUE(status.has_value()) << "Esc did not end the program";
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
}

TEST(Keys, AnEnglishFileMovesTheBoxToItsColumnAndEscLeavesTheFileAsItWas) {
    const std::string ini = "; mine\r\n[Settings]\r\nlanguage = 1\r\nrandom map=2\r\nbgm=0\r\n";
    GameOptions options;
    options.ini = ini;
    Session session(options);
    ASSERT_NE(session.window, NO_WINDOW);
    ASSERT_TRUE(session.waitFor({1001, 71, 19, 19}, MENU_BLUE));
    session.tap(XK_s);
    ASSERT_TRUE(session.waitFor({1001, 171, 19, 19}, MENU_BLUE));
    EXPECT_TRUE(session.grab().all({1001, 71, 19, 19}, WHITE)) << "the box left row 1";
    session.tap(XK_Escape);
    const auto status = session.game.waitExit();
    ASSERT_TRUE(status.has_value()) << "Esc did not end the program";
    EXPECT_TRUE(status->exited && status->code == 0);
    EXPECT_EQ(session.game.readFile("warrens.ini"), ini);
}

TEST(Keys, AHeldKeyRepeats) {
    Session session;
    ASSERT_NE(session.window, NO_WINDOW);
    ASSERT_TRUE(waitForBox(session, 1));
    pressKey(session.x(), XK_s);
    const bool reachedLastRow = waitForBox(session, 3);
    releaseKey(session.x(), XK_s);
    EXPECT_TRUE(reachedLastRow) << "one press of S without its repeats moves one row only";
}

TEST(Keys, TypingIntoAnotherWindowDoesNothing) {
    Session session;
    ASSERT_NE(session.window, NO_WINDOW);
    ASSERT_TRUE(waitForBox(session, 1));
    const Window other = createFocusThief(session.x());
    ASSERT_EQ(focusedWindow(session.x()), other);
    session.tap(XK_s);
    session.tap(XK_s);
    focusWindow(session.x(), session.window);
    // Had the two taps counted, the box would already be on row 3 and stay there.
    session.tap(XK_s);
    EXPECT_TRUE(waitForBox(session, 2));
    session.tap(XK_w);
    EXPECT_TRUE(waitForBox(session, 1));
}

TEST(Ending, SigtermEndsTheProgram) {
    Session session;
    ASSERT_NE(session.window, NO_WINDOW);
    ASSERT_TRUE(waitForBox(session, 1));
    session.game.sendSignal(SIGTERM);
    EXPECT_TRUE(session.game.waitExit(Millis(3000)).has_value());
}

TEST(Ending, InterruptAndCloseRequestAreIgnored) {
    const struct {
        const char* name;
        std::function<void(Session&)> disturb;
    } cases[] = {
        {"SIGINT", [](Session& s) { s.game.sendSignal(SIGINT); }},
        {"WM_DELETE_WINDOW", [](Session& s) { sendCloseRequest(s.x(), s.window); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        ASSERT_NE(session.window, NO_WINDOW);
        ASSERT_TRUE(waitForBox(session, 1));
        c.disturb(session);
        // The game still answers afterwards, so it has handled what came before the key.
        session.tap(XK_s);
        EXPECT_TRUE(waitForBox(session, 2));
        EXPECT_TRUE(session.game.running());
        EXPECT_TRUE(windowExists(session.x(), session.window));
        session.tap(XK_Escape);
        const auto status = session.game.waitExit();
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(status->exited && status->code == 0);
    }
}

TEST(Music, OnInTheSettingsFileWritesNonSilentSamples) {
    GameOptions options;
    options.ini = "[Settings]\nbgm=1\n";
    options.audioDriver = "disk";
    Session session(options);
    ASSERT_NE(session.window, NO_WINDOW);
    // Half a second of 16-bit stereo at 44.1 kHz, of which some samples are far from zero.
    const std::size_t wanted = 44100 * 4 / 2;
    std::size_t loud = 0;
    std::size_t size = 0;
    waitUntil(
        [&] {
            std::ifstream in(session.game.audioFile(), std::ios::binary);
            std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
            size = bytes.size();
            loud = 0;
            for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
                std::int16_t sample;
                std::memcpy(&sample, &bytes[i], 2);
                loud += sample > 1000 || sample < -1000;
            }
            return size >= wanted && loud > 100;
        },
        Millis(8000), Millis(50));
    EXPECT_GE(size, wanted) << "the audio device received too little";
    EXPECT_GT(loud, 100u) << "only silence was played";
}
