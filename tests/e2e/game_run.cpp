#include "processes.h"
#include "x_properties.h"
#ifdef WARRENS_E2E_UNDER_WINE
#include "wine.h"
#endif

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
    XSync(x, False);
}

} // namespace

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
    if (options.prepare) {
        options.prepare(workDir_);
    }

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
    for (auto& [name, value] : options.environment) {
        changes[name] = value;
    }
    std::vector<std::string> environment = environmentWith(changes);
    if (!options.xResources.empty() && display != nullptr) {
        putXResources(display->connection(), options.xResources);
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

namespace {

GameOptions forDesktop(GameOptions options, const DesktopRun& desktop) {
    for (auto& [name, value] : desktop.clientEnvironment()) {
        if (!options.environment.contains(name)) {
            options.environment[name] = value;
        }
    }
    return options;
}

} // namespace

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
