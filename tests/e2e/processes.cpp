#include "processes.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace e2e {

void fail(const std::string& what) {
    throw std::runtime_error(what + (errno ? std::string(": ") + std::strerror(errno) : ""));
}

void dieWithParent() {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}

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
    if (pid <= 0) {
        return;
    }
    kill(pid, signal);
    if (!waitChild(pid, grace)) {
        kill(pid, SIGKILL);
        waitChild(pid, Millis(5000));
    }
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

std::vector<std::string> environmentWith(const EnvironmentChanges& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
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
        list.push_back(text.data());
    }
    list.push_back(nullptr);
    return list;
}

pid_t startProgram(const std::vector<std::string>& argv, const EnvironmentChanges& environment,
                   const std::filesystem::path& log) {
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
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        execvpe(args[0], args.data(), envp.data());
        _exit(127);
    }
    return pid;
}

int runOnDisplay(const VirtualDisplay& display, const std::vector<std::string>& argv) {
    const pid_t pid = startProgram(argv, {{"DISPLAY", display.name()}}, "/dev/null");
    const auto status = waitChild(pid, Millis(10000));
    if (!status) {
        endChild(pid, SIGKILL, Millis(1000));
        return -1;
    }
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

} // namespace e2e
