// Measures the real binary under its own Xvfb: key-to-screen latency, idle CPU on the menu and on
// a level, time to the first frame and peak resident memory. The Windows edition is measured the
// same way under wine (with openbox, in a fresh prefix whose server is already up, as Windows is
// before a game starts), its CPU and memory those of the wine processes. Where Debian's cutemaze
// is installed, it is measured the same way in the same run for comparison.
//
// On Wayland (weston's x11 backend inside its own Xvfb) the game is measured too.
//
// Usage: warrens_benchmark [--taps N] [--idle-seconds S] [--windows PATH|none]
//                          [--cutemaze PATH|none] [--shots DIR] [--wayland yes|no]
#include "board_view.h"
#include "harness.h"
#include "png.h"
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
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace e2e;

namespace {

struct Config {
    int taps = 24;
    int idleSeconds = 10;
    std::string cutemaze = "/usr/games/cutemaze";
    std::string windows = WARRENS_BINARY;
    std::string shots;
    bool wayland = true;
};

struct Figures {
    std::vector<double> latencies; // ms, one per tap that changed the picture
    int missedTaps = 0;            // taps after which the picture did not change in time
    double firstFrameMs = NAN;
    double mappedMs = NAN; // the window mapped, perhaps still blank
    double idleMenu = NAN; // % of one core
    double idleLevel = NAN;
    int idleMenuFrames = 0; // damage events seen while idle
    int idleLevelFrames = 0;
    double peakRssMb = NAN;
    // On Wayland: from the key's arrival at the game to the commit of its new frame, read off
    // libwayland's own log of the game's messages.
    std::vector<double> clientLatencies;
    double allWineRssMb = NAN;                   // the peaks of every process of the prefix, summed
    std::map<std::string, double> idleByProcess; // % of one core, menu and level together
    std::string note;
};

double millisSince(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// utime + stime of the whole process, in clock ticks; 0 for a process that has ended.
long long cpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    if (text.rfind(')') == std::string::npos) {
        return 0;
    }
    // The command name in parentheses may hold blanks; the fields count from after it.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long long utime = 0;
    long long stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) {
            utime = std::stoll(field);
        } else if (index == 15) {
            stime = std::stoll(field);
            break;
        }
    }
    return utime + stime;
}

// The processes watched: the program, or under wine every process of its prefix.
std::vector<pid_t> processesOf(const GameOptions& options, pid_t pid) {
    if (!options.underWine) {
        return {pid};
    }
    return wineProcesses();
}

// Those that count as the game's: the program, under wine with the wine server serving it.
// Wine's other services stand for what Windows itself runs.
bool countsAsGame(const GameOptions& options, pid_t pid, pid_t program) {
    return pid == program || (options.underWine && pid == wineServerProcess());
}

double peakRssMb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return NAN;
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

// Waits for the program's top-level window to be mapped; the window, or NO_WINDOW.
Window waitForMap(Display* x, pid_t pid, Millis timeout) {
    const Atom pidAtom = XInternAtom(x, "_NET_WM_PID", False);
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        while (XPending(x) > 0) {
            XEvent event;
            XNextEvent(x, &event);
            if (event.type != MapNotify) {
                continue;
            }
            Atom type = None;
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            bool ours = false;
            if (XGetWindowProperty(x, event.xmap.window, pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                   &format, &count, &after, &data) == Success &&
                data && count == 1) {
                ours = *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid);
            }
            if (data) {
                XFree(data);
            }
            if (ours) {
                return event.xmap.window;
            }
        }
        pollfd wait{ConnectionNumber(x), POLLIN, 0};
        poll(&wait, 1, 5);
    }
    return NO_WINDOW;
}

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

// Idle CPU over the configured time, with the number of frames the program showed meanwhile.
double idleCpu(const Config& config, const std::function<std::vector<pid_t>()>& processes,
               const std::function<bool(pid_t)>& counts, Watch& watch, int& frames,
               std::map<std::string, double>& byProcess) {
    std::map<pid_t, long long> before;
    for (pid_t pid : processes()) {
        before[pid] = cpuTicks(pid);
    }
    const auto start = Clock::now();
    frames = 0;
    const auto end = start + std::chrono::seconds(config.idleSeconds);
    while (watch.nextDamage(end)) {
        ++frames;
    }
    // A process started meanwhile counts in full; one that ended meanwhile is not seen.
    long long after = 0;
    std::map<std::string, long long> ticksByName;
    for (pid_t pid : processes()) {
        const long long ticks = cpuTicks(pid) - before[pid];
        after += counts(pid) ? ticks : 0;
        std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        std::getline(in, name);
        ticksByName[name] += ticks;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const auto& [name, ticks] : ticksByName) {
        byProcess[name] += 100.0 * static_cast<double>(ticks) /
                           static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
    }
    return 100.0 * static_cast<double>(after) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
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

Figures measure(const Config& config, const Subject& subject) {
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
        watch.window = underWine ? findWindowByTitle(x, GAME_TITLE, Millis(30000))
                                 : waitForMap(x, game.pid(), Millis(10000));
        if (watch.window == NO_WINDOW) {
            figures.note = "no window appeared";
            return figures;
        }
        figures.mappedMs = millisSince(game.startedAt(), Clock::now());
        watch.damage = XDamageCreate(x, watch.window, XDamageReportRawRectangles);
        focusWindow(x, watch.window);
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
    std::vector<unsigned long> keys = subject.keys;
    if (keys.empty()) {
        keys = findArrowPair(watch, picture);
    }
    // What changes meanwhile without a key (once play has begun) is left out of the comparison.
    const auto watchEnd = Clock::now() + Millis(2500);
    while (const auto area = watch.nextDamage(watchEnd)) {
        watch.ignored.push_back(*area);
    }
    picture = grab(x, watch.window);
    if (keys.empty()) {
        figures.note = "no arrow key changed its picture";
    } else {
        measureLatency(config, watch, picture, keys, figures);
    }

    watch.drain(Millis(300));
    const auto processes = [&] { return processesOf(subject.options, game.pid()); };
    const auto counts = [&](pid_t pid) { return countsAsGame(subject.options, pid, game.pid()); };
    figures.idleMenu =
        idleCpu(config, processes, counts, watch, figures.idleMenuFrames, figures.idleByProcess);

    if (subject.hasLevel) {
        // H on row 1 enters the corridor; three steps right stand on level 1's marker.
        tapKey(x, XK_h);
        if (waitForChange(watch, picture, Millis(1000))) {
            for (int step = 0; step < 3; ++step) {
                watch.drain(Millis(150));
                tapKey(x, XK_d);
            }
            watch.drain(Millis(1000));
            saveShot(config, watch, subject.name + "-level");
            figures.idleLevel = idleCpu(config, processes, counts, watch, figures.idleLevelFrames,
                                        figures.idleByProcess);
        } else {
            figures.note = "H on the menu showed nothing new: no level to measure in this build";
        }
    }

    figures.peakRssMb = peakRssMb(game.pid());
    if (underWine) {
        // The program's own process and the wine server that serves it.
        figures.peakRssMb += peakRssMb(wineServerProcess());
        figures.allWineRssMb = 0;
        for (pid_t pid : wineProcesses()) {
            const double peak = peakRssMb(pid);
            figures.allWineRssMb += std::isnan(peak) ? 0 : peak;
        }
    }
    if (onWeston) {
        game.sendSignal(SIGTERM);
        game.waitExit();
        figures.clientLatencies = clientLatencies(game.standardError());
    }
    return figures;
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return NAN;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double worst(const std::vector<double>& values) {
    return values.empty() ? NAN : *std::max_element(values.begin(), values.end());
}

std::string number(double value, int decimals) {
    if (std::isnan(value)) {
        return "-";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// One figure of each subject (NAN where it was not measured), with the goal's verdict for both
// editions of the game.
// The game's editions and what they are compared with, in the columns of the table; the goals
// are the game's, so only its editions are judged against them.
const char* const COLUMNS[] = {"linux", "wayland", "wine", "cutemaze"};
constexpr std::size_t EDITIONS = 3;

void printRow(const char* label, const std::vector<double>& values, int decimals, double goal) {
    std::printf("%-32s", label);
    for (double value : values) {
        std::printf(" %10s", number(value, decimals).c_str());
    }
    std::printf("   <= %-6s", number(goal, goal < 1 ? 1 : 0).c_str());
    for (std::size_t edition = 0; edition < EDITIONS && edition < values.size(); ++edition) {
        if (!std::isnan(values[edition])) {
            std::printf(" %s %s", COLUMNS[edition], values[edition] <= goal ? "met" : "MISSED");
        }
    }
    std::printf("\n");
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
            config.windows = value == "none" ? "" : value;
        } else if (option == "--cutemaze") {
            config.cutemaze = value == "none" ? "" : value;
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

} // namespace

int main(int argc, char** argv) {
    const Config config = parse(argc, argv);
    if (!config.shots.empty()) {
        std::filesystem::create_directories(config.shots);
    }

    const std::string freshFile = "[Settings]\nlanguage=0\nrandom map=0\nbgm=0\n";
    Subject warrens{"warrens", Desktop::BARE_X, {}, menuShown, {XK_s, XK_w}, true};
    warrens.options.ini = freshFile;
    warrens.options.binary = WARRENS_LINUX_BINARY;
    warrens.options.underWine = false;
    std::fprintf(stderr, "measuring warrens...\n");
    const Figures ours = measure(config, warrens);

    Subject onWayland{"warrens-wayland", Desktop::WESTON, warrens.options,
                      menuShownInOutput, {XK_s, XK_w},    true};
    std::fprintf(stderr, "measuring warrens on Wayland (weston)...\n");
    const Figures wayland = config.wayland ? measure(config, onWayland) : Figures{};

    Figures wine;
    const bool windows = !config.windows.empty() && access(config.windows.c_str(), R_OK) == 0;
    if (windows) {
        std::fprintf(stderr, "making a wine prefix...\n");
        if (keepWineServerUp()) {
            // Wine takes the focus only from a window manager.
            Subject exe{"warrens-windows", Desktop::OPENBOX, {}, menuShown, {XK_s, XK_w}, true};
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
            wine = measure(config, exe);
        } else {
            wine.note = "the wine server did not start";
        }
    }

    Figures theirs;
    const bool compare = !config.cutemaze.empty() && access(config.cutemaze.c_str(), X_OK) == 0;
    if (compare) {
        // A home of its own, so its saved state and settings of earlier runs play no part.
        std::string home = (std::filesystem::temp_directory_path() / "cutemaze-home-XXXXXX");
        if (mkdtemp(home.data())) {
            Subject cutemaze{"cutemaze", Desktop::BARE_X, {}, somethingPainted, {}, false};
            cutemaze.options.binary = config.cutemaze;
            cutemaze.options.underWine = false;
            cutemaze.options.environment = {{"HOME", home},
                                            {"XDG_CONFIG_HOME", home + "/.config"},
                                            {"XDG_DATA_HOME", home + "/.local/share"},
                                            {"QT_QPA_PLATFORM", "xcb"}};
            std::fprintf(stderr, "measuring cutemaze...\n");
            theirs = measure(config, cutemaze);
            // Its one screen is a maze: its idle figure stands for both of ours.
            theirs.idleLevel = theirs.idleMenu;
            std::error_code ignored;
            std::filesystem::remove_all(home, ignored);
        }
    }

    std::fflush(stderr);
    std::printf(
        "Key-to-screen: XTest key sent -> first damage after which the window's pixels "
        "differ.\nIdle CPU: utime+stime over %d s, %% of one core (resolution %.2f "
        "%%).\nOn Wayland (weston 10, x11 backend, pixman renderer, in Xvfb) key-to-screen is an "
        "XTest key to\nweston's window -> first damage of weston's X window after which "
        "its pixels differ, so it\nholds weston's own repaint cycle; the game's share is "
        "from the key event's arrival at the\ngame to the commit of its next frame "
        "(libwayland's message log).\nUnder wine, CPU and peak memory are the program's "
        "process and the wine server's together.\n\n",
        config.idleSeconds, 100.0 / sysconf(_SC_CLK_TCK) / config.idleSeconds);
    std::printf("%-32s %10s %10s %10s %10s   %-9s\n", "", COLUMNS[0], COLUMNS[1], COLUMNS[2],
                COLUMNS[3], "goal");
    const auto row = [&](const char* label, const std::function<double(const Figures&)>& figure,
                         int decimals, double goal) {
        printRow(label,
                 {figure(ours), config.wayland ? figure(wayland) : NAN,
                  windows ? figure(wine) : NAN, compare ? figure(theirs) : NAN},
                 decimals, goal);
    };
    row(
        "key-to-screen median (ms)", [](const Figures& f) { return median(f.latencies); }, 2, 4);
    row(
        "key-to-screen worst (ms)", [](const Figures& f) { return worst(f.latencies); }, 2, 17);
    printRow("Wayland game's share, median (ms)",
             {NAN, config.wayland ? median(wayland.clientLatencies) : NAN, NAN, NAN}, 2, 4);
    printRow("Wayland game's share, worst (ms)",
             {NAN, config.wayland ? worst(wayland.clientLatencies) : NAN, NAN, NAN}, 2, 17);
    row(
        "idle CPU on the menu (%)", [](const Figures& f) { return f.idleMenu; }, 2, 0.2);
    row(
        "idle CPU on a level (%)", [](const Figures& f) { return f.idleLevel; }, 2, 0.2);
    row(
        "first frame after start (ms)", [](const Figures& f) { return f.firstFrameMs; }, 1, 80);
    row(
        "peak resident memory (MB)", [](const Figures& f) { return f.peakRssMb; }, 1, 30);
    const auto summary = [](const char* name, const Figures& f) {
        std::printf("%s: %zu taps changed the picture, %d did not; %d frames while idle on the "
                    "menu, %d on the level; window mapped after %s ms.\n",
                    name, f.latencies.size(), f.missedTaps, f.idleMenuFrames, f.idleLevelFrames,
                    number(f.mappedMs, 1).c_str());
        if (!f.note.empty()) {
            std::printf("%s: %s\n", name, f.note.c_str());
        }
    };
    std::printf("\n");
    summary("linux", ours);
    if (config.wayland) {
        summary("wayland", wayland);
        std::printf("wayland: %zu frames committed after a key.\n", wayland.clientLatencies.size());
    }
    if (windows) {
        summary("wine", wine);
        std::printf("wine: every process of the prefix (services and desktop included) peaked at "
                    "%s MB together.\nwine: idle CPU by process, menu and level added up:",
                    number(wine.allWineRssMb, 1).c_str());
        for (const auto& [name, share] : wine.idleByProcess) {
            std::printf(" %s %s %%;", name.c_str(), number(share, 2).c_str());
        }
        std::printf("\n");
    } else {
        std::printf("warrens.exe not measured (%s).\n",
                    config.windows.empty() ? "skipped" : config.windows.c_str());
    }
    if (compare) {
        summary("cutemaze", theirs);
        std::printf("cutemaze has no menu: its idle figure is its maze's.\n");
    } else {
        std::printf("cutemaze is not installed (%s): no comparison.\n",
                    config.cutemaze.empty() ? "skipped" : config.cutemaze.c_str());
    }
    return ours.latencies.empty() || (config.wayland && wayland.latencies.empty()) ||
                   (windows && wine.latencies.empty())
               ? 1
               : 0;
}
