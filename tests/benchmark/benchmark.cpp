// Measures the real binary under its own Xvfb: key-to-screen latency, idle CPU on the menu and on
// a level, time to the first frame and peak resident memory. The Windows edition is measured the
// same way under wine (with openbox, in a fresh prefix whose server is already up, as Windows is
// before a game starts): its own process apart from wine's, and beside it a Win32 program that
// does nothing but wait, whose figures are wine's own cost. Debian's cutemaze and xsok, where
// installed, are measured the same way in the same run for comparison.
//
// On Wayland (weston's x11 backend inside its own Xvfb) the game is measured too.
//
// Usage: warrens_benchmark [--taps N] [--idle-seconds S] [--windows PATH|none]
//                          [--idle-window PATH|none] [--cutemaze PATH|none] [--xsok PATH|none]
//                          [--shots DIR] [--wayland yes|no]
#include "board_view.h"
#include "find_window.h"
#include "harness.h"
#include "png.h"
#include "process_figures.h"
#include "report.h"
#include "wine.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace e2e;
using bench::Column;
using bench::Figures;
using bench::WindowMatch;

#ifndef WARRENS_IDLE_WINDOW
#define WARRENS_IDLE_WINDOW ""
#endif

namespace {

struct Config {
    int taps = 24;
    int idleSeconds = 10;
    std::string cutemaze = "/usr/games/cutemaze";
    std::string xsok = "/usr/games/xsok";
    std::string windows = WARRENS_WINDOWS_PROGRAM;
    std::string idleWindow = WARRENS_IDLE_WINDOW;
    std::string shots;
    bool wayland = true;
};

double millisSince(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// The processes watched, as the program's and, under wine, wine's: every process of the prefix.
bench::WineSplit processesOf(const GameOptions& options, pid_t pid) {
    if (!options.underWine) {
        return {{pid}, {}};
    }
    std::vector<std::pair<pid_t, std::string>> named;
    for (pid_t process : wineProcesses()) {
        named.emplace_back(process, bench::processName(process));
    }
    return bench::splitWineProcesses(named, options.binary.string());
}

double summedPeaksMb(const std::vector<pid_t>& processes) {
    double sum = 0;
    for (pid_t pid : processes) {
        const double peak = bench::peakResidentMb(pid);
        sum += std::isnan(peak) ? 0 : peak;
    }
    return processes.empty() ? NAN : sum;
}

// The events of one watched window: its damage, read from the harness's connection.
struct Watch {
    Display* x = nullptr;
    int damageEvent = 0;
    Window window = NO_WINDOW;
    Damage damage = 0;
    // Areas that change by themselves (a clock): their changes are no answer to a key.
    std::vector<Rect> ignored;

    bool isIgnored(int px, int py) const {
        return std::any_of(ignored.begin(), ignored.end(), [&](const Rect& r) {
            return px >= r.x && py >= r.y && px < r.x + r.width && py < r.y + r.height;
        });
    }

    // The next damaged rectangle, or nullopt when none comes before `deadline`.
    std::optional<Rect> nextDamage(Clock::time_point deadline) {
        for (;;) {
            while (XPending(x) > 0) {
                XEvent event;
                XNextEvent(x, &event);
                if (event.type == damageEvent + XDamageNotify) {
                    const auto& notify = reinterpret_cast<XDamageNotifyEvent&>(event);
                    if (notify.drawable == window) {
                        return Rect{notify.area.x, notify.area.y, notify.area.width,
                                    notify.area.height};
                    }
                }
            }
            const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
            if (left <= 0) {
                return std::nullopt;
            }
            pollfd wait{ConnectionNumber(x), POLLIN, 0};
            poll(&wait, 1, static_cast<int>(std::min<long long>(left, 1000)));
        }
    }

    // Reads damage until none has come for `quiet`; the number of damage events read.
    int drain(Millis quiet) {
        int count = 0;
        while (nextDamage(Clock::now() + quiet)) {
            ++count;
        }
        return count;
    }
};

// Waits for a change of the window's pixels after a key; the time of the damage event after
// which the pixels first differ from `shown`, which is kept up to date.
std::optional<Clock::time_point> waitForChange(Watch& watch, Picture& shown, Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    while (const auto area = watch.nextDamage(deadline)) {
        const auto arrived = Clock::now();
        const Picture now = grab(watch.x, watch.window, *area);
        bool differs = false;
        const int right = std::min(area->x + area->width, shown.width);
        const int bottom = std::min(area->y + area->height, shown.height);
        for (int y = std::max(area->y, 0); y < bottom; ++y) {
            for (int x = std::max(area->x, 0); x < right; ++x) {
                const Color old = shown.at(x, y);
                const Color fresh = now.at(x, y);
                if (old != fresh) {
                    differs = differs || !watch.isIgnored(x, y);
                    shown.pixels[static_cast<std::size_t>(y) * shown.width + x] = fresh;
                }
            }
        }
        if (differs) {
            return arrived;
        }
    }
    return std::nullopt;
}

void saveShot(const Config& config, const Watch& watch, const std::string& name) {
    if (!config.shots.empty()) {
        const auto path = std::filesystem::path(config.shots) / (name + ".png");
        if (!writePng(grab(watch.x, watch.window), path)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
        }
    }
}

// Idle CPU over the configured time, of the program and of wine beside it, with the number of
// frames the program showed meanwhile.
struct Idle {
    double program = NAN;
    double wine = NAN;
    int frames = 0;
};

Idle idleCpu(const Config& config, const std::function<bench::WineSplit()>& processes, Watch& watch,
             std::map<std::string, double>& byProcess) {
    const auto all = [](const bench::WineSplit& split) {
        std::vector<pid_t> both = split.program;
        both.insert(both.end(), split.wine.begin(), split.wine.end());
        return both;
    };
    const bench::CpuReading before = bench::readCpu(all(processes()));
    Idle idle;
    const auto end = Clock::now() + std::chrono::seconds(config.idleSeconds);
    while (watch.nextDamage(end)) {
        ++idle.frames;
    }
    const bench::WineSplit now = processes();
    const bench::CpuReading after = bench::readCpu(all(now));
    idle.program = bench::cpuShare(before, after, now.program);
    if (!now.wine.empty()) {
        idle.wine = bench::cpuShare(before, after, now.wine);
    }
    for (pid_t pid : all(now)) {
        byProcess[bench::processName(pid)] += bench::cpuShare(before, after, {pid});
    }
    return idle;
}

// Taps `keys` in turn and takes the latency of each tap that changes the picture.
void measureLatency(const Config& config, Watch& watch, Picture& shown,
                    const std::vector<unsigned long>& keys, Figures& figures) {
    for (int tap = 0; tap < config.taps; ++tap) {
        const KeyCode code = XKeysymToKeycode(watch.x, keys[tap % keys.size()]);
        const auto sent = Clock::now();
        XTestFakeKeyEvent(watch.x, code, True, CurrentTime);
        XFlush(watch.x);
        const auto changed = waitForChange(watch, shown, Millis(1000));
        XTestFakeKeyEvent(watch.x, code, False, CurrentTime);
        XFlush(watch.x);
        if (changed) {
            figures.latencies.push_back(millisSince(sent, *changed));
        } else {
            ++figures.missedTaps;
        }
        // Let the picture settle so the next tap starts from a still screen.
        while (waitForChange(watch, shown, Millis(60))) {
        }
    }
}

struct Subject {
    std::string name;
    Desktop desktop = Desktop::BARE_X;
    GameOptions options;
    // The first frame: the program's own first screen is shown.
    std::function<bool(Display*, Window)> firstScreen;
    // Keys that change the picture when tapped in turn; empty: find a pair of arrows.
    std::vector<unsigned long> keys;
    bool hasLevel = false;
    // Its window, by class or title; by its process's _NET_WM_PID as well where `byPid`.
    WindowMatch window;
    bool byPid = false;
    // A program that takes no keys: only its start, idle and memory are measured.
    bool takesKeys = true;
};

bool menuShownAt(Display* x, Window window, int left, int top) {
    const Picture box = grab(x, window, Rect{left + 500, top + 70, 21, 21});
    const Rect inside = boxInside(500, 1);
    return box.all(Rect{left + inside.x, top + inside.y, inside.width, inside.height}, MENU_BLUE) &&
           box.at(left + 500, top + 70) == WHITE &&
           grab(x, window, Rect{left + 1399, top + 819, 1, 1}).at(left + 1399, top + 819) == WHITE;
}

bool menuShown(Display* x, Window window) {
    return menuShownAt(x, window, 0, 0);
}

// Under weston: the menu somewhere in its output.
bool menuShownInOutput(Display* x, Window output) {
    const auto area = findDrawingArea(grab(x, output));
    return area && menuShownAt(x, output, area->x, area->y);
}

// libwayland's log line "[1234567.890]  -> wl_surface@12.commit()": its time in ms and text.
std::optional<std::pair<double, std::string>> logged(const std::string& line) {
    if (line.size() < 3 || line[0] != '[') {
        return std::nullopt;
    }
    const std::size_t close = line.find(']');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    return std::pair{std::atof(line.c_str() + 1), line.substr(close + 1)};
}

// Each key press the game received, to the first frame it committed after it. The log's clock
// wraps every 2^32 microseconds.
std::vector<double> clientLatencies(const std::string& log) {
    std::vector<double> latencies;
    std::istringstream lines(log);
    double pressedAt = NAN;
    for (std::string line; std::getline(lines, line);) {
        const auto entry = logged(line);
        if (!entry) {
            continue;
        }
        const auto& [at, text] = *entry;
        if (text.find("wl_keyboard@") != std::string::npos &&
            text.find(".key(") != std::string::npos && text.find(", 1)") != std::string::npos) {
            pressedAt = at;
        } else if (!std::isnan(pressedAt) && text.find("-> wl_surface@") != std::string::npos &&
                   text.find(".commit()") != std::string::npos) {
            double latency = at - pressedAt;
            if (latency < 0) {
                latency += 4294967.296;
            }
            latencies.push_back(latency);
            pressedAt = NAN;
        }
    }
    return latencies;
}

// More than one colour in a coarse grid over the window: something has been painted.
bool somethingPainted(Display* x, Window window) {
    const Picture all = grab(x, window);
    const Color first = all.at(0, 0);
    for (int y = 0; y < all.height; y += 8) {
        for (int xx = 0; xx < all.width; xx += 8) {
            if (all.at(xx, y) != first) {
                return true;
            }
        }
    }
    return false;
}

// An arrow key that moves cutemaze's player, then its opposite, which always moves it back.
std::vector<unsigned long> findArrowPair(Watch& watch, Picture& shown) {
    const unsigned long arrows[][2] = {
        {XK_Right, XK_Left}, {XK_Down, XK_Up}, {XK_Left, XK_Right}, {XK_Up, XK_Down}};
    for (const auto& pair : arrows) {
        tapKey(watch.x, pair[0]);
        if (waitForChange(watch, shown, Millis(500))) {
            while (waitForChange(watch, shown, Millis(200))) {
            }
            tapKey(watch.x, pair[1]);
            while (waitForChange(watch, shown, Millis(200))) {
            }
            return {pair[0], pair[1]};
        }
    }
    return {};
}

void measureKeys(const Config& config, const Subject& subject, Watch& watch, Picture& picture,
                 Figures& figures) {
    std::vector<unsigned long> keys = subject.keys;
    if (keys.empty()) {
        keys = findArrowPair(watch, picture);
    }
    // What changes meanwhile without a key (once play has begun) is left out of the comparison.
    const auto watchEnd = Clock::now() + Millis(2500);
    while (const auto area = watch.nextDamage(watchEnd)) {
        watch.ignored.push_back(*area);
    }
    picture = grab(watch.x, watch.window);
    if (keys.empty()) {
        figures.note = "no arrow key changed its picture";
    } else {
        measureLatency(config, watch, picture, keys, figures);
    }
}

void measureIdleAndMemory(const Config& config, const Subject& subject, GameRun& game, Watch& watch,
                          Picture& picture, Figures& figures) {
    watch.drain(Millis(300));
    const auto processes = [&] { return processesOf(subject.options, game.pid()); };
    const Idle menu = idleCpu(config, processes, watch, figures.idleByProcess);
    figures.idleMenu = menu.program;
    figures.wineIdleMenu = menu.wine;
    figures.idleMenuFrames = menu.frames;

    if (subject.hasLevel) {
        // H on row 1 enters the corridor; three steps right stand on level 1's marker.
        tapKey(watch.x, XK_h);
        if (waitForChange(watch, picture, Millis(1000))) {
            for (int step = 0; step < 3; ++step) {
                watch.drain(Millis(150));
                tapKey(watch.x, XK_d);
            }
            watch.drain(Millis(1000));
            saveShot(config, watch, subject.name + "-level");
            const Idle level = idleCpu(config, processes, watch, figures.idleByProcess);
            figures.idleLevel = level.program;
            figures.wineIdleLevel = level.wine;
            figures.idleLevelFrames = level.frames;
        } else {
            figures.note = "H on the menu showed nothing new: no level to measure in this build";
        }
    }

    const bench::WineSplit split = processesOf(subject.options, game.pid());
    figures.peakRssMb = summedPeaksMb(split.program);
    if (subject.options.underWine) {
        figures.winePeakRssMb = summedPeaksMb(split.wine);
    }
}

Figures measureOnce(const Config& config, const Subject& subject) {
    Figures figures;
    const bool onWeston = subject.desktop == Desktop::WESTON;
    const bool underWine = subject.options.underWine;
    // Room for weston's output, or for a window manager's frame around the drawing area.
    const bool roomy = onWeston || underWine;
    VirtualDisplay display(roomy ? 1600 : 1400, roomy ? 1000 : 900);
    DesktopRun desktop(display, subject.desktop);
    Display* x = display.connection();
    int damageEvent = 0;
    int damageError = 0;
    int major = 1;
    int minor = 1;
    if (!XDamageQueryExtension(x, &damageEvent, &damageError) ||
        !XDamageQueryVersion(x, &major, &minor)) {
        figures.note = "the X server has no DAMAGE extension";
        return figures;
    }
    XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
    XSync(x, False);

    GameOptions options = subject.options;
    for (auto& [name, value] : desktop.clientEnvironment()) {
        options.environment[name] = value;
    }
    Watch watch;
    watch.x = x;
    watch.damageEvent = damageEvent;
    if (onWeston) {
        // Weston's window shows the game: its damage is what reaches the X server.
        watch.window = desktop.output();
        watch.damage = XDamageCreate(x, watch.window, XDamageReportRawRectangles);
        focusWindow(x, watch.window);
        watch.drain(Millis(300));
        options.environment["WAYLAND_DEBUG"] = "client";
    }
    GameRun game(onWeston ? nullptr : &display, options);
    if (!onWeston) {
        WindowMatch match = subject.window;
        if (subject.byPid) {
            match.pid = game.pid();
        }
        watch.window = findMatchingWindow(x, match, Millis(underWine ? 30000 : 10000));
        if (watch.window == NO_WINDOW) {
            figures.note = "no window appeared";
            return figures;
        }
        figures.mappedMs = millisSince(game.startedAt(), Clock::now());
        watch.damage = XDamageCreate(x, watch.window, XDamageReportRawRectangles);
        focusWindow(x, watch.window);
        // Keys go to the window under the pointer inside the focused one: for a program whose
        // board is a child window of its own (xsok), that must be the board.
        const Rect area = windowGeometry(x, watch.window);
        XWarpPointer(x, None, watch.window, 0, 0, 0, 0, area.width / 2, area.height / 2);
        XSync(x, False);
    }
    auto shownAt = Clock::now();
    bool shown = subject.firstScreen(x, watch.window);
    const auto giveUp = Clock::now() + Millis(10000);
    while (!shown && watch.nextDamage(giveUp)) {
        shownAt = Clock::now();
        shown = subject.firstScreen(x, watch.window);
    }
    if (!shown) {
        figures.note = "its first screen did not appear";
        return figures;
    }
    figures.firstFrameMs = millisSince(game.startedAt(), shownAt);
    watch.drain(Millis(500));
    saveShot(config, watch, subject.name + "-first-screen");

    Picture picture = grab(x, watch.window);
    if (subject.takesKeys) {
        measureKeys(config, subject, watch, picture, figures);
    }
    measureIdleAndMemory(config, subject, game, watch, picture, figures);
    if (onWeston) {
        game.sendSignal(SIGTERM);
        game.waitExit();
        figures.clientLatencies = clientLatencies(game.standardError());
    }
    return figures;
}

// One program's figures; a desktop that would not start (weston on a loaded machine, say) costs
// that program's figures alone, with the reason noted.
Figures measure(const Config& config, const Subject& subject) {
    try {
        return measureOnce(config, subject);
    } catch (const std::exception& error) {
        Figures figures;
        figures.note = error.what();
        return figures;
    }
}

// Every program starts in a working directory of its own: a path from the command line is made
// absolute first.
std::string programPath(const std::string& value) {
    return value == "none" ? "" : std::filesystem::absolute(value).string();
}

Config parse(int argc, char** argv) {
    Config config;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--taps") {
            config.taps = std::max(2, std::atoi(value.c_str()));
        } else if (option == "--idle-seconds") {
            config.idleSeconds = std::max(1, std::atoi(value.c_str()));
        } else if (option == "--windows") {
            config.windows = programPath(value);
        } else if (option == "--idle-window") {
            config.idleWindow = programPath(value);
        } else if (option == "--cutemaze") {
            config.cutemaze = programPath(value);
        } else if (option == "--xsok") {
            config.xsok = programPath(value);
        } else if (option == "--wayland") {
            config.wayland = value != "no";
        } else if (option == "--shots") {
            config.shots = value;
        } else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            std::exit(2);
        }
    }
    return config;
}

bool runnable(const std::string& path, int mode) {
    return !path.empty() && access(path.c_str(), mode) == 0;
}

// A peer in a home of its own, so that its saved state and settings of earlier runs play no
// part; nullopt where it is not installed.
std::optional<Figures> measurePeer(const Config& config, const std::string& name,
                                   const std::string& binary, const WindowMatch& window,
                                   const std::vector<unsigned long>& keys) {
    if (!runnable(binary, X_OK)) {
        return std::nullopt;
    }
    std::string home = (std::filesystem::temp_directory_path() / (name + "-home-XXXXXX"));
    if (!mkdtemp(home.data())) {
        return std::nullopt;
    }
    Subject peer{name, Desktop::BARE_X, {}, somethingPainted, keys, false, window, true};
    peer.options.binary = binary;
    peer.options.underWine = false;
    peer.options.environment = {{"HOME", home},
                                {"XDG_CONFIG_HOME", home + "/.config"},
                                {"XDG_DATA_HOME", home + "/.local/share"},
                                {"QT_QPA_PLATFORM", "xcb"}};
    std::fprintf(stderr, "measuring %s...\n", name.c_str());
    Figures figures = measure(config, peer);
    // Its one screen is a maze or a puzzle: its idle figure stands for both of ours.
    figures.idleLevel = figures.idleMenu;
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return figures;
}

// The Windows edition, then the idle Win32 program, in one prefix whose server and services
// are up before either starts.
void measureUnderWine(const Config& config, const std::string& freshFile,
                      std::optional<Figures>& game, std::optional<Figures>& idle) {
    std::fprintf(stderr, "making a wine prefix...\n");
    if (!keepWineServerUp()) {
        game = Figures{};
        game->note = "the wine server did not start";
        return;
    }
    // Wine takes the focus only from a window manager; it gives its windows the process id of a
    // loader of its own, so they are found by their titles.
    Subject exe{"warrens-windows",       Desktop::OPENBOX, {}, menuShown, {XK_s, XK_w}, true,
                {-1, "", "", GAME_TITLE}};
    exe.options.ini = freshFile;
    exe.options.binary = config.windows;
    exe.options.underWine = true;
    // The prefix's first program sets up wine's services: not the game's first start.
    std::fprintf(stderr, "starting warrens.exe once...\n");
    {
        Session warmUp(exe.options, 1600, 1000, Desktop::OPENBOX);
        waitForBox(warmUp, 500, 1);
        warmUp.tap(XK_Escape);
        warmUp.game.waitExit(Millis(10000));
    }
    std::fprintf(stderr, "measuring warrens.exe under wine...\n");
    game = measure(config, exe);
    if (!runnable(config.idleWindow, R_OK)) {
        return;
    }
    Subject waiting{
        "idle-window", Desktop::OPENBOX, {}, nullptr, {}, false, {-1, "", "", "idle window"}, false,
        false};
    // Its window's ground is the stock grey brush.
    waiting.firstScreen = [](Display* x, Window window) {
        return grab(x, window, Rect{10, 10, 1, 1}).at(10, 10) == rgb(128, 128, 128);
    };
    waiting.options.binary = config.idleWindow;
    waiting.options.underWine = true;
    std::fprintf(stderr, "measuring the idle Win32 program under wine...\n");
    idle = measure(config, waiting);
    idle->idleLevel = idle->idleMenu;
    idle->wineIdleLevel = idle->wineIdleMenu;
}

// Every program this run measured; nullopt for one not measured.
struct Run {
    Figures ours;
    std::optional<Figures> wayland;
    std::optional<Figures> wine;
    std::optional<Figures> idleWine;
    std::optional<Figures> cutemaze;
    std::optional<Figures> xsok;
};

Run measureAll(const Config& config) {
    Run run;
    const std::string freshFile = "[Settings]\nlanguage=0\nrandom map=0\nbgm=0\n";
    Subject warrens{"warrens", Desktop::BARE_X, {}, menuShown, {XK_s, XK_w}, true, {}, true};
    warrens.options.ini = freshFile;
    warrens.options.binary = WARRENS_LINUX_BINARY;
    warrens.options.underWine = false;
    std::fprintf(stderr, "measuring warrens...\n");
    run.ours = measure(config, warrens);

    if (config.wayland) {
        Subject onWayland = warrens;
        onWayland.name = "warrens-wayland";
        onWayland.desktop = Desktop::WESTON;
        onWayland.firstScreen = menuShownInOutput;
        std::fprintf(stderr, "measuring warrens on Wayland (weston)...\n");
        run.wayland = measure(config, onWayland);
    }
    if (runnable(config.windows, R_OK)) {
        measureUnderWine(config, freshFile, run.wine, run.idleWine);
    }
    run.cutemaze = measurePeer(config, "cutemaze", config.cutemaze, {-1, "cutemaze", "", ""}, {});
    // Its first level's man can step up and back; any other first step only says "Not
    // possible", which the search for a pair of arrows would take for a move.
    run.xsok = measurePeer(config, "xsok", config.xsok, {-1, "xsok", "", ""}, {XK_Up, XK_Down});
    return run;
}

void printReport(const Config& config, const Run& run) {
    const auto shown = [](const std::optional<Figures>& f) { return f ? &*f : nullptr; };
    const std::vector<Column> columns = {
        {"linux", "warrens on X11 (Xvfb, no window manager): its process", &run.ours},
        {"wayland", "warrens on Wayland (weston 10, x11 backend, in Xvfb): its process",
         shown(run.wayland)},
        {"exe:game", "warrens.exe under wine (openbox): its own process alone", shown(run.wine)},
        {"wine:game",
         "wine beside warrens.exe: every other process of its prefix (wine server, services, "
         "desktop)",
         shown(run.wine), true},
        {"exe:idle", "a Win32 program that only waits for messages, under wine: its process",
         shown(run.idleWine)},
        {"wine:idle", "wine beside that program, as wine:game: wine's own floor",
         shown(run.idleWine), true},
        {"cutemaze", "Debian's cutemaze (Qt 5): its process", shown(run.cutemaze)},
        {"xsok", "Debian's xsok (Xlib; found by its class, it sets no _NET_WM_PID): its process",
         shown(run.xsok)},
    };
    std::fflush(stderr);
    std::printf(
        "Key-to-screen: XTest key sent -> first damage after which the window's pixels "
        "differ.\nIdle CPU: CPU time over %d s from each process's CPU clock (nanoseconds, every "
        "thread), %% of one core.\nOn Wayland key-to-screen is an XTest key to weston's window -> "
        "first damage of weston's X window\nafter which its pixels differ, so it holds weston's "
        "own repaint cycle; the game's share is from the\nkey event's arrival at the game to the "
        "commit of its next frame (libwayland's message log).\nPeak memory: VmHWM; of several "
        "processes, their peaks added up (shared pages counted in each).\n\n",
        config.idleSeconds);
    printLegend(columns);
    printTable(columns);
    std::printf("\n");
    printSummary("linux", run.ours);
    if (run.wayland) {
        printSummary("wayland", *run.wayland);
        std::printf("wayland: %zu frames committed after a key.\n",
                    run.wayland->clientLatencies.size());
    }
    if (run.wine) {
        printSummary("wine", *run.wine);
    } else {
        std::printf("warrens.exe not measured (%s).\n",
                    config.windows.empty() ? "skipped" : config.windows.c_str());
    }
    if (run.idleWine) {
        printSummary("idle window", *run.idleWine);
    }
    for (const auto& [name, peer] :
         {std::pair{"cutemaze", &run.cutemaze}, std::pair{"xsok", &run.xsok}}) {
        if (*peer) {
            printSummary(name, **peer);
        } else {
            std::printf("%s is not installed: no comparison (scripts/setup.sh --benchmark "
                        "installs it).\n",
                        name);
        }
    }
    std::printf("The peers and the idle program have one screen: their idle figure is its.\n");
}

} // namespace

int main(int argc, char** argv) {
    const Config config = parse(argc, argv);
    if (!config.shots.empty()) {
        std::filesystem::create_directories(config.shots);
    }
    const Run run = measureAll(config);
    printReport(config, run);
    return run.ours.latencies.empty() || (run.wayland && run.wayland->latencies.empty()) ||
                   (run.wine && run.wine->latencies.empty())
               ? 1
               : 0;
}
