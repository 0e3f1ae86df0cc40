#include "harness.h"
#include "processes.h"
#include "x_properties.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <fstream>

namespace e2e {

namespace {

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

// The first viewable window on the root of `display`.
Window firstTopLevel(Display* display) {
    for (const Window child : xprops::childrenOf(display, DefaultRootWindow(display))) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, child, &attributes) &&
            attributes.map_state == IsViewable && attributes.width > 100) {
            return child;
        }
    }
    return None;
}

// Whether the window manager has put `window` into a frame of its own.
bool framed(Display* display, Window window) {
    const xprops::Tree tree = xprops::treeOf(display, window);
    return tree.known && tree.parent != tree.root;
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
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

void awaitOpenbox(Display* x, pid_t pid, const std::filesystem::path& log) {
    // Up once it names itself on the root window.
    const xprops::AtomId check = xprops::atom(x, "_NET_SUPPORTING_WM_CHECK");
    auto managed = [&] {
        return xprops::windowProperty(x, DefaultRootWindow(x), check, 0, 1).count == 1;
    };
    const bool ready = waitUntil([&] { return managed() || waitChild(pid, Millis(0)).has_value(); },
                                 Millis(10000), Millis(10));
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
}

// Weston's window on the X display, once it shows the desktop's background.
Window awaitWestonOutput(const VirtualDisplay& display, pid_t pid,
                         const std::filesystem::path& socket, const std::filesystem::path& log) {
    Display* x = display.connection();
    Window output = NO_WINDOW;
    const bool ready = waitUntil(
        [&] {
            output = firstTopLevel(x);
            if (output == NO_WINDOW || !std::filesystem::exists(socket)) {
                return waitChild(pid, Millis(0)).has_value();
            }
            const Picture middle =
                e2e::grab(x, output, Rect{display.width() / 2, display.height() / 2, 1, 1});
            return middle.pixels[0] == WESTON_BACKGROUND;
        },
        Millis(15000), Millis(20));
    if (!ready || output == NO_WINDOW) {
        errno = 0;
        fail("weston did not start: " + logTail(log));
    }
    // Weston's pointer out of the way, to the output's bottom-right corner.
    XWarpPointer(x, None, output, 0, 0, 0, 0, display.width() - 1, display.height() - 1);
    XSync(x, False);
    return output;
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
    if (!mkdtemp(pattern.data())) {
        fail("mkdtemp");
    }
    root_ = pattern;
    std::filesystem::create_directory(root_ / "run");
    std::filesystem::permissions(root_ / "run", std::filesystem::perms::owner_all);
    std::filesystem::create_directory(root_ / "home");
    const EnvironmentChanges environment = {
        {"DISPLAY", display.name()},
        {"XDG_RUNTIME_DIR", (root_ / "run").string()},
        {"HOME", (root_ / "home").string()},
        {"XDG_CONFIG_HOME", (root_ / "home").string()},
        {"XDG_CACHE_HOME", (root_ / "home").string()},
    };
    const auto log = root_ / "desktop.log";
    if (desktop == Desktop::OPENBOX) {
        pid_ = startProgram({"openbox", "--sm-disable"}, environment, log);
        awaitOpenbox(display.connection(), pid_, log);
        return;
    }
    std::ofstream(root_ / "weston.ini") << WESTON_CONFIG;
    const std::string socket = std::string("--socket=") + WESTON_SOCKET;
    const std::string config = "--config=" + (root_ / "weston.ini").string();
    if (desktop == Desktop::WESTON_HEADLESS) {
        pid_ = startProgram({"weston", "--backend=headless-backend.so", socket, config},
                            environment, log);
        if (!waitUntil([&] { return std::filesystem::exists(root_ / "run" / WESTON_SOCKET); },
                       Millis(15000), Millis(20))) {
            errno = 0;
            fail("weston did not start: " + logTail(log));
        }
        return;
    }
    pid_ = startProgram({"weston", "--backend=x11-backend.so", "--use-pixman", socket,
                         "--width=" + std::to_string(display.width()),
                         "--height=" + std::to_string(display.height()), config},
                        environment, log);
    output_ = awaitWestonOutput(display, pid_, root_ / "run" / WESTON_SOCKET, log);
}

DesktopRun::~DesktopRun() {
    endChild(pid_, SIGTERM, Millis(3000));
    if (!root_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
}

std::map<std::string, std::optional<std::string>> DesktopRun::clientEnvironment() const {
    if (kind_ != Desktop::WESTON && kind_ != Desktop::WESTON_HEADLESS) {
        return {};
    }
    return {{"WAYLAND_DISPLAY", std::string(WESTON_SOCKET)},
            {"XDG_RUNTIME_DIR", (root_ / "run").string()},
            {"DISPLAY", std::nullopt}};
}

} // namespace e2e
