#include "harness.h"
#ifdef WARRENS_E2E_UNDER_WINE
#include "wine.h"
#endif

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace e2e {

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + (errno ? std::string(": ") + std::strerror(errno) : ""));
}

// The child side of a fork: dies with the test process, so nothing outlives a crashed test.
void dieWithParent() {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}

// Waits for `pid` at most `timeout`; the status when it ended.
std::optional<int> waitChild(pid_t pid, Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == pid) {
            return status;
        }
        if (got < 0 && errno != EINTR) {
            return std::nullopt;
        }
        if (Clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(Millis(2));
    }
}

// Ends a child: `signal` first, SIGKILL if it is still there after `grace`.
void endChild(pid_t pid, int signal, Millis grace) {
    if (pid <= 0) {
        return;
    }
    kill(pid, signal);
    if (!waitChild(pid, grace)) {
        kill(pid, SIGKILL);
        waitChild(pid, Millis(5000));
    }
}

Atom atom(Display* display, const char* name) {
    return XInternAtom(display, name, False);
}

std::optional<unsigned long> cardinalProperty(Display* display, Window window, Atom property,
                                              Atom kind = XA_CARDINAL) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1, False, kind, &type, &format, &count,
                           &after, &data) != Success) {
        return std::nullopt;
    }
    std::optional<unsigned long> value;
    if (data && type == kind && format == 32 && count == 1) {
        value = *reinterpret_cast<unsigned long*>(data);
    }
    if (data) {
        XFree(data);
    }
    return value;
}

// A window that vanished between two requests (the program ended) is no reason to abort the
// test process, which Xlib's default handler would do: the request just reads nothing.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

// Starts openbox on `display` and waits until it manages the screen. Its log and session files
// go into `home`, not the user's own.
pid_t startWindowManager(const std::string& name, Display* display,
                         const std::filesystem::path& home) {
    const std::string variable = "DISPLAY=" + name;
    const std::string cache = "XDG_CACHE_HOME=" + (home / "cache").string();
    const std::string config = "XDG_CONFIG_HOME=" + (home / "config").string();
    const pid_t pid = fork();
    if (pid < 0) {
        fail("fork");
    }
    if (pid == 0) {
        dieWithParent();
        const int quiet = open("/dev/null", O_RDWR);
        dup2(quiet, STDIN_FILENO);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        putenv(const_cast<char*>(variable.c_str()));
        putenv(const_cast<char*>(cache.c_str()));
        putenv(const_cast<char*>(config.c_str()));
        execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        _exit(127);
    }
    const Atom check = atom(display, "_NET_SUPPORTING_WM_CHECK");
    const bool managing = waitUntil(
        [&] {
            return cardinalProperty(display, DefaultRootWindow(display), check, XA_WINDOW)
                .has_value();
        },
        Millis(10000), Millis(10));
    if (!managing) {
        endChild(pid, SIGKILL, Millis(1000));
        errno = 0;
        fail("openbox did not start on " + name);
    }
    return pid;
}

} // namespace

Color Picture::at(int wx, int wy) const {
    const int px = wx - x;
    const int py = wy - y;
    if (px < 0 || py < 0 || px >= width || py >= height) {
        return UNSEEN;
    }
    return pixels[static_cast<std::size_t>(py) * width + px];
}

bool Picture::all(const Rect& area, Color color) const {
    for (int wy = area.y; wy < area.y + area.height; ++wy) {
        for (int wx = area.x; wx < area.x + area.width; ++wx) {
            if (at(wx, wy) != color) {
                return false;
            }
        }
    }
    return true;
}

bool waitUntil(const std::function<bool()>& condition, Millis timeout, Millis interval) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(interval);
    }
}

VirtualDisplay::VirtualDisplay(int width, int height, bool windowManager)
    : width_(width), height_(height) {
    int ready[2];
    if (pipe(ready) != 0) {
        fail("pipe");
    }
    const std::string fd = std::to_string(ready[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen",  "0",
                          screen.c_str(), "-nolisten",  "tcp",      "-noreset", nullptr};
    pid_ = fork();
    if (pid_ < 0) {
        fail("fork");
    }
    if (pid_ == 0) {
        dieWithParent();
        close(ready[0]);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        execvp("Xvfb", const_cast<char* const*>(argv));
        _exit(127);
    }
    close(ready[1]);
    // Xvfb picks a free display itself and writes its number once it accepts connections.
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    const auto deadline = Clock::now() + Millis(10000);
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
        if (poll(&wait, 1, 100) > 0) {
            char buffer[16];
            const ssize_t got = read(ready[0], buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            number.append(buffer, static_cast<std::size_t>(got));
        }
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos) {
        endChild(pid_, SIGKILL, Millis(1000));
        errno = 0;
        fail("Xvfb did not start");
    }
    char name[16];
    std::snprintf(name, sizeof name, ":%d", std::atoi(number.c_str()));
    name_ = name;
    XSetErrorHandler(ignoreErrors);
    display_ = XOpenDisplay(name_.c_str());
    if (!display_) {
        endChild(pid_, SIGTERM, Millis(2000));
        errno = 0;
        fail("cannot connect to Xvfb on " + name_);
    }
    if (windowManager) {
        std::string home =
            (std::filesystem::temp_directory_path() / "warrens-openbox-XXXXXX").string();
        try {
            if (!mkdtemp(home.data())) {
                fail("mkdtemp");
            }
            windowManagerHome_ = home;
            windowManager_ = startWindowManager(name_, display_, windowManagerHome_);
        } catch (...) {
            XCloseDisplay(display_);
            endChild(pid_, SIGTERM, Millis(2000));
            std::error_code ignored;
            std::filesystem::remove_all(windowManagerHome_, ignored);
            throw;
        }
    }
}

VirtualDisplay::~VirtualDisplay() {
    endChild(windowManager_, SIGTERM, Millis(2000));
    if (!windowManagerHome_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(windowManagerHome_, ignored);
    }
    if (display_) {
        XCloseDisplay(display_);
    }
    endChild(pid_, SIGTERM, Millis(2000));
}

GameRun::GameRun(const VirtualDisplay* display, GameOptions options)
    : underWine_(options.underWine) {
    std::string pattern = (std::filesystem::temp_directory_path() / "warrens-e2e-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        fail("mkdtemp");
    }
    root_ = pattern;
    workDir_ = root_ / "work";
    std::filesystem::create_directory(workDir_);
    if (options.ini) {
        std::ofstream(workDir_ / "warrens.ini", std::ios::binary) << *options.ini;
    }

    std::map<std::string, std::optional<std::string>> changes = {
        {"SDL_VIDEODRIVER", std::nullopt},
        {"WAYLAND_DISPLAY", std::nullopt},
        {"DISPLAY", display ? std::optional(display->name()) : std::nullopt},
        {"SDL_AUDIODRIVER", options.audioDriver},
        {"SDL_DISKAUDIOFILE", audioFile().string()},
    };
#ifdef WARRENS_E2E_UNDER_WINE
    if (options.underWine) {
        for (auto& [name, value] : wineEnvironment()) {
            changes[name] = value;
        }
    }
#else
    if (options.underWine) {
        errno = 0;
        fail("this harness was built without wine");
    }
#endif
    for (auto& [name, value] : options.environment) {
        changes[name] = value;
    }
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        if (!changes.contains(text.substr(0, text.find('=')))) {
            environment.push_back(text);
        }
    }
    for (auto& [name, value] : changes) {
        if (value) {
            environment.push_back(name + "=" + *value);
        }
    }
    std::vector<char*> envp;
    for (auto& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    const std::string binary = options.binary.string();
    const std::string work = workDir_.string();
    const std::string errors = (root_ / "stderr.txt").string();
    const std::string output = (root_ / "stdout.txt").string();
    std::vector<char*> argv;
    std::string wine = "wine";
    if (options.underWine) {
        argv.push_back(wine.data());
    }
    argv.push_back(const_cast<char*>(binary.c_str()));
    argv.push_back(nullptr);

    startedAt_ = Clock::now();
    pid_ = fork();
    if (pid_ < 0) {
        fail("fork");
    }
    if (pid_ == 0) {
        dieWithParent();
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || chdir(work.c_str()) != 0) {
            _exit(126);
        }
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
}

GameRun::~GameRun() {
    if (!status_) {
        endChild(pid_, SIGKILL, Millis(2000));
    }
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::string GameRun::standardError() const {
    return readFile("../stderr.txt").value_or("");
}

std::optional<std::string> GameRun::readFile(const std::string& name) const {
    std::ifstream in(workDir_ / name, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool GameRun::running() {
    return !waitExit(Millis(0));
}

std::optional<ExitStatus> GameRun::waitExit(Millis timeout) {
    if (!status_) {
        const auto status = waitChild(pid_, timeout);
        if (!status) {
            return std::nullopt;
        }
        ExitStatus result;
        result.exited = WIFEXITED(*status);
        result.code = result.exited ? WEXITSTATUS(*status) : 0;
        result.signal = WIFSIGNALED(*status) ? WTERMSIG(*status) : 0;
        status_ = result;
    }
    return status_;
}

void GameRun::sendSignal(int signal) {
    if (!status_) {
        kill(pid_, signal);
    }
}

Window findWindow(Display* display, pid_t pid, Millis timeout) {
    const Atom pidAtom = atom(display, "_NET_WM_PID");
    Window found = None;
    waitUntil(
        [&] {
            Window root = None;
            Window parent = None;
            Window* children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children,
                            &count)) {
                return false;
            }
            for (unsigned int i = 0; i < count && found == None; ++i) {
                XWindowAttributes attributes;
                if (cardinalProperty(display, children[i], pidAtom) ==
                        static_cast<unsigned long>(pid) &&
                    XGetWindowAttributes(display, children[i], &attributes) &&
                    attributes.map_state == IsViewable) {
                    found = children[i];
                }
            }
            if (children) {
                XFree(children);
            }
            return found != None;
        },
        timeout, Millis(2));
    return found;
}

Window findWindowByTitle(Display* display, const std::string& title, Millis timeout) {
    Window found = None;
    waitUntil(
        [&] {
            long largest = 0;
            std::vector<Window> open = {DefaultRootWindow(display)};
            while (!open.empty()) {
                const Window window = open.back();
                open.pop_back();
                XWindowAttributes attributes;
                if (window != DefaultRootWindow(display) && windowTitle(display, window) == title &&
                    XGetWindowAttributes(display, window, &attributes) &&
                    attributes.map_state == IsViewable &&
                    static_cast<long>(attributes.width) * attributes.height > largest) {
                    largest = static_cast<long>(attributes.width) * attributes.height;
                    found = window;
                }
                Window root = None;
                Window parent = None;
                Window* children = nullptr;
                unsigned int count = 0;
                if (XQueryTree(display, window, &root, &parent, &children, &count)) {
                    open.insert(open.end(), children, children + count);
                }
                if (children) {
                    XFree(children);
                }
            }
            return found != None;
        },
        timeout, Millis(20));
    return found;
}

std::string windowTitle(Display* display, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, atom(display, "_NET_WM_NAME"), 0, 1024, False,
                           atom(display, "UTF8_STRING"), &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 8) {
        title.assign(reinterpret_cast<char*>(data), count);
    } else {
        char* name = nullptr;
        if (XFetchName(display, window, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    if (data) {
        XFree(data);
    }
    return title;
}

Rect windowGeometry(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
        return {};
    }
    int x = 0;
    int y = 0;
    Window child = None;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

bool windowExists(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0;
}

void focusWindow(Display* display, Window window) {
    const Window root = DefaultRootWindow(display);
    if (!cardinalProperty(display, root, atom(display, "_NET_SUPPORTING_WM_CHECK"), XA_WINDOW)) {
        XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
        return;
    }
    // A window manager activates the window itself; wine takes the focus only that way.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(display, "_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // from a pager: honoured without a time stamp
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
    waitUntil([&] {
        Window focus = focusedWindow(display);
        // The focus may lie on a child of the window (wine's client area).
        while (focus != None && focus != PointerRoot && focus != root) {
            if (focus == window) {
                return true;
            }
            Window top = None;
            Window parent = None;
            Window* children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(display, focus, &top, &parent, &children, &count)) {
                return false;
            }
            if (children) {
                XFree(children);
            }
            focus = parent;
        }
        return false;
    });
}

Window focusedWindow(Display* display) {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus;
}

Window createFocusThief(Display* display) {
    const int screen = DefaultScreen(display);
    const int size = 10;
    const Window thief = XCreateSimpleWindow(
        display, RootWindow(display, screen), DisplayWidth(display, screen) - size,
        DisplayHeight(display, screen) - size, size, size, 0, 0, 0);
    // Under a window manager it is an ordinary window that the manager activates.
    if (!cardinalProperty(display, RootWindow(display, screen),
                          atom(display, "_NET_SUPPORTING_WM_CHECK"), XA_WINDOW)) {
        XSetWindowAttributes attributes;
        attributes.override_redirect = True;
        XChangeWindowAttributes(display, thief, CWOverrideRedirect, &attributes);
    }
    XStoreName(display, thief, "focus thief");
    XMapRaised(display, thief);
    XSync(display, False);
    waitUntil([&] {
        XWindowAttributes state;
        return XGetWindowAttributes(display, thief, &state) && state.map_state == IsViewable;
    });
    focusWindow(display, thief);
    return thief;
}

void sendCloseRequest(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(display, "WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(atom(display, "WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

void pressKey(Display* display, unsigned long keysym) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), True, CurrentTime);
    XSync(display, False);
}

void releaseKey(Display* display, unsigned long keysym) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), False, CurrentTime);
    XSync(display, False);
}

void tapKey(Display* display, unsigned long keysym) {
    pressKey(display, keysym);
    releaseKey(display, keysym);
}

Picture grab(Display* display, Window window, std::optional<Rect> area) {
    const Rect where = windowGeometry(display, window);
    const Rect want = area.value_or(Rect{0, 0, where.width, where.height});
    Picture picture{want.x, want.y, want.width, want.height, {}};
    picture.pixels.assign(static_cast<std::size_t>(std::max(0, want.width)) *
                              static_cast<std::size_t>(std::max(0, want.height)),
                          UNSEEN);
    // Only the part of the window on the screen can be read.
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    const int left = std::max({want.x, 0, -where.x});
    const int top = std::max({want.y, 0, -where.y});
    const int right = std::min({want.x + want.width, where.width, screenWidth - where.x});
    const int bottom = std::min({want.y + want.height, where.height, screenHeight - where.y});
    if (right <= left || bottom <= top) {
        return picture;
    }
    XImage* image = XGetImage(display, window, left, top, static_cast<unsigned>(right - left),
                              static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
    if (!image) {
        return picture;
    }
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const unsigned long pixel = XGetPixel(image, x - left, y - top);
            // Xvfb at depth 24 is TrueColor 0x00RRGGBB.
            const Color color =
                rgb(static_cast<int>(pixel >> 16 & 0xFF), static_cast<int>(pixel >> 8 & 0xFF),
                    static_cast<int>(pixel & 0xFF));
            picture.pixels[static_cast<std::size_t>(y - want.y) * want.width + (x - want.x)] =
                color;
        }
    }
    XDestroyImage(image);
    return picture;
}

Session::Session(GameOptions options, int screenWidth, int screenHeight)
    : display(screenWidth, screenHeight, options.underWine), game(&display, std::move(options)) {
    // A program under wine starts its wine server and services first.
    window = game.underWine() ? findWindowByTitle(x(), GAME_TITLE, Millis(30000))
                              : findWindow(x(), game.pid());
    if (window != None) {
        focusWindow(x(), window);
    }
}

bool Session::waitFor(const Rect& area, Color color, Millis timeout) const {
    return waitUntil([&] { return grab(area).all(area, color); }, timeout);
}

} // namespace e2e
