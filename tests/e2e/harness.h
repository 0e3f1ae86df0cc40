// Runs the real game binary under a private virtual X server: starts Xvfb, starts the game in a
// fresh working directory, finds and focuses its window, types keys through XTest and reads the
// window's pixels back. Everything started here is ended when its owner goes out of scope, and
// also when the test process itself dies. The same harness runs the Windows edition under wine
// instead (see wine.h), where the test program's edition says so.
#pragma once

#include "processes.h"
#include "x_server.h"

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

// The program a test program's tests run by default, named by a small source file of each test
// program's own (linux_edition.cpp, windows_edition.cpp).
struct Edition {
    const char* binary;
    // A Windows program, run by wine in the test process's own prefix.
    bool underWine;
};
extern const Edition EDITION;

// The game's window title, by which a window of a program under wine is found: wine gives its
// windows the process id of a loader of its own.
constexpr const char* GAME_TITLE = "warrens";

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

// A private Xvfb on a free display, `-nolisten tcp`, with one connection of the harness.
class VirtualDisplay {
  public:
    explicit VirtualDisplay(int width = 1400, int height = 900);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& name() const { return server_.display; } // ":N"
    Display* connection() const { return display_; }
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    XServer server_;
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
    // Called with the working directory before start, to put there what plain contents cannot
    // describe (a pipe, a link, a huge file).
    std::function<void(const std::filesystem::path&)> prepare;
    // SDL_AUDIODRIVER; "disk" writes the samples to audioFile().
    std::string audioDriver = "dummy";
    // On top of the test's own environment.
    EnvironmentChanges environment;
    std::filesystem::path binary = EDITION.binary;
    // Put on the screen's RESOURCE_MANAGER property before the start (as xrdb does); none
    // when empty.
    std::string xResources;
    // A Windows program, run by wine in this test process's own prefix; its Session puts a
    // window manager on the display and finds the window by GAME_TITLE.
    bool underWine = EDITION.underWine;
};

// What runs on the virtual display besides the game.
enum class Desktop {
    BARE_X,          // nothing: the harness gives the focus itself
    OPENBOX,         // a real X window manager
    WESTON,          // a Wayland compositor (weston's x11 backend) with a keyboard; the game runs
                     // on Wayland alone, without DISPLAY
    WESTON_HEADLESS, // weston without any output or seat
};

// A window manager or compositor of its own on a virtual display, with a private
// XDG_RUNTIME_DIR and home; all of it gone with the object.
class DesktopRun {
  public:
    DesktopRun(const VirtualDisplay& display, Desktop desktop);
    ~DesktopRun();
    DesktopRun(const DesktopRun&) = delete;
    DesktopRun& operator=(const DesktopRun&) = delete;

    Desktop kind() const { return kind_; }
    // What a client of this desktop needs in its environment.
    std::map<std::string, std::optional<std::string>> clientEnvironment() const;
    // Weston's window on the X display, which shows its whole output; else NO_WINDOW.
    Window output() const { return output_; }
    pid_t pid() const { return pid_; }

  private:
    void start(const VirtualDisplay& display);

    Desktop kind_;
    std::filesystem::path root_;
    pid_t pid_ = -1;
    Window output_ = NO_WINDOW;
};

// Colour of weston's background, one the game never shows.
constexpr Color WESTON_BACKGROUND = rgb(0x20, 0x40, 0x60);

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

// The mapped top-level window of process `pid` (by _NET_WM_PID; inside a window manager's
// frame too), or NO_WINDOW after `timeout`.
Window findWindow(Display* display, pid_t pid, Millis timeout = Millis(5000));
// The largest viewable window titled `title`, at any depth (a window manager puts the program's
// windows into frames of its own), or NO_WINDOW after `timeout`.
Window findWindowByTitle(Display* display, const std::string& title, Millis timeout = Millis(5000));
std::string windowTitle(Display* display, Window window);
Rect windowGeometry(Display* display, Window window); // position on the root window and size
bool windowExists(Display* display, Window window);

// The frame a window manager puts around `window` (_NET_FRAME_EXTENTS), once it has.
struct Frame {
    long left = 0;
    long right = 0;
    long top = 0;
    long bottom = 0;
};
std::optional<Frame> frameExtents(Display* display, Window window);
bool windowViewable(Display* display, Window window);
// Asks the window manager to minimise the window, as a minimise box does.
void minimiseWindow(Display* display, Window window);
// Runs a program on `display` and waits for it; its exit status, -1 when it did not exit.
int runOnDisplay(const VirtualDisplay& display, const std::vector<std::string>& argv);

// The harness gives the focus itself, through the window manager where there is one.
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

// The usual screen for the edition: room for the 1400 × 820 drawing area, and under wine for the
// window manager's frame around it too, so the game shows it pixel for pixel.
int usualScreenWidth();
int usualScreenHeight();
// Wine takes the focus only from a window manager.
Desktop usualDesktop();

// The usual start of a test: a display, the desktop and the game on it, its window found and
// focused. Under weston `window` is weston's output window and `view` the game's drawing area
// within it; pictures are in the drawing area's coordinates all the same.
struct Session {
    explicit Session(GameOptions options = {}, int screenWidth = usualScreenWidth(),
                     int screenHeight = usualScreenHeight(), Desktop desktop = usualDesktop());

    Display* x() const { return display.connection(); }
    void tap(unsigned long keysym) { tapKey(x(), keysym); }
    Picture grab(std::optional<Rect> area = std::nullopt) const;
    // Waits until every pixel of `area` is `color`.
    bool waitFor(const Rect& area, Color color, Millis timeout = Millis(5000)) const;

    VirtualDisplay display;
    DesktopRun desktop;
    GameRun game;
    Window window = NO_WINDOW;
    Rect view; // empty: the whole window
};

// Under weston: where the game's 1400 × 820 drawing area lies in the output, found by the menu's
// white ground amid the background; nullopt when it is not shown (yet).
std::optional<Rect> findDrawingArea(const Picture& output);

} // namespace e2e
