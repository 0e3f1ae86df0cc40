#include "platform/linux/video_driver.h"

#include <SDL.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/canvas.h"
#include "platform/linux/font_preparation.h"
#include "platform/linux/music.h"
#include "platform/linux/program.h"
#include "platform/linux/wayland_probe.h"
#include "platform/pages.h"

void failToOpen(const std::string& why) {
    // SDL_Quit clears the hints that the music's thread may still be reading; a sound device
    // that does not answer must not keep this one line from being said.
    if (waitForMusicDevice(std::chrono::milliseconds(300))) {
        SDL_Quit();
    }
    endProgram("cannot open the game window: " + why);
}

namespace {

std::vector<std::string> splitList(const char* list) {
    std::vector<std::string> names;
    std::string name;
    for (const char* c = list;; ++c) {
        if (*c == ',' || *c == '\0') {
            if (!name.empty()) {
                names.push_back(name);
            }
            name.clear();
            if (*c == '\0') {
                return names;
            }
        } else if (*c != ' ') {
            name += *c;
        }
    }
}

std::string availableDrivers() {
    std::string list;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        list += std::string(list.empty() ? "" : ", ") + SDL_GetVideoDriver(i);
    }
    return list;
}

bool isVideoDriver(const std::string& name) {
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        if (SDL_strcasecmp(SDL_GetVideoDriver(i), name.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

// Without any SDL would quietly pick a driver that shows nothing.
std::vector<std::string> videoDrivers() {
    if (const char* requested = environment("SDL_VIDEODRIVER")) {
        std::vector<std::string> known;
        for (const std::string& name : splitList(requested)) {
            if (isVideoDriver(name)) {
                known.push_back(name);
            }
        }
        if (known.empty()) {
            failToOpen(std::string("SDL_VIDEODRIVER=") + requested +
                       " names no video driver there is (there are: " + availableDrivers() + ")");
        }
        return known;
    }
    std::vector<std::string> drivers;
    if (environment("DISPLAY") != nullptr) {
        drivers.emplace_back("x11");
    }
    if (environment("WAYLAND_DISPLAY") != nullptr) {
        drivers.emplace_back("wayland");
    }
    if (drivers.empty()) {
        failToOpen("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    }
    return drivers;
}

namespace {

// Before the font's helper thread starts, which reads the environment.
bool composeFileSet = false;
std::optional<std::string> composeFileBefore;

void prepareEnvironment(const std::vector<std::string>& drivers) {
    if (SDL_strcasecmp(drivers.front().c_str(), "x11") == 0) {
        // Xlib's input method would read the locale's whole table of compose sequences (tens
        // of milliseconds at start-up) for a game that never reads typed text. xkbcommon on
        // Wayland takes the same setting for an error.
        if (const char* before = std::getenv("XCOMPOSEFILE")) {
            composeFileBefore = before;
        }
        setenv("XCOMPOSEFILE", "/dev/null", 1);
        composeFileSet = true;
    }
}

// After X11 failed, before another driver starts.
void restoreEnvironment() {
    if (!composeFileSet) {
        return;
    }
    // Nothing of ours reads the environment any more once the font is found.
    fontFinishPreparation();
    if (composeFileBefore) {
        setenv("XCOMPOSEFILE", composeFileBefore->c_str(), 1);
    } else {
        unsetenv("XCOMPOSEFILE");
    }
    composeFileSet = false;
}

// Starts SDL's video on `driver`; empty when it runs, otherwise why not.
std::string startVideo(const std::string& driver, void (*beforeX11)(), bool* onWayland) {
    const bool x11 = SDL_strcasecmp(driver.c_str(), "x11") == 0;
    const bool wayland = SDL_strcasecmp(driver.c_str(), "wayland") == 0;
    if (x11 && environment("DISPLAY") == nullptr) {
        return "no X display (DISPLAY is not set)";
    }
    if (wayland) {
        std::string problem = waylandProblem();
        if (!problem.empty()) {
            return problem;
        }
    }
    // X11 gets a plain shared-memory surface: the OpenGL path costs several milliseconds per
    // present and dozens of threads under a software renderer. SDL has no such surface on
    // Wayland, where our own buffers take its place (see wayland_buffers.h); should they fail,
    // SDL presents through a texture of an accelerated renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, wayland ? "1" : "0");
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
    if (x11) {
        beforeX11();
    }
    if (wayland) {
        // SDL's window frame there draws its title with fontconfig.
        fontShareFontconfig();
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        *onWayland = wayland;
        return {};
    }
    if (x11) {
        // SDL says only that its driver is "not available" when no server answers.
        const std::string error = SDL_GetError();
        return std::string("cannot reach the X display ") + environment("DISPLAY") + " (" +
               (error.ends_with("not available") ? "no X server answers there" : error) + ")";
    }
    return "cannot start the " + driver + " video driver (" + SDL_GetError() + ")";
}

} // namespace

bool startVideoAndFontLookupOrEnd(void (*beforeX11)()) {
    const std::vector<std::string> drivers = videoDrivers();
    prepareEnvironment(drivers);
    // The font lookup on a helper thread while SDL talks to the display.
    canvasPrepare(preparePages);
    std::string why;
    for (const std::string& driver : drivers) {
        if (SDL_strcasecmp(driver.c_str(), "x11") != 0) {
            restoreEnvironment();
        }
        bool onWayland = false;
        const std::string problem = startVideo(driver, beforeX11, &onWayland);
        if (problem.empty()) {
            return onWayland;
        }
        why += (why.empty() ? "" : "; ") + problem;
    }
    failToOpen(why);
}
