#include "wine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace e2e {

namespace {

// Runs the prefix script with `environment` on top of ours; true when it succeeded.
bool runScript(const std::string& action, const std::filesystem::path& prefix,
               const std::map<std::string, std::optional<std::string>>& environment) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        if (!environment.contains(text.substr(0, text.find('=')))) {
            entries.push_back(text);
        }
    }
    for (const auto& [name, value] : environment) {
        if (value) {
            entries.push_back(name + "=" + *value);
        }
    }
    std::vector<char*> envp;
    for (auto& entry : entries) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string script = WARRENS_WINE_PREFIX_SCRIPT;
    std::string verb = action;
    std::string folder = prefix.string();
    char* argv[] = {script.data(), verb.data(), folder.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, script.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Prefix {
    std::filesystem::path root;
    std::map<std::string, std::optional<std::string>> environment;

    Prefix() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "warrens-wine-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
        }
        root = pattern;
        std::filesystem::create_directory(root / "tmp");
        environment = {
            {"WINEPREFIX", (root / "prefix").string()},
            {"TMPDIR", (root / "tmp").string()},
            {"WINEDEBUG", "-all"},
            {"WINEDLLOVERRIDES", "mscoree,mshtml="},
            {"WAYLAND_DISPLAY", std::nullopt},
        };
        if (!runScript("create", root / "prefix", environment)) {
            end();
            throw std::runtime_error("scripts/wine-prefix.sh could not make a prefix");
        }
    }

    ~Prefix() { end(); }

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

} // namespace

const std::map<std::string, std::optional<std::string>>& wineEnvironment() {
    return prefix().environment;
}

std::filesystem::path wineDriveC() {
    return prefix().root / "prefix" / "drive_c";
}

} // namespace e2e
