// The Windows edition under wine on a virtual X server with a window manager: the window and the
// first run's settings file. The menu's keys, the campaign, the settings screen and random mazes
// are the Linux edition's own tests, run here as well.
#include "board_view.h"
#include "harness.h"
#include "wine.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace e2e;

// A new settings file has Windows' own line ends, as Windows' editors expect.
const char FRESH_FILE[] = "[Settings]\r\nlanguage=0\r\nrandom map=0\r\nbgm=0\r\n";

TEST(WindowsEdition, FirstRunOpensTheWindowAndWritesTheSettingsFileExactly) {
    Session session;
    ASSERT_NE(session.window, NO_WINDOW);
    EXPECT_EQ(windowTitle(session.x(), session.window), "warrens");
    const Rect geometry = windowGeometry(session.x(), session.window);
    EXPECT_EQ(geometry.width, 1400);
    EXPECT_EQ(geometry.height, 820);
    ASSERT_TRUE(waitForBox(session, 500, 1));
    EXPECT_EQ(session.game.readFile("warrens.ini"), FRESH_FILE);
}

// Wine tells the window manager which functions the window offers, from its styles: moving and
// minimising, never resizing or maximising. Wine 8 offers the close function for every window
// that takes input, whatever its styles, class or system menu; the game ignores it.
TEST(WindowsEdition, TheWindowOffersMovingAndMinimisingButNoResizingOrMaximising) {
    Session session;
    ASSERT_NE(session.window, NO_WINDOW);
    constexpr unsigned long FUNCTIONS = 1, DECORATIONS = 2;
    constexpr unsigned long ALL = 1, RESIZE = 2, MOVE = 4, MINIMIZE = 8, MAXIMIZE = 16;
    constexpr unsigned long RESIZE_HANDLES = 4, MINIMIZE_BOX = 32, MAXIMIZE_BOX = 64;
    std::optional<std::vector<unsigned long>> hints;
    ASSERT_TRUE(waitUntil([&] {
        hints = motifHints(session.x(), session.window);
        return hints.has_value() && hints->size() == 5;
    })) << "no Motif hints on the window";
    const unsigned long flags = (*hints)[0], functions = (*hints)[1], decorations = (*hints)[2];
    ASSERT_EQ(flags & (FUNCTIONS | DECORATIONS), FUNCTIONS | DECORATIONS);
    EXPECT_EQ(functions & (ALL | MOVE | MINIMIZE), MOVE | MINIMIZE) << std::hex << functions;
    EXPECT_EQ(functions & (RESIZE | MAXIMIZE), 0u) << std::hex << functions;
    EXPECT_NE(decorations & MINIMIZE_BOX, 0u) << std::hex << decorations;
    EXPECT_EQ(decorations & (RESIZE_HANDLES | MAXIMIZE_BOX), 0u) << std::hex << decorations;
}

// The program carries the Kai face, cut down to its texts, for a system without a Chinese face:
// there its Chinese menu looks as it does with the face installed. Wine rasterises the carried
// copy a few pixels differently, never a glyph as a box.
TEST(WindowsEdition, WithoutAChineseFaceTheChineseMenuShowsItsTextsInTheCarriedFace) {
    GameOptions options;
    options.ini = "[Settings]\r\nlanguage=0\r\nrandom map=0\r\nbgm=0\r\n";
    const auto menu = [&]() -> std::optional<Picture> {
        Session session(options);
        if (session.window == NO_WINDOW || !waitForBox(session, 500, 1)) {
            return std::nullopt;
        }
        return session.grab();
    };
    const std::optional<Picture> withFace = menu();
    ASSERT_TRUE(withFace.has_value());
    options.environment = wineEnvironmentWithoutChinese();
    const std::optional<Picture> withoutFace = menu();
    ASSERT_TRUE(withoutFace.has_value()) << "no menu without a Chinese face";
    // The title line, then the four lines of 60-pixel text.
    const Rect lines[] = {{0, 0, 900, 30},
                          {50, 50, 450, 60},
                          {50, 150, 450, 60},
                          {50, 250, 450, 60},
                          {50, 350, 450, 60}};
    const auto text = [](Color c) { return c != WHITE; };
    for (const Rect& line : lines) {
        const int installed = countIf(*withFace, line, text);
        const int carried = countIf(*withoutFace, line, text);
        EXPECT_GT(installed, 500) << "line at y " << line.y;
        EXPECT_NEAR(carried, installed, installed / 50) << "line at y " << line.y;
    }
}

// The processor time process `pid` has used, in seconds.
double processorSeconds(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat{std::istreambuf_iterator<char>(in), {}};
    // Fields 14 and 15, user and system time, counted after the command's closing parenthesis.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    unsigned long long ticks = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        ticks += number >= 14 ? std::stoull(field) : 0;
    }
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Not a test but a measurement, run by hand:
//   build/tests/e2e/windows_e2e_tests --gtest_also_run_disabled_tests --gtest_filter='*Backlog*'
// 20 000 taps of H wait for the stopped game on the settings screen's map-size row; once it
// runs again, the time until it shows the S typed after them, and the processor time of the
// game and of the wine server meanwhile.
TEST(WindowsEdition, DISABLED_BenchmarkAKeyBacklogOnTheSettingsScreen) {
    Session session;
    ASSERT_TRUE(waitForBox(session, 500, 1));
    for (int row : {2, 3}) {
        session.tap(XK_s);
        ASSERT_TRUE(waitForBox(session, 500, row));
    }
    session.tap(XK_h);
    ASSERT_TRUE(waitForBox(session, 1000, 1));
    session.tap(XK_s);
    ASSERT_TRUE(waitForBox(session, 1000, 2));
    constexpr int TAPS = 20000;
    session.game.sendSignal(SIGSTOP);
    for (int tap = 0; tap < TAPS; ++tap) {
        session.tap(XK_h);
    }
    session.tap(XK_s);
    const int server = wineServerProcess();
    const double game = processorSeconds(session.game.pid());
    const double wine = processorSeconds(server);
    const auto start = Clock::now();
    session.game.sendSignal(SIGCONT);
    const bool done = waitUntil(
        [&] {
            return boxOnlyAt(session.grab(Rect{1000, 70, 21, 221}), 1000, 3);
        },
        Millis(120000));
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    ASSERT_TRUE(done) << "the backlog was not worked off in 2 minutes";
    std::printf("%d taps worked off in %.2f s; processor time: game %.2f s, wine server %.2f s\n",
                TAPS, took, processorSeconds(session.game.pid()) - game,
                processorSeconds(server) - wine);
}
