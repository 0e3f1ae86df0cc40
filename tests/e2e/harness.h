// Runs the real game binary under a private virtual X server: starts Xvfb, starts the game in a
// fresh working directory, finds and focuses its window, types keys through XTest and reads the
// window's pixels back. Everything started here is ended when its owner goes out of scope, and
// also when the test process itself dies. Built with WARRENS_E2E_UNDER_WINE, the same harness
// runs the Windows edition under wine instead (see wine.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Xlib's own header defines macros (None, Bool, Status) that clash with GoogleTest, so tests
// see the display and its windows only by these names.
typedef struct _XDisplay Display;
using Window = unsigned long;

namespace e2e {

constexpr Window NO_WINDOW = 0;

#ifdef WARRENS_E2E_UNDER_WINE
constexpr bool UNDER_WINE = true;
#else
constexpr bool UNDER_WINE = false;
#endif
// The game's window title, by which a window of a program under wine is found: wine gives its
// windows the process id of a loader of its own.
constexpr const char* GAME_TITLE = "warrens";

using Millis = std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Packed like the game's colours: 0x00BBGGRR, red in the lowest byte.
using Color = std::uint32_t;
constexpr Color rgb(int r, int g, int b) {
    return static_cast<Color>(r) | static_cast<Color>(g) << 8 | static_cast<Color>(b) << 16;
}
constexpr Color WHITE = rgb(255, 255, 255);
constexpr Color BLACK = rgb(0, 0, 0);
// A pixel the screen does not show (outside it); no real colour has a high byte.
constexpr Color UNSEEN = 0xFF000000;

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A rectangle of a window's pixels, row-major.
struct Picture {
    int x = 0; // where the picture lies in the window
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<Color> pixels;

    // Pixel (wx, wy) in window coordinates; UNSEEN outside the picture.
    Color at(int wx, int wy) const;
    // True when every pixel of `area` (window coordinates) is `color`.
    bool all(const Rect& area, Color color) const;
};

// Polls `condition` every `interval` until it holds or `timeout` has passed; true if it held.
bool waitUntil(const std::function<bool()>& condition, Millis timeout = Millis(5000),
               Millis interval = Millis(5));

// A private Xvfb on a free display, `-nolisten tcp`, with one connection of the harness; with
// `windowManager`, openbox runs on it too, as a desktop would have it.
class VirtualDisplay {
  public:
    explicit VirtualDisplay(int width = 1400, int height = 900, bool windowManager = false);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& name() const { return name_; } // ":N"
    Display* connection() const { return display_; }
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    pid_t pid_ = -1;
    pid_t windowManager_ = -1;
    std::filesystem::path windowManagerHome_;
    std::string name_;
    Display* display_ = nullptr;
    int width_;
    int height_;
};

struct ExitStatus {
    bool exited = false; // ended by exit(); otherwise by `signal`
    int code = 0;
    int signal = 0;
};

struct GameOptions {
    // Contents of warrens.ini in the working directory before start; none when empty.
    std::optional<std::string> ini;
    // SDL_AUDIODRIVER; "disk" writes the samples to audioFile().
    std::string audioDriver = "dummy";
    // Variables to set (a value) or remove (nullopt) on top of the test's own environment.
    std::map<std::string, std::optional<std::string>> environment;
    std::filesystem::path binary = WARRENS_BINARY;
    // A Windows program, run by wine in this test process's own prefix; its Session gives the
    // display a window manager and finds the window by GAME_TITLE.
    bool underWine = UNDER_WINE;
};

// One run of a program in a fresh temporary working directory. Without a display, DISPLAY is
// removed; SDL_VIDEODRIVER and WAYLAND_DISPLAY are always removed, so SDL uses plain X11.
class GameRun {
  public:
    GameRun(const VirtualDisplay* display, GameOptions options = {});
    ~GameRun();
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    pid_t pid() const { return pid_; }
    bool underWine() const { return underWine_; }
    // When the program was started, taken just before fork.
    Clock::time_point startedAt() const { return startedAt_; }
    const std::filesystem::path& workDir() const { return workDir_; }
    std::filesystem::path audioFile() const { return root_ / "audio.raw"; }
    std::string standardError() const;
    // The file's contents, or nullopt when it does not exist.
    std::optional<std::string> readFile(const std::string& name) const;

    bool running();
    // Waits for the end of the process; nullopt when it still runs after `timeout`.
    std::optional<ExitStatus> waitExit(Millis timeout = Millis(5000));
    void sendSignal(int signal);

  private:
    bool underWine_;
    std::filesystem::path root_;
    std::filesystem::path workDir_;
    pid_t pid_ = -1;
    std::optional<ExitStatus> status_;
    Clock::time_point startedAt_;
};

// The mapped top-level window of process `pid` (by _NET_WM_PID), or NO_WINDOW after `timeout`.
Window findWindow(Display* display, pid_t pid, Millis timeout = Millis(5000));
// The largest viewable window titled `title`, at any depth (a window manager puts the program's
// windows into frames of its own), or NO_WINDOW after `timeout`.
Window findWindowByTitle(Display* display, const std::string& title, Millis timeout = Millis(5000));
std::string windowTitle(Display* display, Window window);
Rect windowGeometry(Display* display, Window window); // position on the root window and size
bool windowExists(Display* display, Window window);

// The harness gives the focus itself, with or without a window manager.
void focusWindow(Display* display, Window window);
Window focusedWindow(Display* display);
// A small mapped window of the harness's own at the screen's bottom-right corner, focused.
Window createFocusThief(Display* display);
// The window manager's close request (WM_PROTOCOLS / WM_DELETE_WINDOW).
void sendCloseRequest(Display* display, Window window);

void pressKey(Display* display, unsigned long keysym);
void releaseKey(Display* display, unsigned long keysym);
void tapKey(Display* display, unsigned long keysym);

// The window's pixels in `area` (window coordinates; the whole window when omitted). Parts
// outside the screen read UNSEEN.
Picture grab(Display* display, Window window, std::optional<Rect> area = std::nullopt);

// The usual screen: room for the 1400 × 820 drawing area, and under wine for the window
// manager's frame around it too, so the game shows it pixel for pixel.
constexpr int SCREEN_WIDTH = UNDER_WINE ? 1600 : 1400;
constexpr int SCREEN_HEIGHT = UNDER_WINE ? 1000 : 900;

// The usual start of a test: a display, the game on it, its window found and focused.
struct Session {
    explicit Session(GameOptions options = {}, int screenWidth = SCREEN_WIDTH,
                     int screenHeight = SCREEN_HEIGHT);

    Display* x() const { return display.connection(); }
    void tap(unsigned long keysym) { tapKey(x(), keysym); }
    Picture grab(std::optional<Rect> area = std::nullopt) const {
        return e2e::grab(x(), window, area);
    }
    // Waits until every pixel of `area` is `color`.
    bool waitFor(const Rect& area, Color color, Millis timeout = Millis(5000)) const;

    VirtualDisplay display;
    GameRun game;
    Window window = NO_WINDOW;
};

} // namespace e2e
