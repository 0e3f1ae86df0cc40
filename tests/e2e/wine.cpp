#include "wine.h"

#include "harness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace e2e {

namespace {

// Runs `argv` with `environment` on top of ours and waits for it; true when it succeeded. A
// quiet one's standard output goes nowhere.
bool run(std::vector<std::string> argv, const EnvironmentChanges& environment, bool quiet = false) {
    Launch launch;
    launch.argv = std::move(argv);
    launch.environment = environment;
    if (quiet) {
        launch.output = "/dev/null";
    }
    const pid_t pid = startProgram(launch);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool runScript(const std::string& action, const std::filesystem::path& prefix,
               const std::map<std::string, std::optional<std::string>>& environment) {
    return run({WARRENS_WINE_PREFIX_SCRIPT, action, prefix.string()}, environment);
}

// The value of `name` in the environment of process `pid`.
std::optional<std::string> environmentOf(const std::string& pid, const std::string& name) {
    std::ifstream in("/proc/" + pid + "/environ", std::ios::binary);
    for (std::string entry; std::getline(in, entry, '\0');) {
        // The comparison takes in the equals sign, so a longer name with the same beginning does
        // not match: for WINEPREFIX, 11 characters are compared and the value starts at index 11.
        if (entry.size() > name.size() && entry.compare(0, name.size() + 1, name + "=") == 0) {
            return entry.substr(name.size() + 1);
        }
    }
    // Also the answer when the process has ended or its environment cannot be read, since the loop
    // then gets no entry.
    return std::nullopt;
}

struct Prefix {
    std::filesystem::path root;
    std::map<std::string, std::optional<std::string>> environment;

    explicit Prefix(const std::string& action = "create") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "warrens-wine-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in `pattern`, which is the folder's path
        // from here on.
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
        }
        root = pattern;
        std::filesystem::create_directory(root / "tmp");
        environment = {
            {"WINEPREFIX", (root / "prefix").string()},
            {"TMPDIR", (root / "tmp").string()},
            // Caches of the libraries wine loads (mesa's shaders) stay in the folder too.
            {"XDG_CACHE_HOME", (root / "cache").string()},
            {"WINEDEBUG", "-all"},
            // Wine spells Windows file names in the locale's character set: UTF-8 always.
            {"LC_ALL", "C.UTF-8"},
            {"WINEDLLOVERRIDES", "mscoree,mshtml="},
            {"WAYLAND_DISPLAY", std::nullopt},
        };
        if (action == "create-without-chinese") {
            // Every program in it must see the fonts the prefix was made with.
            environment["FONTCONFIG_FILE"] = (root / "prefix" / "fonts.conf").string();
        }
        if (!runScript(action, root / "prefix", environment)) {
            // No destructor runs for an object whose constructor throws, so the half-made folder
            // is cleared here.
            end();
            throw std::runtime_error("scripts/wine-prefix.sh could not make a prefix");
        }
    }

    ~Prefix() { end(); }

    // The script goes first, while the prefix and its TMPDIR still exist. Failures are passed
    // over, as this runs in a destructor and before the constructor's own throw.
    void end() {
        runScript("remove", root / "prefix", environment);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

Prefix& prefix() {
    static Prefix made;
    return made;
}

Prefix& prefixWithoutChinese() {
    static Prefix made("create-without-chinese");
    return made;
}

} // namespace

const std::map<std::string, std::optional<std::string>>& wineEnvironment() {
    return prefix().environment;
}

const std::map<std::string, std::optional<std::string>>& wineEnvironmentWithoutChinese() {
    // The usual prefix first, so that this one outlives it: static objects end in reverse.
    prefix();
    return prefixWithoutChinese().environment;
}

bool setWineDensity(int dpi) {
    // Set between runs of the prefix's server, so that no service of the last game's desktop, nor
    // one started here without a display, serves the next game.
    const EnvironmentChanges& environment = wineEnvironment();
    return run({"wineserver", "-w"}, environment) &&
           run({"wine", "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t",
                "REG_DWORD", "/d", std::to_string(dpi), "/f"},
               environment, true) &&
           run({"wineserver", "-w"}, environment);
}

bool runUnderWine(const std::vector<std::string>& argv) {
    EnvironmentChanges environment = wineEnvironment();
    environment["DISPLAY"] = std::nullopt;
    std::vector<std::string> command = {"wine"};
    command.insert(command.end(), argv.begin(), argv.end());
    return run(command, environment);
}

std::filesystem::path wineDriveC() {
    return prefix().root / "prefix" / "drive_c";
}

bool keepWineServerUp() {
    // The server forks into the background and the command returns.
    return run({"wineserver", "--persistent"}, wineEnvironment()) && wineServerProcess() > 0;
}

std::vector<int> wineProcesses() {
    const std::string ours = prefix().root / "prefix";
    std::vector<int> found;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string name = entry.path().filename();
        // /proc also has entries such as self and meminfo; digits alone mark a process and can go
        // to std::stoi. A process without the variable gives nothing, which equals no path.
        if (name.find_first_not_of("0123456789") == std::string::npos &&
            environmentOf(name, "WINEPREFIX") == ours) {
            found.push_back(std::stoi(name));
        }
    }
    return found;
}

int wineServerProcess() {
    for (int pid : wineProcesses()) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
        std::string command;
        std::getline(in, command);
        if (command.rfind("wineserver", 0) == 0) {
            return pid;
        }
    }
    return -1;
}

std::optional<std::vector<unsigned long>> motifHints(Display* display, unsigned long window) {
    const Atom hints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // A missing property still returns Success, but with format 0, so the format decides. At most
    // five 32-bit items are read.
    if (XGetWindowProperty(display, window, hints, 0, 5, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) != Success ||
        data == nullptr || format != 32) {
        if (data != nullptr) {
            XFree(data);
        }
        return std::nullopt;
    }
    // Format 32 comes as longs, whatever their width.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    // `values` points into Xlib's buffer, so the copy comes before XFree.
    std::vector<unsigned long> read(values, values + count);
    XFree(data);
    return read;
}

} // namespace e2e
