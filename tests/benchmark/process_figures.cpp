/*
 * Reads CPU time, peak memory and names of running processes, and turns two CPU readings into a
 * share of one core. A reading pairs per-process totals with the moment they were taken, so a
 * share needs an earlier and a later one.
 */
#include "process_figures.h"

#include <cmath>
#include <ctime>
#include <fstream>

namespace bench {

std::optional<long long> cpuNanoseconds(pid_t pid) {
    // The process clock, unlike /proc/PID/stat's clock ticks (10 ms each) or one thread's
    // schedstat, counts every thread to the nanosecond, the ended ones too.
    clockid_t clock = 0;
    timespec now{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &now) != 0) {
        return std::nullopt;
    }
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The kernel gives the peak in KiB, so 20480 becomes 20. A process that is gone has no file to
// read, which ends in NAN.
double peakResidentMb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return NAN;
}

std::string processName(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

CpuReading readCpu(const std::vector<pid_t>& processes) {
    CpuReading reading;
    for (pid_t pid : processes) {
        // A process without a clock gets no entry, rather than a 0 that would make its difference
        // negative.
        if (const auto spent = cpuNanoseconds(pid)) {
            reading.nanoseconds[pid] = *spent;
        }
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    reading.seconds = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    return reading;
}

double cpuShare(const CpuReading& before, const CpuReading& after,
                const std::vector<pid_t>& processes) {
    long long spent = 0;
    for (pid_t pid : processes) {
        const auto end = after.nanoseconds.find(pid);
        if (end == after.nanoseconds.end()) {
            continue;
        }
        const auto start = before.nanoseconds.find(pid);
        // From 1000000000 to 1005000000 ns adds 5000000; over 10 s that is 0.05 %. Several busy
        // threads can take the sum past 100.
        spent += end->second - (start == before.nanoseconds.end() ? 0 : start->second);
    }
    const double seconds = after.seconds - before.seconds;
    return seconds > 0 ? 100.0 * static_cast<double>(spent) / 1e9 / seconds : NAN;
}

WineSplit splitWineProcesses(const std::vector<std::pair<pid_t, std::string>>& processesAndNames,
                             const std::string& programFile) {
    // Without a separator, npos + 1 wraps to 0 and the whole string is kept.
    const std::string base = programFile.substr(programFile.find_last_of("/\\") + 1);
    // The kernel keeps 15 bytes of a command name.
    const std::string name = base.substr(0, 15);
    WineSplit split;
    // Every process bearing the name goes to the program, in the order given.
    for (const auto& [pid, command] : processesAndNames) {
        (command == name ? split.program : split.wine).push_back(pid);
    }
    return split;
}

} // namespace bench
