// The game window on the real platform: opening it or failing to, presenting the canvas from
// the game's own polls and pauses, and what the window ignores.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/services.h"
#include "tests/platform/linux/sdl_test_support.h"

namespace {

constexpr Color BLACK = 0x000000;
constexpr Color WHITE = 0xFFFFFF;
constexpr Color RED = 0x0000FF;
constexpr Color GREEN = 0x00FF00;
constexpr Color BLUE = 0xFF0000;
constexpr Color MAGENTA = 0xFF00FF;

// What the window shows at (x, y), packed like the kit's colours.
Color shownAt(int x, int y) {
    SDL_Surface* surface = SDL_GetWindowSurface(gameWindow());
    Uint32 pixel = 0;
    std::memcpy(&pixel,
                static_cast<const Uint8*>(surface->pixels) + y * surface->pitch +
                    x * surface->format->BytesPerPixel,
                surface->format->BytesPerPixel);
    Uint8 red = 0, green = 0, blue = 0;
    SDL_GetRGB(pixel, surface->format, &red, &green, &blue);
    return Color{red} | Color{green} << 8 | Color{blue} << 16;
}

// Paints straight into the window behind the kit's back, to see what the kit sends again.
void paintWindow(int x, int y, Color color) {
    SDL_Surface* surface = SDL_GetWindowSurface(gameWindow());
    const SDL_Rect spot{x, y, 1, 1};
    SDL_FillRect(surface, &spot,
                 SDL_MapRGB(surface->format, color & 0xFF, color >> 8 & 0xFF, color >> 16));
}

void fillCanvas(Color ring, Color inside, int left, int top, int right, int bottom) {
    setLineColor(ring);
    setFillColor(inside);
    fillRect(left, top, right, bottom);
}

class Window : public testing::Test {
  protected:
    static void SetUpTestSuite() { openDummyWindow(); }
    static void TearDownTestSuite() { closeWindow(); }
    void SetUp() override {
        ASSERT_TRUE(windowIsOpen());
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        fillCanvas(WHITE, BLUE, 0, 0, 1399, 819);
        sleepMs(0);
        ASSERT_EQ(shownAt(700, 400), BLUE);
    }
};

TEST_F(Window, IsTitledWithTheProgramsNameAndHasTheFixedSize) {
    EXPECT_STREQ(SDL_GetWindowTitle(gameWindow()), "sdl_platform_tests");
    int width = 0, height = 0;
    SDL_GetWindowSize(gameWindow(), &width, &height);
    EXPECT_EQ(width, 1400);
    EXPECT_EQ(height, 820);
    Uint32 flags = SDL_GetWindowFlags(gameWindow());
    EXPECT_TRUE(flags & SDL_WINDOW_SHOWN);
    EXPECT_FALSE(flags & SDL_WINDOW_RESIZABLE);
}

TEST_F(Window, APauseShowsWhatWasDrawnAndOnlyThatIsSentAgain) {
    paintWindow(1000, 500, MAGENTA);
    fillCanvas(RED, RED, 10, 10, 20, 20);
    sleepMs(1);
    EXPECT_EQ(shownAt(10, 10), RED);
    EXPECT_EQ(shownAt(20, 20), RED);
    EXPECT_EQ(shownAt(21, 21), BLUE);
    EXPECT_EQ(shownAt(1000, 500), MAGENTA);
}

TEST_F(Window, APollingLoopShowsWhatWasDrawnBeforeItSleeps) {
    std::atomic<Color> seenWhileAsleep{BLACK};
    std::jthread watcher;
    // A pass that draws right after the kit fetched events, then an idle pass: the second
    // one sleeps until the watcher's event, having shown the drawing first.
    keyTapped(KEY_W);
    fillCanvas(GREEN, GREEN, 100, 100, 200, 200);
    watcher = std::jthread([&seenWhileAsleep] {
        std::this_thread::sleep_for(150ms);
        seenWhileAsleep = shownAt(150, 150);
        SDL_Event event = nudge();
        SDL_PushEvent(&event);
    });
    keyTapped(KEY_W);
    keyTapped(KEY_W);
    watcher.join();
    EXPECT_EQ(seenWhileAsleep.load(), GREEN);
}

TEST_F(Window, AnExposedWindowGetsItsWholePictureBack) {
    paintWindow(1000, 500, MAGENTA);
    paintWindow(0, 0, MAGENTA);
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    exposed.window.windowID = SDL_GetWindowID(gameWindow());
    SDL_PushEvent(&exposed);
    sleepMs(1);
    EXPECT_EQ(shownAt(1000, 500), BLUE);
    EXPECT_EQ(shownAt(0, 0), WHITE);
}

TEST_F(Window, AWindowResizedFromOutsideShowsTheCanvasClippedOrOnBlack) {
    struct Case {
        int width, height;
    };
    for (Case size : {Case{700, 400}, Case{1600, 900}, Case{1400, 820}}) {
        SDL_SetWindowSize(gameWindow(), size.width, size.height);
        // The game does not redraw: the kit sends the picture it holds.
        sleepMs(1);
        SDL_Surface* surface = SDL_GetWindowSurface(gameWindow());
        ASSERT_EQ(surface->w, size.width);
        ASSERT_EQ(surface->h, size.height);
        EXPECT_EQ(shownAt(0, 0), WHITE) << size.width;
        EXPECT_EQ(shownAt(size.width / 2, size.height / 2), BLUE) << size.width;
        if (size.width > 1400) {
            EXPECT_EQ(shownAt(1500, 100), BLACK);
            EXPECT_EQ(shownAt(100, 850), BLACK);
            EXPECT_EQ(shownAt(1399, 819), WHITE);
        }
    }
}

TEST_F(Window, CloseRequestsAndQuitEventsAreIgnored) {
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(gameWindow());
    SDL_PushEvent(&close);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    sleepMs(5);
    EXPECT_TRUE(windowIsOpen());
    deliver(keyDown(SDLK_h, SDL_SCANCODE_H));
    EXPECT_TRUE(keyTapped(KEY_H));
}

// These run in a fresh copy of the test program each, as the game would at its start.
class WindowDeathTest : public testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(WindowDeathTest, WithoutADisplayTheProgramEndsWithStatusOneAndOneLine) {
    auto openWithout = [](const char* display) {
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("WAYLAND_DISPLAY");
        if (display != nullptr) {
            setenv("DISPLAY", display, 1);
        } else {
            unsetenv("DISPLAY");
        }
        openWindow(1400, 820, WINDOW_NO_CLOSE);
        std::exit(0);
    };
    EXPECT_EXIT(openWithout(nullptr), testing::ExitedWithCode(1),
                testing::Matcher<const std::string&>(std::string(
                    "sdl_platform_tests: cannot open the game window: no display (neither "
                    "DISPLAY nor WAYLAND_DISPLAY is set)\n")));
    EXPECT_EXIT(openWithout(""), testing::ExitedWithCode(1),
                "^sdl_platform_tests: cannot open the game window: no display");
    EXPECT_EXIT(openWithout(":97"), testing::ExitedWithCode(1),
                "^sdl_platform_tests: cannot open the game window: cannot reach the X display "
                ":97 \\(no X server answers there\\)\n$");
}

TEST_F(WindowDeathTest, EndingRightAfterTheWindowOpensEndsCleanly) {
    // Start-up work is still under way on helper threads then.
    EXPECT_EXIT(
        {
            openDummyWindow();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^$");
}

TEST_F(WindowDeathTest, InterruptAndBrokenPipeAreIgnoredOnlyWhileTheWindowIsOpen) {
    // SIGPIPE: what a display that shuts down would otherwise end the game with, silently.
    for (int signal : {SIGINT, SIGPIPE}) {
        auto signalTwice = [signal] {
            openDummyWindow();
            std::raise(signal);
            std::fputs("still running\n", stderr);
            closeWindow();
            std::raise(signal);
            std::exit(0);
        };
        EXPECT_EXIT(signalTwice(), testing::KilledBySignal(signal), "still running")
            << strsignal(signal);
    }
}

} // namespace
