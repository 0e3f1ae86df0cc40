// The harness's own helpers for the programs it starts, shared by its parts.
#pragma once

#include "harness.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// Throws, with errno's text when errno is set.
[[noreturn]] void fail(const std::string& what);
// The child side of a fork: dies with the test process, so nothing outlives a crashed test.
void dieWithParent();
// Waits for `pid` at most `timeout`; the status when it ended.
std::optional<int> waitChild(pid_t pid, Millis timeout);
// Ends a child: `signal` first, SIGKILL if it is still there after `grace`.
void endChild(pid_t pid, int signal, Millis grace);
// Starts `argv` with `environment` on top of this process's, its output into `log`.
pid_t startProgram(const std::vector<std::string>& argv, const EnvironmentChanges& environment,
                   const std::filesystem::path& log);

} // namespace e2e
