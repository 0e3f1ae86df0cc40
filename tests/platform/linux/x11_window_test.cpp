// The game window on a real X server (a private Xvfb): when the window or the display goes
// away from outside, the program ends at once with status 1 and one line.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <unistd.h>

#include "platform/kit.h"
#include "platform/linux/video_driver.h"
#include "platform/linux/window.h"
#include "platform/services.h"
#include "tests/e2e/x_server.h"
#include "tests/platform/linux/x11_client.h"

namespace {

using e2e::XServer;

// Servers started side by side by tests running in parallel can race for a display number;
// one that does not answer on the number it reported is replaced. None started: no pid.
XServer startVirtualServer() {
    for (int attempt = 0; attempt < 5; ++attempt) {
        try {
            return e2e::startXServer(1400, 900, [](const std::string& display) {
                return displayAnswers(display.c_str());
            });
        } catch (const std::exception&) {
        }
    }
    return {};
}

// Opens the window on `display`, lets `strike` take it away, then keeps polling and pausing
// as the game does; a program still running two seconds later ends with status 0.
template <typename Strike> void openStrikeAndPlayOn(const std::string& display, Strike strike) {
    unsetenv("SDL_VIDEODRIVER");
    setenv("DISPLAY", display.c_str(), 1);
    openWindow(1400, 820, WINDOW_NO_CLOSE);
    strike();
    for (int pass = 0; pass < 40; ++pass) {
        setFillColor(0x00FF00);
        fillRect(pass, pass, pass + 10, pass + 10);
        keyTapped(KEY_W);
        keyTapped(KEY_S);
        sleepMs(50);
    }
    std::exit(0);
}

class X11WindowDeathTest : public testing::Test {
  protected:
    void SetUp() override {
        // The server belongs to this process: the child that dies is a fork of it.
        GTEST_FLAG_SET(death_test_style, "fast");
        server = startVirtualServer();
        if (server.pid <= 0) {
            // In CI a missing server is a fault of the machine to be seen, not a test to skip.
            const char* ci = std::getenv("CI");
            if (ci != nullptr && std::string(ci) == "true") {
                FAIL() << "Xvfb could not be started";
            }
            GTEST_SKIP() << "Xvfb could not be started";
        }
    }
    void TearDown() override {
        if (server.pid > 0) {
            e2e::stopXServer(server);
        }
    }
    XServer server;
};

TEST_F(X11WindowDeathTest, AWindowDestroyedFromOutsideEndsTheProgram) {
    EXPECT_EXIT(openStrikeAndPlayOn(server.display, destroyGameWindowFromOutside),
                testing::ExitedWithCode(1),
                "^sdl_platform_tests: (lost the game window|the game window was destroyed from "
                "outside)[^\n]*\n$");
}

TEST_F(X11WindowDeathTest, AnErrorForAWindowThatIsGoneDoesNotSpoilTheQuit) {
    for (bool onSdlsConnection : {true, false}) {
        EXPECT_EXIT(
            {
                unsetenv("SDL_VIDEODRIVER");
                setenv("DISPLAY", server.display.c_str(), 1);
                openWindow(1400, 820, WINDOW_NO_CLOSE);
                keyTapped(KEY_W);
                sendToAWindowThatIsGone(onSdlsConnection);
                closeWindow();
                readLateAnswers();
                std::exit(0);
            },
            testing::ExitedWithCode(0), "^$")
            << (onSdlsConnection ? "on SDL's connection" : "on a second connection");
    }
}

TEST_F(X11WindowDeathTest, ADisplayThatGoesAwayEndsTheProgram) {
    // Killed, the server just drops the connection; shut down cleanly, as at log-out, it
    // closes it while the game may be writing to it.
    XServer killed = startVirtualServer();
    ASSERT_GT(killed.pid, 0);
    const struct {
        const XServer& doomed;
        int signal;
    } cases[] = {{killed, SIGKILL}, {server, SIGTERM}};
    for (const auto& c : cases) {
        auto stopTheServer = [&c] {
            kill(c.doomed.pid, c.signal);
            sleepMs(100);
        };
        EXPECT_EXIT(openStrikeAndPlayOn(c.doomed.display, stopTheServer),
                    testing::ExitedWithCode(1),
                    "^sdl_platform_tests: lost the connection to the display\n$")
            << strsignal(c.signal);
    }
    e2e::stopXServer(killed);
}

// Xlib is told not to read the locale's compose table while X11 is the driver being started,
// and the setting is given back as it was before another driver is tried.
TEST_F(X11WindowDeathTest, TheComposeTableIsSkippedForX11AndGivenBackWhenX11Fails) {
    const struct {
        const char* what;
        const char* drivers; // SDL_VIDEODRIVER, or none
        bool liveDisplay;
        const char* before; // XCOMPOSEFILE, or unset
        const char* after;
    } cases[] = {
        {"X11 runs", nullptr, true, "/mine", "/dev/null"},
        {"X11 fails, then another driver", "x11,dummy", false, "/mine", "/mine"},
        {"X11 fails, then another driver, none set before", "x11,dummy", false, nullptr, nullptr},
        {"no X11 at all", "dummy", true, "/mine", "/mine"},
    };
    for (const auto& c : cases) {
        auto start = [&] {
            if (c.drivers != nullptr) {
                setenv("SDL_VIDEODRIVER", c.drivers, 1);
            } else {
                unsetenv("SDL_VIDEODRIVER");
            }
            setenv("DISPLAY", c.liveDisplay ? server.display.c_str() : ":99999", 1);
            if (c.before != nullptr) {
                setenv("XCOMPOSEFILE", c.before, 1);
            } else {
                unsetenv("XCOMPOSEFILE");
            }
            startVideoAndFontLookupOrEnd([] {});
            const char* now = std::getenv("XCOMPOSEFILE");
            const bool right = c.after == nullptr
                                   ? now == nullptr
                                   : now != nullptr && std::strcmp(now, c.after) == 0;
            std::exit(right ? 0 : 2);
        };
        EXPECT_EXIT(start(), testing::ExitedWithCode(0), "") << c.what;
    }
}

} // namespace
