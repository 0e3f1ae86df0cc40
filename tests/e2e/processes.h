// Starting, waiting for and ending the programs a test runs: the end-to-end harness's, and the
// X11 unit tests' private X server.
#pragma once

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace e2e {

using Millis = std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Polls `condition` every `interval` until it holds or `timeout` has passed; true if it held.
bool waitUntil(const std::function<bool()>& condition, Millis timeout = Millis(5000),
               Millis interval = Millis(5));

// Variables to set (a value) or remove (nullopt) on top of an environment.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;
// This process's environment with `changes` made, as "NAME=value" entries.
std::vector<std::string> environmentWith(const EnvironmentChanges& changes);

// Throws, with errno's text when errno is set.
[[noreturn]] void fail(const std::string& what);
// Waits for `pid` at most `timeout`; the status when it ended.
std::optional<int> waitChild(pid_t pid, Millis timeout);
// Ends a child: `signal` first, SIGKILL if it is still there after `grace`.
void endChild(pid_t pid, int signal, Millis grace);

// How to start a program. Its standard input is /dev/null.
struct Launch {
    std::vector<std::string> argv;  // the program found on PATH, and its arguments
    EnvironmentChanges environment; // on top of this process's
    // Where its standard output and error go: this process's own when none; one file when both
    // name the same. `errorsTo`, when not -1, is a descriptor for standard error instead.
    std::optional<std::filesystem::path> output;
    std::optional<std::filesystem::path> errors;
    int errorsTo = -1;
    std::filesystem::path workDir; // this process's when empty
    // What it gets when the test process dies, so that nothing outlives a crashed test.
    int deathSignal = SIGKILL;
    // Set to the time just before the fork, where given.
    Clock::time_point* startedAt = nullptr;
};
// Starts the program; a child that cannot set itself up ends with 126, one that cannot run the
// program with 127.
pid_t startProgram(const Launch& launch);
// Starts `argv` with `environment` on top of this process's, its output into `log`.
pid_t startProgram(const std::vector<std::string>& argv, const EnvironmentChanges& environment,
                   const std::filesystem::path& log);

} // namespace e2e
