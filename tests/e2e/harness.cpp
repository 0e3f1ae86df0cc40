/*
 * Runs the real game on a private Xvfb server, optionally under a window manager or Weston, and
 * lets tests press keys and read pixels. A Session starts the display, then the desktop, then the
 * game, since each needs what the one before set up, and finally looks for the game's window.
 * Processes are forked with prepared argument and environment lists, and their folders and sockets
 * are removed when their owners go. Nearly everything that depends on another process is polled
 * through waitUntil or waitChild with a deadline, so a hung program fails a test instead of
 * blocking it.
 */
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
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace e2e {

namespace {

[[noreturn]] void fail(const std::string& what) {
    // Whatever errno holds is appended, so callers whose failure is not a system call's set it to
    // 0 first; otherwise a stale error would be reported as the cause.
    throw std::runtime_error(what + (errno ? std::string(": ") + std::strerror(errno) : ""));
}

// The child side of a fork: dies with the test process, so nothing outlives a crashed test.
void dieWithParent() {
    // The setting survives the exec that follows, but is not passed on to processes the child
    // forks itself.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}

// Waits for `pid` at most `timeout`; the status when it ended.
std::optional<int> waitChild(pid_t pid, Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        // WNOHANG returns 0 while the child still runs. A successful call also reaps the child, so
        // its status can be had only once.
        const pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == pid) {
            return status;
        }
        if (got < 0 && errno != EINTR) {
            return std::nullopt;
        }
        // Checked after the poll, so a timeout of 0 still looks once; running() and the start-up
        // waits rely on that.
        if (Clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(Millis(2));
    }
}

// Ends a child: `signal` first, SIGKILL if it is still there after `grace`.
void endChild(pid_t pid, int signal, Millis grace) {
    // kill takes 0 as the caller's whole process group and -1 as every process it may signal, so
    // neither may get through.
    if (pid <= 0) {
        return;
    }
    kill(pid, signal);
    if (!waitChild(pid, grace)) {
        kill(pid, SIGKILL);
        // SIGKILL cannot be caught, but the child stays a zombie until it is waited for.
        waitChild(pid, Millis(5000));
    }
}

// An X server that ends without its own clean-up (SIGKILL) leaves its socket, and its lock
// file where it keeps one, in /tmp. Once it has been waited for, the socket of its display goes
// if no server answers on it any more, and the lock if it names the server's process.
void removeServerFiles(pid_t pid, const std::string& display) {
    // A name is a colon and a number, such as ":5", which leads to X5 and .X5-lock below. A
    // shorter one has no number, and so no files.
    if (display.size() < 2) {
        return;
    }
    const std::string number = display.substr(1);
    const std::string socketPath = "/tmp/.X11-unix/X" + number;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A refused connection means that the socket file is there with nobody listening. If the
    // connection succeeds, another server has taken the number since and the file is its own.
    if (probe >= 0 &&
        connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        errno == ECONNREFUSED) {
        unlink(socketPath.c_str());
    }
    if (probe >= 0) {
        close(probe);
    }
    const std::string lockPath = "/tmp/.X" + number + "-lock";
    std::ifstream lock(lockPath);
    long owner = 0;
    // The number is compared with our server's process id, so the lock of a server that has reused
    // the display stays.
    if (lock >> owner && owner == pid) {
        unlink(lockPath.c_str());
    }
}

// What a program wrote to `file` so far, without its last line end.
std::string contents(std::FILE* file) {
    std::string text;
    // The child's stderr shares this file's position, so rewinding would move where it writes
    // next. Both callers end the child first.
    std::rewind(file);
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        text.append(buffer, got);
    }
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

Atom atom(Display* display, const char* name) {
    // False creates the atom if nobody has used the name yet, so a property that no program ever
    // set still has a valid atom to ask for.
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
    // A property of another type is no error to Xlib: the call succeeds, reports the real type and
    // returns no items. A missing one reports type None.
    if (data && type == kind && format == 32 && count == 1) {
        // Xlib hands out format 32 items as longs, which take 8 bytes each on 64-bit Linux.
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

} // namespace

Color Picture::at(int wx, int wy) const {
    // Callers use window coordinates even for a partial picture. In one grabbed from {500, 70, 21,
    // 221}, the point (510, 100) becomes column 10 of row 30, index 30 × 21 + 10 = 640.
    const int px = wx - x;
    const int py = wy - y;
    if (px < 0 || py < 0 || px >= width || py >= height) {
        return UNSEEN;
    }
    return pixels[static_cast<std::size_t>(py) * width + px];
}

bool Picture::all(const Rect& area, Color color) const {
    // An empty area passes. Points outside the picture read as UNSEEN, so an area that reaches
    // beyond it fails for any other colour.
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
        // Tested before the clock is looked at, so the condition runs at least once and gets a
        // last try after the final sleep. A slow condition can overrun the timeout by its own
        // length.
        if (condition()) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(interval);
    }
}

std::vector<std::string> environmentWith(const EnvironmentChanges& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // Every name in `changes` is dropped here, and only those with a value come back below. A
        // name mapped to nullopt is thus unset for the child rather than set to an empty string.
        if (!changes.contains(text.substr(0, text.find('=')))) {
            entries.push_back(text);
        }
    }
    for (const auto& [name, value] : changes) {
        if (value) {
            entries.push_back(name + "=" + *value);
        }
    }
    return entries;
}

std::vector<char*> execList(std::vector<std::string>& texts) {
    std::vector<char*> list;
    for (std::string& text : texts) {
        // The pointers lead into the strings of `texts`, which must stay alive and unchanged until
        // the exec. The null at the end is what exec stops at.
        list.push_back(text.data());
    }
    list.push_back(nullptr);
    return list;
}

VirtualDisplay::VirtualDisplay(int width, int height) : width_(width), height_(height) {
    int ready[2];
    if (pipe(ready) != 0) {
        fail("pipe");
    }
    // Xvfb's own messages, in a file without a name that goes with the last descriptor.
    std::FILE* messages = std::tmpfile();
    if (!messages) {
        fail("tmpfile");
    }
    // Descriptors from pipe stay open across exec, so Xvfb can write to this one by its number.
    const std::string fd = std::to_string(ready[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -noreset keeps the server and its state alive when its last client disconnects, so a game
    // that ends does not reset the screen.
    const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen",  "0",
                          screen.c_str(), "-nolisten",  "tcp",      "-noreset", nullptr};
    pid_ = fork();
    if (pid_ < 0) {
        fail("fork");
    }
    if (pid_ == 0) {
        // Ended with the test process, by a signal on which it removes its socket and lock.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(ready[0]);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(fileno(messages), STDERR_FILENO);
        execvp("Xvfb", const_cast<char* const*>(argv));
        dprintf(STDERR_FILENO, "cannot run Xvfb: %s\n", std::strerror(errno));
        _exit(127);
    }
    // With the parent's own write end closed, an Xvfb that dies early shows as end of file. Left
    // open, the loop below would wait out its ten seconds.
    close(ready[1]);
    // Xvfb picks a free display itself and writes its number once it accepts connections.
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    const auto deadline = Clock::now() + Millis(10000);
    // The number may come in pieces; only the line end tells that it is complete, as "12" could be
    // the start of "123".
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
        // The server is ended before its messages are read, so that the report is whole and the
        // shared file position is no longer in use.
        endChild(pid_, SIGTERM, Millis(2000));
        const std::string said = contents(messages);
        std::fclose(messages);
        errno = 0;
        fail("Xvfb did not start" + (said.empty() ? std::string() : ":\n" + said));
    }
    char name[16];
    // atoi stops at the line end, so "99\n" becomes ":99".
    std::snprintf(name, sizeof name, ":%d", std::atoi(number.c_str()));
    name_ = name;
    // Xlib keeps one handler for the whole process, so this also covers the connections of later
    // displays.
    XSetErrorHandler(ignoreErrors);
    display_ = XOpenDisplay(name_.c_str());
    if (!display_) {
        endChild(pid_, SIGTERM, Millis(2000));
        removeServerFiles(pid_, name_);
        const std::string said = contents(messages);
        std::fclose(messages);
        errno = 0;
        fail("cannot connect to Xvfb on " + name_ + (said.empty() ? std::string() : ":\n" + said));
    }
    // Only the parent's copy goes; Xvfb still holds its own descriptor and can go on writing.
    std::fclose(messages);
}

VirtualDisplay::~VirtualDisplay() {
    // The connection is closed while the server still answers. Closing it after the server's end
    // would run into Xlib's I/O error handling, which by default exits the process.
    if (display_) {
        XCloseDisplay(display_);
    }
    endChild(pid_, SIGTERM, Millis(2000));
    removeServerFiles(pid_, name_);
}

namespace {

// A name without a slash is looked up in XDG_RUNTIME_DIR. Weston's command line, the wait for the
// socket file and the client's WAYLAND_DISPLAY all have to use the same one.
constexpr const char* WESTON_SOCKET = "warrens";

// Weston's settings: a plain background of its own colour, no panel, no animations, no
// on-screen keyboard, never idle.
const char* const WESTON_CONFIG = "[core]\n"
                                  "idle-time=0\n"
                                  "[shell]\n"
                                  "background-color=0xff204060\n"
                                  "panel-position=none\n"
                                  "locking=false\n"
                                  "animation=none\n"
                                  "close-animation=none\n"
                                  "startup-animation=none\n"
                                  "focus-animation=none\n"
                                  "[input-method]\n"
                                  "path=\n";

pid_t startProgram(const std::vector<std::string>& argv, const EnvironmentChanges& environment,
                   const std::filesystem::path& log) {
    // The lists are built before the fork, so the child has no memory to allocate, and `entries`
    // and `words` hold the text that they point into.
    std::vector<std::string> entries = environmentWith(environment);
    std::vector<std::string> words = argv;
    std::vector<char*> envp = execList(entries);
    std::vector<char*> args = execList(words);
    const pid_t pid = fork();
    if (pid < 0) {
        fail("fork");
    }
    if (pid == 0) {
        dieWithParent();
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, STDIN_FILENO);
        // Both streams go through the one open file, so they share a position and do not overwrite
        // each other.
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        execvpe(args[0], args.data(), envp.data());
        // The parent sees no error from a program that cannot be run, only this exit status.
        // Callers notice it by waiting for a sign of life.
        _exit(127);
    }
    return pid;
}

// The first viewable window on the root of `display`.
Window firstTopLevel(Display* display) {
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = None;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        // XQueryTree lists children from the bottom of the stack up, so the lowest window that
        // qualifies is taken. The width test passes over small helper windows.
        for (unsigned int i = 0; i < count && found == None; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable && attributes.width > 100) {
                found = children[i];
            }
        }
    }
    if (children) {
        XFree(children);
    }
    return found;
}

// Whether the window manager has put `window` into a frame of its own.
bool framed(Display* display, Window window) {
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    const bool known = XQueryTree(display, window, &root, &parent, &children, &count);
    if (children) {
        XFree(children);
    }
    // A window starts as a child of the root; a manager that frames it makes the frame its parent
    // instead.
    return known && parent != root;
}

// Maps a small window of its own until the window manager puts it into a frame, then destroys
// it. A map asked for while the manager is still starting is lost, so it is asked again.
bool managesWindows(Display* display) {
    const Window probe =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    bool managed = false;
    for (auto giveUp = Clock::now() + Millis(10000); !managed && Clock::now() < giveUp;) {
        XMapWindow(display, probe);
        XSync(display, False);
        managed = waitUntil([&] { return framed(display, probe); }, Millis(200), Millis(5));
        if (!managed) {
            // Mapping a window that is already mapped asks for nothing, so it is unmapped first
            // and the next round sends a real request. Rounds last 200 ms, for up to ten seconds.
            XUnmapWindow(display, probe);
        }
    }
    XDestroyWindow(display, probe);
    XSync(display, False);
    return managed;
}

std::string logTail(const std::filesystem::path& log) {
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // Keeps the last 2000 bytes, where a program that gave up has most likely said why.
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

} // namespace

DesktopRun::DesktopRun(const VirtualDisplay& display, Desktop desktop) : kind_(desktop) {
    if (desktop == Desktop::BARE_X) {
        return;
    }
    // A desktop that does not come up leaves nothing behind either.
    try {
        start(display);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the process and
        // the folder are cleared away here. The error_code form of remove_all keeps a failed
        // removal from replacing the exception that is passed on.
        endChild(pid_, SIGKILL, Millis(2000));
        if (!root_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(root_, ignored);
        }
        throw;
    }
}

void DesktopRun::start(const VirtualDisplay& display) {
    const Desktop desktop = kind_;
    std::string pattern =
        (std::filesystem::temp_directory_path() / "warrens-desktop-XXXXXX").string();
    // mkdtemp overwrites the X's in place. root_ is set only once the folder exists, so an empty
    // root_ means that there is nothing to remove.
    if (!mkdtemp(pattern.data())) {
        fail("mkdtemp");
    }
    root_ = pattern;
    std::filesystem::create_directory(root_ / "run");
    // XDG_RUNTIME_DIR is meant to be open to its owner alone, mode 0700.
    std::filesystem::permissions(root_ / "run", std::filesystem::perms::owner_all);
    std::filesystem::create_directory(root_ / "home");
    // With home, configuration and cache in a folder of its own, the desktop neither reads the
    // user's settings nor leaves files among them.
    const EnvironmentChanges environment = {
        {"DISPLAY", display.name()},
        {"XDG_RUNTIME_DIR", (root_ / "run").string()},
        {"HOME", (root_ / "home").string()},
        {"XDG_CONFIG_HOME", (root_ / "home").string()},
        {"XDG_CACHE_HOME", (root_ / "home").string()},
    };
    const auto log = root_ / "desktop.log";
    Display* x = display.connection();
    if (desktop == Desktop::OPENBOX) {
        pid_ = startProgram({"openbox", "--sm-disable"}, environment, log);
        // Up once it names itself on the root window.
        const Atom check = atom(x, "_NET_SUPPORTING_WM_CHECK");
        auto managed = [&] {
            Atom type = None;
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, AnyPropertyType, &type,
                               &format, &count, &after, &data);
            if (data) {
                XFree(data);
            }
            // One item of any type will do: it tells only that the property is there.
            return count == 1;
        };
        const bool ready =
            waitUntil([&] { return managed() || waitChild(pid_, Millis(0)).has_value(); },
                      Millis(10000), Millis(10));
        // The wait also ends when the process has died, so `ready` alone does not mean success and
        // the property is asked for once more.
        if (!ready || !managed()) {
            errno = 0;
            fail("openbox did not start: " + logTail(log));
        }
        // Naming itself comes before it manages windows: a window mapped in between stayed
        // unmapped for good. It is ready once it has put a window of ours into a frame.
        if (!managesWindows(x)) {
            errno = 0;
            fail("openbox manages no window: " + logTail(log));
        }
        return;
    }
    std::ofstream(root_ / "weston.ini") << WESTON_CONFIG;
    if (desktop == Desktop::WESTON_HEADLESS) {
        pid_ = startProgram({"weston", "--backend=headless-backend.so",
                             std::string("--socket=") + WESTON_SOCKET,
                             "--config=" + (root_ / "weston.ini").string()},
                            environment, log);
        // The socket file is the only sign to wait for here, since the headless backend opens no
        // window on the X display.
        if (!waitUntil([&] { return std::filesystem::exists(root_ / "run" / WESTON_SOCKET); },
                       Millis(15000), Millis(20))) {
            errno = 0;
            fail("weston did not start: " + logTail(log));
        }
        return;
    }
    pid_ = startProgram({"weston", "--backend=x11-backend.so", "--use-pixman",
                         std::string("--socket=") + WESTON_SOCKET,
                         "--width=" + std::to_string(display.width()),
                         "--height=" + std::to_string(display.height()),
                         "--config=" + (root_ / "weston.ini").string()},
                        environment, log);
    // Up once its window shows the desktop's background.
    const bool ready = waitUntil(
        [&] {
            output_ = firstTopLevel(x);
            if (output_ == NO_WINDOW || !std::filesystem::exists(root_ / "run" / WESTON_SOCKET)) {
                // Until both the window and the socket are there, only the end of the process
                // stops the wait. In that case output_ may still be NO_WINDOW, which the test
                // after the wait reports.
                return waitChild(pid_, Millis(0)).has_value();
            }
            const Picture middle =
                e2e::grab(x, output_, Rect{display.width() / 2, display.height() / 2, 1, 1});
            // grab always returns the one pixel asked for, UNSEEN if it could not be read, so
            // index 0 exists even when the window has just gone.
            return middle.pixels[0] == WESTON_BACKGROUND;
        },
        Millis(15000), Millis(20));
    if (!ready || output_ == NO_WINDOW) {
        errno = 0;
        fail("weston did not start: " + logTail(log));
    }
    // Weston's pointer out of the way, to the output's bottom-right corner.
    XWarpPointer(x, None, output_, 0, 0, 0, 0, display.width() - 1, display.height() - 1);
    XSync(x, False);
}

DesktopRun::~DesktopRun() {
    endChild(pid_, SIGTERM, Millis(3000));
    // A bare X desktop has made no folder, so its root_ is still empty.
    if (!root_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
}

std::map<std::string, std::optional<std::string>> DesktopRun::clientEnvironment() const {
    if (kind_ != Desktop::WESTON && kind_ != Desktop::WESTON_HEADLESS) {
        return {};
    }
    // The socket's name is found only together with the runtime folder. DISPLAY is unset so that
    // the game cannot fall back to the X server that Weston itself may be drawn on.
    return {{"WAYLAND_DISPLAY", std::string(WESTON_SOCKET)},
            {"XDG_RUNTIME_DIR", (root_ / "run").string()},
            {"DISPLAY", std::nullopt}};
}

std::optional<Rect> findDrawingArea(const Picture& output) {
    constexpr int WIDTH = 1400;
    constexpr int HEIGHT = 820;
    // The menu's top and bottom rows are white from edge to edge; the frame around is not.
    for (int y = output.y; y + HEIGHT <= output.y + output.height; ++y) {
        // Counts the white pixels in a row that end at x. With the area's left edge at 20 it
        // reaches 1400 at x = 1419, and 1419 - 1400 + 1 gives 20 again.
        int run = 0;
        for (int x = output.x; x < output.x + output.width; ++x) {
            run = output.at(x, y) == WHITE ? run + 1 : 0;
            const int left = x - WIDTH + 1;
            // The run must be exactly as wide as the area, so the next pixel may not be white. The
            // bottom row is then checked in full, and the pixel below its left end must differ:
            // for a top at y = 30 these are rows 849 and 850.
            if (run == WIDTH && output.at(x + 1, y) != WHITE &&
                output.all(Rect{left, y + HEIGHT - 1, WIDTH, 1}, WHITE) &&
                output.at(left, y + HEIGHT) != WHITE) {
                return Rect{left, y, WIDTH, HEIGHT};
            }
        }
    }
    return std::nullopt;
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
        // Binary mode writes the bytes as the test gave them, line ends included.
        std::ofstream(workDir_ / "warrens.ini", std::ios::binary) << *options.ini;
    }
    // Runs after the settings file is written, so a test can still change, replace or remove it.
    if (options.prepare) {
        options.prepare(workDir_);
    }

    // Starts from what the test process inherited and takes out the developer's own choice of
    // display and video driver, so that the same backend is picked on every machine.
    EnvironmentChanges changes = {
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
    // Applied last, so a test's own values win over those above and over wine's. The Wayland
    // variables that forDesktop adds come in here too and replace the unset WAYLAND_DISPLAY.
    for (auto& [name, value] : options.environment) {
        changes[name] = value;
    }
    std::vector<std::string> environment = environmentWith(changes);
    if (!options.xResources.empty() && display != nullptr) {
        Display* x = display->connection();
        // X clients get the resource string from this root property when they connect, so it has
        // to be in place before the game starts; the XSync makes sure of it.
        XChangeProperty(x, DefaultRootWindow(x), atom(x, "RESOURCE_MANAGER"), XA_STRING, 8,
                        PropModeReplace,
                        reinterpret_cast<const unsigned char*>(options.xResources.data()),
                        static_cast<int>(options.xResources.size()));
        XSync(x, False);
    }
    std::vector<char*> envp = execList(environment);
    const std::string binary = options.binary.string();
    const std::string work = workDir_.string();
    const std::string errors = (root_ / "stderr.txt").string();
    const std::string output = (root_ / "stdout.txt").string();
    std::vector<std::string> words;
    if (options.underWine) {
        words.emplace_back("wine");
    }
    words.push_back(binary);
    std::vector<char*> argv = execList(words);

    // Taken before the fork, so times measured from it include creating the process and loading
    // the program.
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
        // 126 stands for a child that could not be set up and 127 for a program that could not be
        // run, so a test can tell the two apart.
        if (in < 0 || out < 0 || err < 0 || chdir(work.c_str()) != 0) {
            _exit(126);
        }
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        // The child is in the work folder by now, so a relative path to the binary would be looked
        // up from there.
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
}

GameRun::~GameRun() {
    // With a status recorded the child has been reaped, and the system may have given its number
    // to another process.
    if (!status_) {
        endChild(pid_, SIGKILL, Millis(2000));
    }
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::string GameRun::standardError() const {
    // The file lies beside the work folder, not in it, so the game's own folder holds only what
    // the test or the game put there.
    return readFile("../stderr.txt").value_or("");
}

std::optional<std::string> GameRun::readFile(const std::string& name) const {
    std::ifstream in(workDir_ / name, std::ios::binary);
    // A missing file gives nullopt, while an empty one gives an empty string.
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool GameRun::running() {
    // Looks once without waiting. If the game has ended, this call records the status for later
    // ones.
    return !waitExit(Millis(0));
}

std::optional<ExitStatus> GameRun::waitExit(Millis timeout) {
    // The system hands out a child's status only once, so it is kept and every later call returns
    // the same result.
    if (!status_) {
        const auto status = waitChild(pid_, timeout);
        if (!status) {
            return std::nullopt;
        }
        ExitStatus result;
        result.exited = WIFEXITED(*status);
        // The code is 0 for a game ended by a signal, so `exited` has to be read before it.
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

namespace {

// The viewable window of `pid` among `parent`'s children, or theirs (a window manager's frames
// hold the clients).
Window windowOfProcess(Display* display, Window parent, Atom pidAtom, pid_t pid, int depth) {
    Window root = None;
    Window up = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count)) {
        return None;
    }
    Window found = None;
    for (unsigned int i = 0; i < count && found == None; ++i) {
        XWindowAttributes attributes;
        // A window without the property gives nullopt, which equals no process id.
        if (cardinalProperty(display, children[i], pidAtom) == static_cast<unsigned long>(pid) &&
            XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable) {
            found = children[i];
        }
    }
    // All windows of this level are tried before going deeper. Started on the root with depth 2,
    // the search covers three levels: the root's children, their children and theirs.
    for (unsigned int i = 0; i < count && found == None && depth > 0; ++i) {
        found = windowOfProcess(display, children[i], pidAtom, pid, depth - 1);
    }
    if (children) {
        XFree(children);
    }
    return found;
}

} // namespace

Window findWindow(Display* display, pid_t pid, Millis timeout) {
    const Atom pidAtom = atom(display, "_NET_WM_PID");
    Window found = None;
    // The result of the wait is not needed: after a timeout `found` is still None.
    waitUntil(
        [&] {
            found = windowOfProcess(display, DefaultRootWindow(display), pidAtom, pid, 2);
            return found != None;
        },
        timeout, Millis(2));
    return found;
}

Window findWindowByTitle(Display* display, const std::string& title, Millis timeout) {
    Window found = None;
    waitUntil(
        [&] {
            // Starts from zero at each poll. Several windows may carry the title, for instance a
            // frame and the client in it, and the one with the largest area is taken; of equals,
            // the first one met.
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
                    // The stack replaces recursion, so the whole tree is walked, however deep the
                    // window lies.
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
    // The UTF-8 title comes first, the older WM_NAME only if there is none. The length counts
    // 32-bit units, so 1024 allows for 4096 bytes.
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
        // A window that has gone yields a rectangle without size, from which grab reads no pixels.
        return {};
    }
    int x = 0;
    int y = 0;
    Window child = None;
    // The attributes give a position relative to the parent, which may be a manager's frame;
    // translating the window's own corner gives its place on the screen.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

bool windowExists(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0;
}

std::optional<Frame> frameExtents(Display* display, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, window, atom(display, "_NET_FRAME_EXTENTS"), 0, 4, False,
                       XA_CARDINAL, &type, &format, &count, &after, &data);
    std::optional<Frame> frame;
    if (data && count == 4 && format == 32) {
        const auto* values = reinterpret_cast<const long*>(data);
        // The property's order is left, right, top, bottom. Without a manager that sets it the
        // result is nullopt.
        frame = Frame{values[0], values[1], values[2], values[3]};
    }
    if (data) {
        XFree(data);
    }
    return frame;
}

bool windowViewable(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

void minimiseWindow(Display* display, Window window) {
    // This only sends a request to the root window; it takes a window manager to carry it out.
    XIconifyWindow(display, window, DefaultScreen(display));
    XSync(display, False);
}

int runOnDisplay(const VirtualDisplay& display, const std::vector<std::string>& argv) {
    const pid_t pid = startProgram(argv, {{"DISPLAY", display.name()}}, "/dev/null");
    const auto status = waitChild(pid, Millis(10000));
    if (!status) {
        endChild(pid, SIGKILL, Millis(1000));
        // -1 stands both for a program that took longer than ten seconds and for one ended by a
        // signal. One that could not be run gives 127.
        return -1;
    }
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

void focusWindow(Display* display, Window window) {
    const Window root = DefaultRootWindow(display);
    // A manager of the kind that understands _NET_ACTIVE_WINDOW names itself in this property.
    // Without one nobody would answer the request below, so the focus is set directly.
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
    // The request goes to the root with the two masks that a window manager listens on, not to the
    // window it is about.
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
    waitUntil([&] {
        Window focus = focusedWindow(display);
        // The focus may lie on a child of the window (wine's client area).
        while (focus != None && focus != PointerRoot && focus != root) {
            // Climbs from the focused window through its parents until it meets `window`, or the
            // root, which means that the focus lies elsewhere.
            if (focus == window) {
                return true;
            }
            Window top = None;
            Window parent = None;
            Window* children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(display, focus, &top, &parent, &children, &count)) {
                // The focused window vanished in between; the next poll asks for the focus anew.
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
    // Ten pixels square in the bottom-right corner, where it hides next to nothing of the game: on
    // a 1920 × 1080 screen at (1910, 1070).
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
    // X refuses the focus to a window that is not viewable, so the map has to have taken effect
    // first.
    waitUntil([&] {
        XWindowAttributes state;
        return XGetWindowAttributes(display, thief, &state) && state.map_state == IsViewable;
    });
    focusWindow(display, thief);
    // The window stays mapped until the caller destroys it or the connection closes.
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
    // With an empty event mask the message goes to the client that created the window. It is a
    // request: the program decides whether and how to close.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

void pressKey(Display* display, unsigned long keysym) {
    // The fake event goes in as if from the keyboard, so it reaches the window with the focus.
    // Only the key itself is pressed: a keysym that needs Shift would arrive as the unshifted one.
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), True, CurrentTime);
    XSync(display, False);
}

void releaseKey(Display* display, unsigned long keysym) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), False, CurrentTime);
    XSync(display, False);
}

void tapKey(Display* display, unsigned long keysym) {
    pressKey(display, keysym);
    // The release follows at once, so the program may find both events together in its queue.
    releaseKey(display, keysym);
}

Picture grab(Display* display, Window window, std::optional<Rect> area) {
    const Rect where = windowGeometry(display, window);
    const Rect want = area.value_or(Rect{0, 0, where.width, where.height});
    Picture picture{want.x, want.y, want.width, want.height, {}};
    // Filled before reading, so pixels that cannot be read stay UNSEEN while the picture keeps the
    // size asked for.
    picture.pixels.assign(static_cast<std::size_t>(std::max(0, want.width)) *
                              static_cast<std::size_t>(std::max(0, want.height)),
                          UNSEEN);
    // Only the part of the window on the screen can be read.
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    // XGetImage fails as a whole if any part lies off the screen, so the area is cut to fit. A
    // window at x = -30 is read from column 30 on; one at x = 100 on a 1280-pixel screen up to
    // column 1180.
    const int left = std::max({want.x, 0, -where.x});
    const int top = std::max({want.y, 0, -where.y});
    const int right = std::min({want.x + want.width, where.width, screenWidth - where.x});
    const int bottom = std::min({want.y + want.height, where.height, screenHeight - where.y});
    if (right <= left || bottom <= top) {
        return picture;
    }
    XImage* image = XGetImage(display, window, left, top, static_cast<unsigned>(right - left),
                              static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
    // No image comes back if the window has vanished or is not viewable; the picture is then all
    // UNSEEN.
    if (!image) {
        return picture;
    }
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            // The image starts at the cut area's corner, while the picture starts at the corner
            // asked for, hence the two different offsets.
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

namespace {

GameOptions forDesktop(GameOptions options, const DesktopRun& desktop) {
    for (auto& [name, value] : desktop.clientEnvironment()) {
        // A value that the test set itself is kept, even if it points the game away from the
        // desktop.
        if (!options.environment.contains(name)) {
            options.environment[name] = value;
        }
    }
    return options;
}

} // namespace

// Under Weston the game gets no X display, so that it has to connect through the Wayland
// variables. `window` is set only once the game can be seen, and tests compare it with NO_WINDOW
// before going on.
Session::Session(GameOptions options, int screenWidth, int screenHeight, Desktop kind)
    : display(screenWidth, screenHeight), desktop(display, kind),
      game(kind == Desktop::WESTON || kind == Desktop::WESTON_HEADLESS ? nullptr : &display,
           forDesktop(std::move(options), desktop)) {
    // There is no screen to grab and no window to focus, so only the process itself can be
    // observed.
    if (kind == Desktop::WESTON_HEADLESS) {
        return;
    }
    if (kind != Desktop::WESTON) {
        // A loaded machine can take its time, above all with a window manager starting too; a
        // program under wine starts its wine server and services first, and its window carries
        // the process id of a loader of wine's own.
        window = game.underWine() ? findWindowByTitle(x(), GAME_TITLE, Millis(30000))
                                  : findWindow(x(), game.pid(), Millis(15000));
        if (window != None) {
            // Faked keys go to the focused window, so without this the tests' taps would miss the
            // game.
            focusWindow(x(), window);
        }
        return;
    }
    // Weston passes on the keys its own window gets.
    focusWindow(x(), desktop.output());
    std::optional<Rect> area;
    waitUntil(
        [&] {
            area = findDrawingArea(e2e::grab(x(), desktop.output()));
            // A game that has ended will never show its menu, so the wait need not last its full
            // twenty seconds.
            return area.has_value() || !game.running();
        },
        Millis(20000), Millis(20));
    if (area) {
        window = desktop.output();
        view = *area;
    }
}

Picture Session::grab(std::optional<Rect> area) const {
    // A view without width means that `window` is the game's own; otherwise the window is Weston's
    // and the game only a part of it.
    if (view.width == 0) {
        return e2e::grab(x(), window, area);
    }
    Rect want = area.value_or(Rect{0, 0, view.width, view.height});
    Picture picture =
        e2e::grab(x(), window, Rect{want.x + view.x, want.y + view.y, want.width, want.height});
    // The picture is labelled with the game's coordinates again. For a view at x = 20, column 500
    // is read from 520, and at(500, y) still finds it.
    picture.x = want.x;
    picture.y = want.y;
    return picture;
}

bool Session::waitFor(const Rect& area, Color color, Millis timeout) const {
    // Grabs only the area itself at each poll, and every pixel of it has to match.
    return waitUntil([&] { return grab(area).all(area, color); }, timeout);
}

} // namespace e2e
