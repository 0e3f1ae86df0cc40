/*
 * Starts the game in a temporary directory of its own, follows its process to the end, and joins
 * display, desktop and game for a test. GameRun prepares files and environment before the launch;
 * afterwards the pid and the stored exit status are what its waiting, signalling and destructor
 * share. Session builds on it: its members start one after another, then its body looks for the
 * window and focuses it. Pictures go through Session::grab, which hides where the drawing area
 * lies in weston's output.
 */
#include "harness.h"
#include "processes.h"
#include "wine.h"
#include "x_properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

namespace {

// Puts `resources` on the screen's RESOURCE_MANAGER property, as xrdb does.
void putXResources(Display* x, const std::string& resources) {
    XChangeProperty(x, DefaultRootWindow(x), xprops::atom(x, "RESOURCE_MANAGER"), XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(resources.data()),
                    static_cast<int>(resources.size()));
    // Waits until the server has handled the change; the game reads over another connection and
    // could otherwise start before the property is there.
    XSync(x, False);
}

} // namespace

GameRun::GameRun(const VirtualDisplay* display, GameOptions options)
    : underWine_(options.underWine) {
    // mkdtemp writes the chosen name over the X's in place, so `pattern` holds the real path
    // afterwards.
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
    if (options.prepare) {
        options.prepare(workDir_);
    }

    // A nullopt value stands for removing the variable. Later entries replace earlier ones: these
    // defaults, then wine's, then the test's own, which therefore win.
    EnvironmentChanges changes = {
        {"SDL_VIDEODRIVER", std::nullopt},
        {"WAYLAND_DISPLAY", std::nullopt},
        {"DISPLAY", display ? std::optional(display->name()) : std::nullopt},
        {"SDL_AUDIODRIVER", options.audioDriver},
        {"SDL_DISKAUDIOFILE", audioFile().string()},
    };
    if (options.underWine) {
        for (auto& [name, value] : wineEnvironment()) {
            changes[name] = value;
        }
    }
    for (auto& [name, value] : options.environment) {
        changes[name] = value;
    }
    if (!options.xResources.empty() && display != nullptr) {
        putXResources(display->connection(), options.xResources);
    }
    Launch launch;
    if (options.underWine) {
        launch.argv.emplace_back("wine");
    }
    launch.argv.push_back(options.binary.string());
    launch.environment = std::move(changes);
    launch.output = root_ / "stdout.txt";
    launch.errors = root_ / "stderr.txt";
    launch.workDir = workDir_;
    launch.startedAt = &startedAt_;
    pid_ = startProgram(launch);
}

GameRun::~GameRun() {
    // A stored status means the child has been reaped and its pid may belong to another process by
    // now, so only an unreaped one is killed.
    if (!status_) {
        endChild(pid_, SIGKILL, Millis(2000));
    }
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::string GameRun::standardError() const {
    // The output files lie in root_, one level above the working directory, so they don't mix with
    // the game's own files.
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
    // A child's status can be collected only once, so the first success is kept and answers later
    // calls, whatever their timeout.
    if (!status_) {
        const auto status = waitChild(pid_, timeout);
        if (!status) {
            return std::nullopt;
        }
        ExitStatus result;
        // exit(3) gives exited true, code 3, signal 0; death by SIGKILL gives exited false, code
        // 0, signal 9.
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

int usualScreenWidth() {
    return EDITION.underWine ? 1600 : 1400;
}

int usualScreenHeight() {
    return EDITION.underWine ? 1000 : 900;
}

Desktop usualDesktop() {
    return EDITION.underWine ? Desktop::OPENBOX : Desktop::BARE_X;
}

namespace {

GameOptions forDesktop(GameOptions options, const DesktopRun& desktop) {
    for (auto& [name, value] : desktop.clientEnvironment()) {
        // An entry of the test's own stays, even a nullopt one that removes the variable.
        if (!options.environment.contains(name)) {
            options.environment[name] = value;
        }
    }
    return options;
}

} // namespace

// The members are built in the order the class declares them, since the game needs the desktop's
// environment and the desktop needs the display; destruction runs backwards, ending the game
// first. Under weston the null display keeps DISPLAY from the game.
Session::Session(GameOptions options, int screenWidth, int screenHeight, Desktop kind)
    : display(screenWidth, screenHeight), desktop(display, kind),
      game(kind == Desktop::WESTON || kind == Desktop::WESTON_HEADLESS ? nullptr : &display,
           forDesktop(std::move(options), desktop)) {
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
            // Also stops when the game has ended, rather than sitting out the timeout; `window`
            // then stays NO_WINDOW.
            return area.has_value() || !game.running();
        },
        Millis(20000), Millis(20));
    if (area) {
        window = desktop.output();
        view = *area;
    }
}

Picture Session::grab(std::optional<Rect> area) const {
    if (view.width == 0) {
        return e2e::grab(x(), window, area);
    }
    // With the view at (100, 40), an area at (500, 70) is read from (600, 110), and the picture is
    // then labelled (500, 70) again so that lookups match the caller's coordinates.
    Rect want = area.value_or(Rect{0, 0, view.width, view.height});
    Picture picture =
        e2e::grab(x(), window, Rect{want.x + view.x, want.y + view.y, want.width, want.height});
    picture.x = want.x;
    picture.y = want.y;
    return picture;
}

bool Session::waitFor(const Rect& area, Color color, Millis timeout) const {
    return waitUntil([&] { return grab(area).all(area, color); }, timeout);
}

} // namespace e2e
