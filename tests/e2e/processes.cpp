/*
 * Starts child processes with chosen streams, environment and working folder, and waits for them
 * or ends them. The pid from startProgram goes to waitChild or endChild; a child's status can be
 * collected only once, because waitpid then forgets the child. Waiting is done by polling against
 * a deadline.
 */
#include "processes.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace e2e {

// Reads errno, so it has to be called before anything else can change it; an errno of 0 adds no
// reason.
void fail(const std::string& what) {
    throw std::runtime_error(what + (errno ? std::string(": ") + std::strerror(errno) : ""));
}

// Gives the raw wait status, to be taken apart with WIFEXITED and its kin. Nothing is returned
// both on timeout and when there is no such child.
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

void endChild(pid_t pid, int signal, Millis grace) {
    // To kill, 0 means the caller's process group and -1 every process it may signal.
    if (pid <= 0) {
        return;
    }
    kill(pid, signal);
    if (!waitChild(pid, grace)) {
        kill(pid, SIGKILL);
        waitChild(pid, Millis(5000));
    }
}

// The condition is tested before the clock, so it runs at least once even with a timeout of 0.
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

std::vector<std::string> environmentWith(const EnvironmentChanges& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // Inherited entries that are to change are dropped here; those with a value come back
        // below, and those without stay unset.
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

namespace {

// The texts as the null-terminated list of pointers that exec takes; valid while the texts are.
std::vector<char*> execList(std::vector<std::string>& texts) {
    std::vector<char*> list;
    for (std::string& text : texts) {
        list.push_back(text.data());
    }
    list.push_back(nullptr);
    return list;
}

} // namespace

pid_t startProgram(const Launch& launch) {
    std::vector<std::string> entries = environmentWith(launch.environment);
    std::vector<std::string> words = launch.argv;
    std::vector<char*> envp = execList(entries);
    std::vector<char*> args = execList(words);
    // Everything the child needs is made before the fork: it only opens, moves and execs.
    const std::string output = launch.output ? launch.output->string() : std::string();
    const std::string errors = launch.errors ? launch.errors->string() : std::string();
    // Opened twice, the file would have two write positions and the streams would overwrite each
    // other.
    const bool oneFile = launch.output && launch.errors && output == errors;
    const std::string work = launch.workDir.string();
    if (launch.startedAt) {
        *launch.startedAt = Clock::now();
    }
    const pid_t pid = fork();
    if (pid < 0) {
        fail("fork");
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, launch.deathSignal);
        constexpr int FLAGS = O_WRONLY | O_CREAT | O_TRUNC;
        const int in = open("/dev/null", O_RDONLY);
        const int out = launch.output ? open(output.c_str(), FLAGS, 0600) : STDOUT_FILENO;
        int err = STDERR_FILENO;
        if (launch.errorsTo >= 0) {
            err = launch.errorsTo;
        } else if (oneFile) {
            err = out;
        } else if (launch.errors) {
            err = open(errors.c_str(), FLAGS, 0600);
        }
        // The folder changes after the files are opened, so relative log paths start from the
        // parent's folder, but a relative program path from workDir.
        if (in < 0 || out < 0 || err < 0 || (!work.empty() && chdir(work.c_str()) != 0)) {
            _exit(126);
        }
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execvpe(args[0], args.data(), envp.data());
        dprintf(STDERR_FILENO, "cannot run %s: %s\n", args[0], std::strerror(errno));
        // _exit skips the exit handlers and buffered output inherited from the parent.
        _exit(127);
    }
    return pid;
}

pid_t startProgram(const std::vector<std::string>& argv, const EnvironmentChanges& environment,
                   const std::filesystem::path& log) {
    Launch launch;
    launch.argv = argv;
    launch.environment = environment;
    launch.output = log;
    launch.errors = log;
    return startProgram(launch);
}

} // namespace e2e
